/*
 * Builds a protected access list from the fixed grants, in a single constructor pass. It looks up
 * the advapi32 calls, makes one SID per grant while adding up the list's size, then fills
 * descriptor and list in one allocated block. descriptor_ is set only once every step has
 * succeeded, so a null there together with needed_ means the list could not be built. The
 * destructor frees the block, so the attributes must not outlive the object.
 */
#include "LogFileSecurity.h"

#include "../foundation/SystemLibrary.h"
#include "../foundation/TextLayer.h"

namespace {

// Built by hand rather than from a descriptor string: NT 4 has the calls for that, not the string form.
struct AclCalls {
  using AllocateSidFn = BOOL(WINAPI*)(PSID_IDENTIFIER_AUTHORITY, BYTE, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                                      DWORD, DWORD, PSID*);
  using FreeSidFn = PVOID(WINAPI*)(PSID);
  using GetLengthSidFn = DWORD(WINAPI*)(PSID);
  using InitializeAclFn = BOOL(WINAPI*)(PACL, DWORD, DWORD);
  using AddAllowedFn = BOOL(WINAPI*)(PACL, DWORD, DWORD, PSID);
  using AddAllowedExFn = BOOL(WINAPI*)(PACL, DWORD, DWORD, DWORD, PSID);
  using InitializeDescriptorFn = BOOL(WINAPI*)(PSECURITY_DESCRIPTOR, DWORD);
  using SetDaclFn = BOOL(WINAPI*)(PSECURITY_DESCRIPTOR, BOOL, PACL, BOOL);
  using SetControlFn = BOOL(WINAPI*)(PSECURITY_DESCRIPTOR, SECURITY_DESCRIPTOR_CONTROL, SECURITY_DESCRIPTOR_CONTROL);

  AclCalls() {
    // Finds advapi32 only if the process has loaded it already, and takes no reference, so there
    // is nothing to free.
    const HMODULE advapi = GetModuleHandleW(L"advapi32.dll");
    allocateSid = LibraryEntry<AllocateSidFn>(advapi, "AllocateAndInitializeSid");
    freeSid = LibraryEntry<FreeSidFn>(advapi, "FreeSid");
    getLengthSid = LibraryEntry<GetLengthSidFn>(advapi, "GetLengthSid");
    initializeAcl = LibraryEntry<InitializeAclFn>(advapi, "InitializeAcl");
    addAllowed = LibraryEntry<AddAllowedFn>(advapi, "AddAccessAllowedAce");
    addAllowedEx = LibraryEntry<AddAllowedExFn>(advapi, "AddAccessAllowedAceEx");  // Windows 2000 and later
    initializeDescriptor = LibraryEntry<InitializeDescriptorFn>(advapi, "InitializeSecurityDescriptor");
    setDacl = LibraryEntry<SetDaclFn>(advapi, "SetSecurityDescriptorDacl");
    setControl = LibraryEntry<SetControlFn>(advapi, "SetSecurityDescriptorControl");  // Windows 2000 and later
  }
  // The two calls that NT 4 lacks are left out: the constructor demands addAllowedEx for folders
  // only and skips setControl when it is null.
  bool Complete() const {
    return allocateSid && freeSid && getLengthSid && initializeAcl && addAllowed && initializeDescriptor && setDacl;
  }

  AllocateSidFn allocateSid;
  FreeSidFn freeSid;
  GetLengthSidFn getLengthSid;
  InitializeAclFn initializeAcl;
  AddAllowedFn addAllowed;
  AddAllowedExFn addAllowedEx;
  InitializeDescriptorFn initializeDescriptor;
  SetDaclFn setDacl;
  SetControlFn setControl;
};

// With a count of 1 the second sub-authority is only a filler.
struct Grant {
  DWORD subAuthorities[2];
  BYTE count;
  DWORD rights;
};
// Administrators and the system account have full control; users read.
constexpr Grant kGrants[] = {
    {{SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}, 2, FILE_ALL_ACCESS},
    {{SECURITY_LOCAL_SYSTEM_RID, 0}, 1, FILE_ALL_ACCESS},
    {{SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS}, 2, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE},
};
constexpr int kGrantCount = sizeof kGrants / sizeof kGrants[0];

}  // namespace

LogFileSecurity::LogFileSecurity(bool forFolder) {
  if (Sys::IsNarrowPlatform()) return;
  // Set before the first step that can fail, so that an early return shows up in Missing().
  needed_ = true;
  const AclCalls calls;
  if (!calls.Complete() || (forFolder && !calls.addAllowedEx)) return;

  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  // Zeroed so that the cleanup loop can tell which SIDs were made when an allocation fails
  // halfway.
  PSID sids[kGrantCount] = {};
  DWORD aclBytes = sizeof(ACL);
  bool ok = true;
  for (int i = 0; i < kGrantCount && ok; ++i) {
    const Grant& grant = kGrants[i];
    ok = calls.allocateSid(&nt, grant.count, grant.subAuthorities[0], grant.subAuthorities[1], 0, 0, 0, 0, 0, 0,
                           &sids[i]) != FALSE;
    // The entry structure already contains the SID's first DWORD, hence the subtraction.
    // Administrators has a 16-byte SID and takes 12 - 4 + 16 = 24 bytes, the system account 20 and
    // users 24; with the 8-byte header the list needs 76.
    if (ok) aclBytes += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + calls.getLengthSid(sids[i]);
  }
  // The descriptor comes first and the list right behind it, so one LocalFree releases both.
  BYTE* block = ok ? static_cast<BYTE*>(LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH + aclBytes)) : nullptr;
  if (block) {
    PSECURITY_DESCRIPTOR descriptor = block;
    PACL acl = reinterpret_cast<PACL>(block + SECURITY_DESCRIPTOR_MIN_LENGTH);
    ok = calls.initializeAcl(acl, aclBytes, ACL_REVISION) != FALSE;
    // A folder passes the same entries on to what it holds.
    const DWORD inheritance = forFolder ? OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE : 0;
    for (int i = 0; i < kGrantCount && ok; ++i) {
      // addAllowedEx cannot be null here, because a folder without it has returned above.
      ok = inheritance ? calls.addAllowedEx(acl, ACL_REVISION, inheritance, kGrants[i].rights, sids[i]) != FALSE
                       : calls.addAllowed(acl, ACL_REVISION, kGrants[i].rights, sids[i]) != FALSE;
    }
    // The descriptor keeps a pointer to the list, not a copy, so the list must live as long as the
    // descriptor does.
    ok = ok && calls.initializeDescriptor(descriptor, SECURITY_DESCRIPTOR_REVISION) &&
         calls.setDacl(descriptor, TRUE, acl, FALSE);
    // Protected: the entries the folder above passes on are not merged in (NT 4 merges nothing anyway).
    if (ok && calls.setControl) ok = calls.setControl(descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED) != FALSE;
    if (ok) {
      descriptor_ = descriptor;
      attributes_.nLength = sizeof attributes_;
      attributes_.lpSecurityDescriptor = descriptor_;
      attributes_.bInheritHandle = FALSE;
    } else {
      LocalFree(block);
    }
  }
  // Runs after success and failure alike: the list's entries hold their own copies of the SIDs.
  for (PSID sid : sids)
    if (sid) calls.freeSid(sid);
}

LogFileSecurity::~LogFileSecurity() {
  if (descriptor_) LocalFree(descriptor_);
}

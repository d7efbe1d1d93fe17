#include "LogFileSecurity.h"

#include "../foundation/TextLayer.h"

namespace {

FARPROC DefaultAclCallLookup(HMODULE module, const char* name) { return module ? GetProcAddress(module, name) : nullptr; }
// Test seam: where the calls are looked up, for the whole process.
AclCallLookup& ActiveLookup() {
  static AclCallLookup lookup = DefaultAclCallLookup;
  return lookup;
}

template <typename Fn>
Fn AclCall(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(ActiveLookup()(module, name)));
}

// Built by hand rather than from a descriptor string: NT 4 has the calls for that, not the string form.
struct AclCalls {
  using AllocateSidFn = BOOL(WINAPI*)(PSID_IDENTIFIER_AUTHORITY, BYTE, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                                      DWORD, DWORD, PSID*);
  using FreeSidFn = PVOID(WINAPI*)(PSID);
  using GetLengthSidFn = DWORD(WINAPI*)(PSID);
  using InitializeAclFn = BOOL(WINAPI*)(PACL, DWORD, DWORD);
  using AddAllowedFn = BOOL(WINAPI*)(PACL, DWORD, DWORD, PSID);
  using AddAllowedExFn = BOOL(WINAPI*)(PACL, DWORD, DWORD, DWORD, PSID);
  using GetAceFn = BOOL(WINAPI*)(PACL, DWORD, LPVOID*);
  using InitializeDescriptorFn = BOOL(WINAPI*)(PSECURITY_DESCRIPTOR, DWORD);
  using SetDaclFn = BOOL(WINAPI*)(PSECURITY_DESCRIPTOR, BOOL, PACL, BOOL);
  using SetControlFn = BOOL(WINAPI*)(PSECURITY_DESCRIPTOR, SECURITY_DESCRIPTOR_CONTROL, SECURITY_DESCRIPTOR_CONTROL);

  AclCalls() {
    const HMODULE advapi = GetModuleHandleW(L"advapi32.dll");
    allocateSid = AclCall<AllocateSidFn>(advapi, "AllocateAndInitializeSid");
    freeSid = AclCall<FreeSidFn>(advapi, "FreeSid");
    getLengthSid = AclCall<GetLengthSidFn>(advapi, "GetLengthSid");
    initializeAcl = AclCall<InitializeAclFn>(advapi, "InitializeAcl");
    addAllowed = AclCall<AddAllowedFn>(advapi, "AddAccessAllowedAce");
    addAllowedEx = AclCall<AddAllowedExFn>(advapi, "AddAccessAllowedAceEx");  // Windows 2000 and later
    getAce = AclCall<GetAceFn>(advapi, "GetAce");
    initializeDescriptor = AclCall<InitializeDescriptorFn>(advapi, "InitializeSecurityDescriptor");
    setDacl = AclCall<SetDaclFn>(advapi, "SetSecurityDescriptorDacl");
    setControl = AclCall<SetControlFn>(advapi, "SetSecurityDescriptorControl");  // Windows 2000 and later
  }
  bool Complete() const {
    return allocateSid && freeSid && getLengthSid && initializeAcl && addAllowed && initializeDescriptor && setDacl;
  }

  AllocateSidFn allocateSid;
  FreeSidFn freeSid;
  GetLengthSidFn getLengthSid;
  InitializeAclFn initializeAcl;
  AddAllowedFn addAllowed;
  AddAllowedExFn addAllowedEx;
  GetAceFn getAce;
  InitializeDescriptorFn initializeDescriptor;
  SetDaclFn setDacl;
  SetControlFn setControl;
};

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

// Appends entry `index` of the list. The entry NT 4 adds is the same as the one AddAccessAllowedAceEx adds, but
// for the inheritance flags of its header, which are set afterwards.
bool AddGrant(const AclCalls& calls, PACL acl, int index, DWORD inheritance, DWORD rights, PSID sid) {
  if (!inheritance) return calls.addAllowed(acl, ACL_REVISION, rights, sid) != FALSE;
  if (calls.addAllowedEx) return calls.addAllowedEx(acl, ACL_REVISION, inheritance, rights, sid) != FALSE;
  void* entry = nullptr;
  if (!calls.addAllowed(acl, ACL_REVISION, rights, sid) || !calls.getAce(acl, index, &entry)) return false;
  static_cast<ACE_HEADER*>(entry)->AceFlags = static_cast<BYTE>(inheritance);
  return true;
}

}  // namespace

void SetAclCallLookup(AclCallLookup lookup) { ActiveLookup() = lookup ? lookup : DefaultAclCallLookup; }

LogFileSecurity::LogFileSecurity(bool forFolder) {
  if (Sys::IsNarrowPlatform()) return;
  needed_ = true;
  const AclCalls calls;
  // NT 4 lacks AddAccessAllowedAceEx: a folder's entries then get their inheritance flags in their header.
  if (!calls.Complete() || (forFolder && !calls.addAllowedEx && !calls.getAce)) return;

  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID sids[kGrantCount] = {};
  DWORD aclBytes = sizeof(ACL);
  bool ok = true;
  for (int i = 0; i < kGrantCount && ok; ++i) {
    const Grant& grant = kGrants[i];
    ok = calls.allocateSid(&nt, grant.count, grant.subAuthorities[0], grant.subAuthorities[1], 0, 0, 0, 0, 0, 0,
                           &sids[i]) != FALSE;
    if (ok) aclBytes += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + calls.getLengthSid(sids[i]);
  }
  BYTE* block = ok ? static_cast<BYTE*>(LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH + aclBytes)) : nullptr;
  if (block) {
    PSECURITY_DESCRIPTOR descriptor = block;
    PACL acl = reinterpret_cast<PACL>(block + SECURITY_DESCRIPTOR_MIN_LENGTH);
    ok = calls.initializeAcl(acl, aclBytes, ACL_REVISION) != FALSE;
    // A folder passes the same entries on to what it holds.
    const DWORD inheritance = forFolder ? OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE : 0;
    for (int i = 0; i < kGrantCount && ok; ++i) ok = AddGrant(calls, acl, i, inheritance, kGrants[i].rights, sids[i]);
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
  for (PSID sid : sids)
    if (sid) calls.freeSid(sid);
}

LogFileSecurity::~LogFileSecurity() {
  if (descriptor_) LocalFree(descriptor_);
}

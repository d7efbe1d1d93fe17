#include "LogTrust.h"

#include <aclapi.h>
#include <lm.h>
#include <sddl.h>

#include <memory>
#include <new>

#include <cwchar>

#include "../foundation/PathLinks.h"
#include "../foundation/SystemLibrary.h"
#include "../foundation/TextLayer.h"

namespace {

// Rights that let their holder change what the log says, or who may; DELETE lets him take the log away or rename
// it, and put a log of his own under its name.
constexpr DWORD kChangingRights = FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE | WRITE_DAC | WRITE_OWNER |
                                  GENERIC_WRITE | GENERIC_ALL | MAXIMUM_ALLOWED;

// Rights on the log's folder that let their holder take the log away or rename the folder (and put his own in its
// place), or decide who may.
constexpr DWORD kLogFolderRights =
    FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_ALL | MAXIMUM_ALLOWED;

// The administrators group, the system account, and the installer service that owns the system's own files.
constexpr const wchar_t* kAdministratorSids[] = {
    L"S-1-5-32-544", L"S-1-5-18", L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"};
constexpr wchar_t kAdministratorsGroupSid[] = L"S-1-5-32-544";
constexpr wchar_t kCreatorOwnerSid[] = L"S-1-3-0";

// The security calls are looked up at run time: the 95/98/Me family lacks them, and a program that imported them
// would not start there.
struct SecurityCalls {
  using GetSecurityInfoFn = DWORD(WINAPI*)(HANDLE, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID*, PSID*, PACL*, PACL*,
                                           PSECURITY_DESCRIPTOR*);
  using EqualSidFn = BOOL(WINAPI*)(PSID, PSID);
  using GetAceFn = BOOL(WINAPI*)(PACL, DWORD, LPVOID*);
  using ConvertStringSidToSidFn = BOOL(WINAPI*)(LPCWSTR, PSID*);
  using OpenProcessTokenFn = BOOL(WINAPI*)(HANDLE, DWORD, PHANDLE);
  using GetTokenInformationFn = BOOL(WINAPI*)(HANDLE, TOKEN_INFORMATION_CLASS, LPVOID, DWORD, PDWORD);
  using CheckTokenMembershipFn = BOOL(WINAPI*)(HANDLE, PSID, PBOOL);
  using LookupAccountSidFn = BOOL(WINAPI*)(LPCWSTR, PSID, LPWSTR, LPDWORD, LPWSTR, LPDWORD, PSID_NAME_USE);
  using LookupAccountNameFn = BOOL(WINAPI*)(LPCWSTR, LPCWSTR, PSID, LPDWORD, LPWSTR, LPDWORD, PSID_NAME_USE);

  SecurityCalls() {
    const HMODULE advapi = GetModuleHandleW(L"advapi32.dll");
    getSecurityInfo = LibraryEntry<GetSecurityInfoFn>(advapi, "GetSecurityInfo");
    equalSid = LibraryEntry<EqualSidFn>(advapi, "EqualSid");
    getAce = LibraryEntry<GetAceFn>(advapi, "GetAce");
    convertStringSidToSid = LibraryEntry<ConvertStringSidToSidFn>(advapi, "ConvertStringSidToSidW");
    openProcessToken = LibraryEntry<OpenProcessTokenFn>(advapi, "OpenProcessToken");
    getTokenInformation = LibraryEntry<GetTokenInformationFn>(advapi, "GetTokenInformation");
    checkTokenMembership = LibraryEntry<CheckTokenMembershipFn>(advapi, "CheckTokenMembership");
    lookupAccountSid = LibraryEntry<LookupAccountSidFn>(advapi, "LookupAccountSidW");
    lookupAccountName = LibraryEntry<LookupAccountNameFn>(advapi, "LookupAccountNameW");
  }
  bool Complete() const { return getSecurityInfo && equalSid && getAce && convertStringSidToSid; }

  GetSecurityInfoFn getSecurityInfo;
  EqualSidFn equalSid;
  GetAceFn getAce;
  ConvertStringSidToSidFn convertStringSidToSid;
  OpenProcessTokenFn openProcessToken;
  GetTokenInformationFn getTokenInformation;
  CheckTokenMembershipFn checkTokenMembership;
  LookupAccountSidFn lookupAccountSid;
  LookupAccountNameFn lookupAccountName;
};

bool IsSid(const SecurityCalls& calls, PSID sid, const wchar_t* text) {
  PSID known = nullptr;
  if (!calls.convertStringSidToSid(text, &known)) return false;
  UniqueLocalMemory owned(known);
  return calls.equalSid(sid, known) != FALSE;
}

// The account that runs the uninstaller, when it runs with the administrators group in its token.
bool IsRunningAdministrator(const SecurityCalls& calls, PSID sid) {
  if (!calls.openProcessToken || !calls.getTokenInformation || !calls.checkTokenMembership) return false;
  PSID administrators = nullptr;
  if (!calls.convertStringSidToSid(kAdministratorsGroupSid, &administrators)) return false;
  UniqueLocalMemory ownedGroup(administrators);
  BOOL member = FALSE;
  if (!calls.checkTokenMembership(nullptr, administrators, &member) || !member) return false;
  UniqueHandle token;
  if (!calls.openProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive())) return false;
  BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  DWORD size = 0;
  if (!calls.getTokenInformation(token.Get(), TokenUser, buffer, sizeof buffer, &size)) return false;
  return calls.equalSid(sid, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid) != FALSE;
}

// Another account that the administrators group holds, directly or through a group in it.
bool IsMemberOfAdministrators(const SecurityCalls& calls, PSID sid) {
  if (!calls.lookupAccountSid || !calls.lookupAccountName) return false;
  wchar_t name[256], domain[256];
  DWORD nameChars = 256, domainChars = 256;
  SID_NAME_USE use;
  if (!calls.lookupAccountSid(nullptr, sid, name, &nameChars, domain, &domainChars, &use) || use != SidTypeUser)
    return false;
  wchar_t account[520];
  wsprintfW(account, L"%s\\%s", domain, name);

  using NetUserGetLocalGroupsFn = DWORD(WINAPI*)(LPCWSTR, LPCWSTR, DWORD, DWORD, LPBYTE*, DWORD, LPDWORD, LPDWORD);
  using NetApiBufferFreeFn = DWORD(WINAPI*)(LPVOID);
  const UniqueModule netapi = LoadSystemLibrary(L"netapi32.dll");
  const auto getLocalGroups = LibraryEntry<NetUserGetLocalGroupsFn>(netapi.Get(), "NetUserGetLocalGroups");
  const auto bufferFree = LibraryEntry<NetApiBufferFreeFn>(netapi.Get(), "NetApiBufferFree");
  if (!getLocalGroups || !bufferFree) return false;
  LPBYTE groups = nullptr;
  DWORD read = 0, total = 0;
  if (getLocalGroups(nullptr, account, 0, LG_INCLUDE_INDIRECT, &groups, MAX_PREFERRED_LENGTH, &read, &total) !=
      NERR_Success) {
    if (groups) bufferFree(groups);
    return false;
  }
  bool member = false;
  const auto* entries = reinterpret_cast<const LOCALGROUP_USERS_INFO_0*>(groups);
  for (DWORD i = 0; i < read && !member; ++i) {
    BYTE groupSid[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof groupSid;
    wchar_t groupDomain[256];
    DWORD groupDomainChars = 256;
    if (calls.lookupAccountName(nullptr, entries[i].lgrui0_name, groupSid, &sidSize, groupDomain, &groupDomainChars,
                                &use)) {
      member = IsSid(calls, groupSid, kAdministratorsGroupSid);
    }
  }
  bufferFree(groups);
  return member;
}

bool IsAdministratorAccount(const SecurityCalls& calls, PSID sid) {
  for (const wchar_t* known : kAdministratorSids)
    if (IsSid(calls, sid, known)) return true;
  return IsRunningAdministrator(calls, sid) || IsMemberOfAdministrators(calls, sid);
}

}  // namespace

UniqueHandle HoldLogFile(const wchar_t* path) {
  return UniqueHandle(Sys::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool IsLogProtected(HANDLE file) { return IsHandleGuarded(file, kChangingRights, 0); }

bool IsProtectedSecurity(PSID owner, PACL access) { return IsGuardedSecurity(owner, access, kChangingRights, 0); }

bool IsLogFolderSecurity(PSID owner, PACL access) { return IsGuardedSecurity(owner, access, kLogFolderRights, 0); }

bool IsLogFolderProtected(const wchar_t* logPath) {
  if (Sys::IsNarrowPlatform()) return true;
  wchar_t folder[MAX_PATH];
  lstrcpynW(folder, logPath, MAX_PATH);
  wchar_t* name = wcsrchr(folder, L'\\');
  if (!name) return false;
  name[name - folder == 2 && folder[1] == L':' ? 1 : 0] = L'\0';  // "C:\UnInstall.log" lies in "C:\"
  wchar_t link[MAX_PATH];
  if (FindLinkOnPath(folder, link)) return false;
  UniqueHandle held(Sys::CreateFileW(folder, READ_CONTROL | FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  return held && OpenedAsNamed(held.Get(), folder) && IsHandleGuarded(held.Get(), kLogFolderRights, 0);
}

bool IsHandleGuarded(HANDLE object, DWORD ownRights, DWORD passedOnRights) {
  if (Sys::IsNarrowPlatform()) return true;
  const SecurityCalls calls;
  if (!calls.Complete()) return false;
  PSID owner = nullptr;
  PACL access = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (calls.getSecurityInfo(object, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                            nullptr, &access, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  UniqueLocalMemory ownedDescriptor(descriptor);
  return IsGuardedSecurity(owner, access, ownRights, passedOnRights);
}

bool IsGuardedSecurity(PSID owner, PACL access, DWORD ownRights, DWORD passedOnRights) {
  if (Sys::IsNarrowPlatform()) return true;
  const SecurityCalls calls;
  if (!calls.Complete()) return false;
  if (!owner || !IsAdministratorAccount(calls, owner)) return false;
  if (!access) return false;  // no access list: everyone has every right
  for (DWORD i = 0; i < access->AceCount; ++i) {
    void* entry = nullptr;
    if (!calls.getAce(access, i, &entry)) return false;
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    if (header->AceType == ACCESS_DENIED_ACE_TYPE || header->AceType == SYSTEM_AUDIT_ACE_TYPE ||
        header->AceType == SYSTEM_ALARM_ACE_TYPE) {
      continue;
    }
    const bool applied = !(header->AceFlags & INHERIT_ONLY_ACE);
    const bool passedOn = (header->AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)) != 0;
    const DWORD rights = (applied ? ownRights : 0) | (passedOn ? passedOnRights : 0);
    if (!rights) continue;
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) return false;  // a kind of entry not judged here
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    if (applied && (allowed->Mask & ownRights) && !IsAdministratorAccount(calls, sid)) return false;
    // What the maker of a file gets: here an administrator, the setup.
    if (passedOn && (allowed->Mask & passedOnRights) && !IsAdministratorAccount(calls, sid) &&
        !IsSid(calls, sid, kCreatorOwnerSid)) {
      return false;
    }
  }
  return true;
}

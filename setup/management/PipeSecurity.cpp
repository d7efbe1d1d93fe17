#include "PipeSecurity.h"

#include "../foundation/SystemLibrary.h"
#include "../platform/AdvApiDll.h"

namespace {

// Reading and writing are both granted because the pipe is created for traffic in both directions.
constexpr DWORD kPipeClientRights = GENERIC_READ | GENERIC_WRITE;

// The SID of an account by name, or null when this computer does not know it. LocalFree releases it.
PSID LookUpAccount(const wchar_t* name) {
  using LookupAccountNameFn = BOOL(WINAPI*)(LPCWSTR, LPCWSTR, PSID, LPDWORD, LPWSTR, LPDWORD, PSID_NAME_USE);
  auto lookUp = LibraryEntry<LookupAccountNameFn>(GetModuleHandleW(L"advapi32.dll"), "LookupAccountNameW");
  if (!lookUp) return nullptr;
  DWORD sidBytes = 0, domainChars = 0;
  SID_NAME_USE use;
  // This first call has no buffers and is expected to fail; it only reports the sizes needed. A
  // size still at zero means the name wasn't found.
  lookUp(nullptr, name, nullptr, &sidBytes, nullptr, &domainChars, &use);
  if (sidBytes == 0 || domainChars == 0 || domainChars > 1024) return nullptr;
  PSID sid = LocalAlloc(LPTR, sidBytes);
  wchar_t* domain = static_cast<wchar_t*>(LocalAlloc(LPTR, domainChars * sizeof(wchar_t)));
  // A group or other object of the same name is refused, so only a user account can gain access
  // through it.
  const bool found = sid && domain && lookUp(nullptr, name, sid, &sidBytes, domain, &domainChars, &use) &&
                     (use == SidTypeUser);
  if (domain) LocalFree(domain);
  if (!found && sid) {
    LocalFree(sid);
    sid = nullptr;
  }
  return sid;
}

// The entry holds the SID's pointer, not a copy, so the SID must outlive the entry's use. With the
// SID form, the name field is read as that pointer.
EXPLICIT_ACCESS_A Allow(PSID sid, TRUSTEE_TYPE type) {
  EXPLICIT_ACCESS_A access{};
  access.grfAccessPermissions = kPipeClientRights;
  access.grfAccessMode = SET_ACCESS;
  access.grfInheritance = NO_INHERITANCE;
  access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  access.Trustee.TrusteeType = type;
  access.Trustee.ptstrName = static_cast<LPSTR>(sid);
  return access;
}

}  // namespace

PipeSecurity::~PipeSecurity() { Release(); }

// The SIDs from AllocateAndInitializeSid go back through FreeSid, the looked-up one through
// LocalFree. Nulling them makes a second call harmless, as when the destructor follows a failed
// Create.
void PipeSecurity::Release() {
  attributes_.Reset();
  CAdvAPIDll& advapi = AdvApi();
  if (administrators_) advapi.FreeSid(administrators_);
  if (system_) advapi.FreeSid(system_);
  if (accountSid_) LocalFree(accountSid_);
  administrators_ = system_ = accountSid_ = nullptr;
}

bool PipeSecurity::Create(const wchar_t* serverAccount) {
  // Lets Create be called again on the same object without leaking the earlier SIDs.
  Release();
  CAdvAPIDll& advapi = AdvApi();
  if (!advapi.Bind(false)) return false;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  if (!advapi.AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                       0, &administrators_) ||
      !advapi.AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system_)) {
    Release();
    return false;
  }
  accountSid_ = LookUpAccount(serverAccount);

  EXPLICIT_ACCESS_A entries[3] = {Allow(administrators_, TRUSTEE_IS_ALIAS), Allow(system_, TRUSTEE_IS_USER)};
  // The third entry stays zeroed and uncounted unless the account was found.
  ULONG count = 2;
  if (accountSid_) entries[count++] = Allow(accountSid_, TRUSTEE_IS_USER);
  if (attributes_.Create(count, entries)) return true;
  Release();
  return false;
}

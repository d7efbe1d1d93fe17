// Who may open the credentials pipe: its access list, read back from the descriptor the setup builds, for the
// accounts the management server connects as and for everyone else.
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "management/PipeSecurity.h"

namespace {

// The rights the access list gives `sid`: what its allow entries for exactly that SID grant, less what deny entries
// for it take away, and nothing for a SID it does not name (no group is expanded: the list names accounts).
DWORD GrantedTo(PSECURITY_DESCRIPTOR descriptor, PSID sid) {
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present) return 0;
  if (!dacl) return GENERIC_ALL;  // a null list lets everyone in
  DWORD allowed = 0, denied = 0;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) continue;
    const auto* header = static_cast<ACE_HEADER*>(ace);
    if (header->AceType == ACCESS_ALLOWED_ACE_TYPE) {
      auto* allow = static_cast<ACCESS_ALLOWED_ACE*>(ace);
      if (EqualSid(&allow->SidStart, sid)) allowed |= allow->Mask;
    } else if (header->AceType == ACCESS_DENIED_ACE_TYPE) {
      auto* deny = static_cast<ACCESS_DENIED_ACE*>(ace);
      if (EqualSid(&deny->SidStart, sid)) denied |= deny->Mask;
    }
  }
  return allowed & ~denied;
}

// The SID of the account this test runs as, in text form.
std::wstring CurrentUserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return L"";
  BYTE buffer[256];
  DWORD size = 0;
  std::wstring text;
  if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) {
    wchar_t* converted = nullptr;
    if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &converted)) {
      text = converted;
      LocalFree(converted);
    }
  }
  CloseHandle(token);
  return text;
}

std::wstring CurrentUserName() {
  wchar_t name[256];
  DWORD chars = 256;
  return GetUserNameW(name, &chars) ? name : L"";
}

TEST(PipeSecurity, OnlyTheServersAccountsMayOpenThePipe) {
  const std::wstring user = CurrentUserSid();
  ASSERT_FALSE(user.empty());
  constexpr DWORD kClient = GENERIC_READ | GENERIC_WRITE;
  const struct {
    const wchar_t* serverAccount;  // nullptr: the account this test runs as
    bool namesAccount;
  } builds[] = {{nullptr, true}, {L"QSNoSuchServerAccount", false}};
  for (const auto& build : builds) {
    const std::wstring account = build.serverAccount ? build.serverAccount : CurrentUserName();
    SCOPED_TRACE(std::string(account.begin(), account.end()));
    PipeSecurity security;
    ASSERT_TRUE(security.Create(account.c_str()));
    EXPECT_EQ(security.NamesServerAccount(), build.namesAccount);
    const struct {
      std::wstring sid;
      bool mayConnect;
    } who[] = {
        {L"S-1-5-32-544", true},   // Administrators
        {L"S-1-5-18", true},       // the system account
        {user, build.namesAccount},
        {L"S-1-1-0", false},       // Everyone
        {L"S-1-5-11", false},      // Authenticated users
        {L"S-1-5-32-545", false},  // Users
        {L"S-1-5-7", false},       // Anonymous logon
        {L"S-1-5-2", false},       // Network logon
        {L"S-1-5-32-546", false},  // Guests
    };
    for (const auto& w : who) {
      PSID sid = nullptr;
      ASSERT_TRUE(ConvertStringSidToSidW(w.sid.c_str(), &sid));
      const DWORD granted = GrantedTo(security.Attributes()->lpSecurityDescriptor, sid);
      EXPECT_EQ((granted & kClient) == kClient, w.mayConnect) << std::string(w.sid.begin(), w.sid.end());
      EXPECT_EQ(granted & ~kClient, 0u) << std::string(w.sid.begin(), w.sid.end());
      LocalFree(sid);
    }
  }
}

}  // namespace

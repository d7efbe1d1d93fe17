#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/LogFileSecurity.h"

namespace {

// advapi32 as an older Windows has it: the functions a case names are missing.
std::vector<std::string> g_missing;

FARPROC LookupWithGaps(HMODULE module, const char* name) {
  for (const std::string& missing : g_missing)
    if (missing == name) return nullptr;
  return GetProcAddress(module, name);
}

class ProtectedAccessList : public testing::Test {
 protected:
  void TearDown() override {
    SetAclCallLookup(nullptr);
    g_missing.clear();
  }
  // The access list the object would be made with, byte for byte; empty when none could be built.
  static std::vector<BYTE> Built(bool forFolder, std::vector<std::string> missing) {
    g_missing = std::move(missing);
    SetAclCallLookup(LookupWithGaps);
    LogFileSecurity security(forFolder);
    SetAclCallLookup(nullptr);
    if (security.Missing() || !security.Attributes()) return {};
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    if (!GetSecurityDescriptorDacl(security.Descriptor(), &present, &acl, &defaulted) || !present || !acl) return {};
    const BYTE* bytes = reinterpret_cast<const BYTE*>(acl);
    return std::vector<BYTE>(bytes, bytes + acl->AclSize);
  }
  static std::vector<BYTE> EntryFlags(std::vector<BYTE> list) {
    std::vector<BYTE> flags;
    PACL acl = reinterpret_cast<PACL>(list.data());
    for (DWORD i = 0; i < acl->AceCount; ++i) {
      void* entry = nullptr;
      if (GetAce(acl, i, &entry)) flags.push_back(static_cast<ACE_HEADER*>(entry)->AceFlags);
    }
    return flags;
  }
};

// NT 4 has neither AddAccessAllowedAceEx nor SetSecurityDescriptorControl: the protected folders still get the
// same list, each entry passed on to what the folder holds.
TEST_F(ProtectedAccessList, OlderWindowsBuildsTheSameList) {
  const std::vector<BYTE> withEx = Built(true, {});
  ASSERT_FALSE(withEx.empty());
  const BYTE inherited = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
  EXPECT_EQ(EntryFlags(withEx), std::vector<BYTE>(3, inherited));

  const struct {
    const char* label;
    bool forFolder;
    std::vector<std::string> missing;
  } cases[] = {
      {"folder, NT 4", true, {"AddAccessAllowedAceEx", "SetSecurityDescriptorControl"}},
      {"folder, no Ex call only", true, {"AddAccessAllowedAceEx"}},
      {"file, NT 4", false, {"AddAccessAllowedAceEx", "SetSecurityDescriptorControl"}},
  };
  const std::vector<BYTE> fileList = Built(false, {});
  ASSERT_FALSE(fileList.empty());
  EXPECT_EQ(EntryFlags(fileList), std::vector<BYTE>(3, 0));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<BYTE> list = Built(c.forFolder, c.missing);
    EXPECT_EQ(list, c.forFolder ? withEx : fileList);
  }
  // Without the calls a list is made of, the object is not made with a weaker one: the caller is told.
  g_missing = {"AddAccessAllowedAceEx", "GetAce"};
  SetAclCallLookup(LookupWithGaps);
  EXPECT_TRUE(LogFileSecurity(true).Missing());
  EXPECT_FALSE(LogFileSecurity(false).Missing());
}

}  // namespace

// The volume-encryption and swap-file encryption actions: the disk filter, the manager's start-up entry and its
// consent to a removal, the service program, and a utility installed separately.
#include <string>

#include "EngineFixture.h"
#include "components/UtilityCatalogue.h"
#include "components/UtilitySelection.h"
#include "engine/RegistryLookups.h"
#include "engine/UninstallLog.h"
#include "system/AdvApiDll.h"
#include "system/ClassFilters.h"
#include "system/DriverUtilityActions.h"
#include "system/Wow64.h"

namespace {

constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kRunValue[] = L"Quellsafe Volume Encryption";
constexpr char kDiskClass[] = "System\\CurrentControlSet\\Control\\Class\\{4D36E967-E325-11CE-BFC1-08002BE10318}";

class DriverActionsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(AdvApi().Bind(false));
    ResetUtilitySelection();
    MakeFolders(Install() + L"QS_VE\\");
    const std::wstring manager = BuiltDistribution() + L"Program files XP\\QS_VE\\qsfmgr.exe";
    ASSERT_TRUE(CopyFileW(manager.c_str(), (Install() + L"QS_VE\\qsfmgr.exe").c_str(), FALSE));
    SetEnvironmentVariableW(L"QS_JOURNAL_DIR", Root().c_str());
    DriverFilePath("qsfnt", filterFile_);
    HKEY key;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, kDiskClass, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    char buffer[1024];
    DWORD size = sizeof buffer;
    savedPresent_ = RegQueryValueExA(key, "UpperFilters", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) ==
                    ERROR_SUCCESS;
    if (savedPresent_) saved_.assign(buffer, size);
    static const char kOther[] = "other\0";
    RegSetValueExA(key, "UpperFilters", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(kOther), sizeof kOther);
    RegCloseKey(key);
  }
  void TearDown() override {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDiskClass, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
      if (savedPresent_) {
        RegSetValueExA(key, "UpperFilters", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(saved_.data()),
                       static_cast<DWORD>(saved_.size()));
      } else {
        RegDeleteValueA(key, "UpperFilters");
      }
      RegCloseKey(key);
    }
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\qsfnt");
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\VxD\\QSSWAP");
    DeleteValue(HKEY_LOCAL_MACHINE, kRunKey, kRunValue);
    {
      WowRedirectionGuard native(IsWow64());
      DeleteFileW(filterFile_);
    }
    SetEnvironmentVariableW(L"QS_JOURNAL_DIR", nullptr);
    ResetUtilitySelection();
    EngineTest::TearDown();
  }
  void SetVolumeRow(bool enabled, bool chosen, bool separately) {
    EmbeddedUtility& row = UtilityTable()[FindUtility(kVolumeEncryptionName)];
    row.enabled = enabled;
    row.isChecked = chosen;
    row.wasSeparatelyInstalled = separately;
  }
  void PlaceFilterFile() {
    WowRedirectionGuard native(IsWow64());
    ASSERT_TRUE(WriteTextFile(filterFile_, "filter"));
  }
  std::string DiskList() {
    char buffer[1024];
    DWORD size = sizeof buffer;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDiskClass, 0, KEY_READ, &key) != ERROR_SUCCESS) return "<none>";
    const LONG read = RegQueryValueExA(key, "UpperFilters", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS ? std::string(buffer, size) : "<none>";
  }
  std::string Journal() { return ReadTextFile(Root() + L"qs-journal.txt"); }

  wchar_t filterFile_[MAX_PATH] = {};
  bool savedPresent_ = false;
  std::string saved_;
};

const std::string kWithFilter("qsfnt\0other\0\0", 13);
const std::string kWithoutFilter("other\0\0", 7);

TEST_F(DriverActionsTest, ChosenVolumeEncryptionRegistersFilterEntryAndService) {
  PlaceFilterFile();
  SetVolumeRow(true, true, false);
  // The service program is missing: a silent installation cannot go on without it.
  EXPECT_FALSE(VolumeEncryptionAction(Install().c_str()));
  EXPECT_EQ(DiskList(), kWithFilter);
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindVolumeFilter, L"", true), 1);
  const std::wstring manager = Install() + L"QS_VE\\qsfmgr.exe";
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindFirstCommand, L"\"" + manager + L"\" -AllowUninstall", true), 1);
  EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, kRunKey, kRunValue), L"\"" + manager + L"\"  MountAtLogon");

  // With the service program, it is installed and its removal recorded.
  const std::wstring service = BuiltDistribution() + L"Program files XP\\QS_VE\\qsveserv.exe";
  ASSERT_TRUE(CopyFileW(service.c_str(), (Install() + L"QS_VE\\qsveserv.exe").c_str(), FALSE));
  EXPECT_TRUE(VolumeEncryptionAction(Install().c_str()));
  const std::wstring install = Install();
  EXPECT_NE(Journal().find("qsveserv.exe|\"" + std::string(install.begin(), install.end()) +
                           "QS_VE\\qsveserv.exe\" -install"),
            std::string::npos)
      << Journal();
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindUninstallCommand,
                            L"\"" + Install() + L"QS_VE\\qsveserv.exe\" -remove", true), 1);
  EXPECT_EQ(DiskList(), kWithFilter);
}

TEST_F(DriverActionsTest, ARefusedRemovalKeepsEntryFilesAndFilter) {
  PlaceFilterFile();
  SetVolumeRow(true, false, false);
  ASSERT_TRUE(WriteTextFile(Root() + L"qs-exit-qsfmgr.exe", "1"));
  ASSERT_TRUE(RegSetKeyValueW(HKEY_LOCAL_MACHINE, kRunKey, kRunValue, REG_SZ, L"x", 4) == ERROR_SUCCESS);
  WatchMessages();
  EXPECT_FALSE(VolumeEncryptionAction(Install().c_str()));
  StopWatching();
  EXPECT_NE(Journal().find("-AllowUninstall"), std::string::npos);
  EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, kRunKey, kRunValue), L"x");
  EXPECT_TRUE(FileExists(Install() + L"QS_VE\\qsfmgr.exe"));
  EXPECT_EQ(DiskList(), kWithFilter);
  EXPECT_NE(Transcript().find(L"Error in registry settings uninstallation of Volume encryption"), std::wstring::npos)
      << Transcript();

  // Granted: the entry goes.
  DeleteFileW((Root() + L"qs-exit-qsfmgr.exe").c_str());
  EXPECT_TRUE(VolumeEncryptionAction(Install().c_str()));
  EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, kRunKey, kRunValue), L"<none>");
  EXPECT_EQ(DiskList(), kWithFilter);  // the system supports it: the filter stays registered
}

TEST_F(DriverActionsTest, WithoutTheFilterFileItIsRemovedUnlessInstalledSeparately) {
  SetVolumeRow(true, true, true);
  static const char kListed[] = "qsfnt\0other\0";
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDiskClass, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  RegSetValueExA(key, "UpperFilters", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(kListed), sizeof kListed);
  RegCloseKey(key);
  EXPECT_TRUE(VolumeEncryptionAction(Install().c_str()));
  EXPECT_EQ(DiskList(), kWithFilter);  // separately installed: untouched

  SetVolumeRow(true, true, false);
  EXPECT_TRUE(VolumeEncryptionAction(Install().c_str()));
  EXPECT_EQ(DiskList(), kWithoutFilter);
  EXPECT_EQ(Journal().find("qsfmgr"), std::string::npos);
}

TEST_F(DriverActionsTest, SwapDriverIsRegisteredDisabled) {
  UtilityTable()[FindUtility(kSwapEncryptionName)].isChecked = 1;
  EXPECT_TRUE(SwapEncryptionAction(Install().c_str()));
  EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\QSSWAP", L"ImagePath"),
            L"<none>");
  DWORD start = 0, size = sizeof start;
  ReadValue(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\QSSWAP", L"Start", nullptr, &start, &size);
  EXPECT_EQ(start, 4u);
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindService, L"QSSWAP", true), 1);
  // Left out: the service is stopped (it never ran).
  UtilityTable()[FindUtility(kSwapEncryptionName)].isChecked = 0;
  EXPECT_TRUE(SwapEncryptionAction(Install().c_str()));
  SC_HANDLE service = AdvApi().OpenServiceW(AdvApi().ServiceManager(), L"QSSWAP", SERVICE_ALL_ACCESS);
  ASSERT_NE(service, nullptr);
  AdvApi().DeleteService(service);
  AdvApi().CloseServiceHandle(service);
}

}  // namespace

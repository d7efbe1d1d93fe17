// The product's shell extension and container file type.
#include <string>

#include "EngineFixture.h"
#include "log/records/LogRecords.h"
#include "log/records/UndoDispatch.h"
#include "components/ShellIntegration.h"
#include "log/RegistryRoots.h"
#include "log/UninstallLog.h"
#include "platform/Wow64.h"

namespace {

// The path is relative to a classes root, so it works both under HKEY_CLASSES_ROOT and after
// "SOFTWARE\Classes\" under HKEY_LOCAL_MACHINE. The same identifier is spelled out again in
// TearDown and in several expectations, and a change must reach them all.
constexpr wchar_t kClassKey[] = L"CLSID\\{5e1f0c3a-9b27-4d6e-8a41-2c7d93b0f615}";
constexpr wchar_t kApproved[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";

class ShellIntegrationTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    lstrcpyW(app_->mainProgramName, L"Quellsafe.exe");
    lstrcpyW(app_->productName, L"Quellsafe");
    // The version flags are set here by hand, so the tests do not take them from the Windows they
    // happen to run on.
    app_->isNT = true;
    app_->isVistaOrLater = true;
  }
  void TearDown() override {
    // A key left behind would count as already present in the next test, and the checks that new
    // keys are recorded for the uninstaller would then fail. A key the product newly registers
    // belongs in this list too.
    for (const wchar_t* key : {kClassKey, L".tqc", L".kbb", L"Quellsafe.Document", L"*\\shellex\\ContextMenuHandlers\\QSShellMenu",
                               L"Drive\\shellex\\ContextMenuHandlers\\QSShellMenu",
                               L"Drive\\shellex\\PropertySheetHandlers\\QSShellPage",
                               L"Drive\\shellex\\DragDropHandlers\\QSShellMenu",
                               L"Folder\\shellex\\ContextMenuHandlers\\QSShellMenu",
                               L"Directory\\shellex\\DragDropHandlers\\QSShellMenu"}) {
      // RegDeleteKeyW refuses a key that still has subkeys, so the tree goes first. Results are
      // ignored, since a test need not have made every key.
      RegDeleteTreeW(HKEY_CLASSES_ROOT, key);
      RegDeleteKeyW(HKEY_CLASSES_ROOT, key);
    }
    // Other extensions keep their entries in this same key, so only the one value is removed.
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kApproved, L"{5e1f0c3a-9b27-4d6e-8a41-2c7d93b0f615}");
    HKEY classes = nullptr;
    // CLSID keys are kept apart for 32-bit and 64-bit programs. The loop above works in the view
    // of this process, so what the 64-bit pass wrote is removed through a handle opened in that
    // view.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes", 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, &classes) ==
        ERROR_SUCCESS) {
      RegDeleteTreeW(classes, kClassKey);
      RegCloseKey(classes);
    }
    EngineTest::TearDown();
  }
  // The name is joined on without a separator, so this relies on Install() ending in a backslash.
  std::wstring MainProgram() const { return Install() + L"Quellsafe.exe"; }
};

TEST_F(ShellIntegrationTest, RegistersTheExtensionAndRebuildsTheContainerType) {
  // What an older installation left in the container type goes.
  HKEY stale = nullptr;
  // Creating the nested key also creates Quellsafe.Document on the way. That makes the container
  // type one that existed before the run, which the last log check depends on.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L"Quellsafe.Document\\Shell\\Stale", 0, nullptr, 0, KEY_WRITE, nullptr,
                            &stale, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(stale);

  ASSERT_TRUE(WriteProductShellIntegration(kRegViewDefault)) << Transcript();

  const std::wstring classKey(kClassKey);
  // An empty value name reads the key's default value, here and below.
  EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, classKey, L""), L"Quellsafe Shell Extension");
  EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, classKey + L"\\InProcServer32", L""), Root() + L"Tarvel\\Shared\\QSShExt.dll");
  EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, classKey + L"\\InProcServer32", L"ThreadingModel"), L"Apartment");
  // The type filter makes the read fail if Enabled was written as anything but a DWORD, so a text
  // "1" would not pass.
  DWORD enabled = 0, size = sizeof enabled;
  EXPECT_EQ(RegGetValueW(HKEY_CLASSES_ROOT, (classKey + L"\\Elevation").c_str(), L"Enabled", RRF_RT_REG_DWORD, nullptr,
                         &enabled, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(enabled, 1u);
  EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, kApproved, L"{5e1f0c3a-9b27-4d6e-8a41-2c7d93b0f615}"),
            L"Quellsafe Shell Extension");
  EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, L"Drive\\shellex\\PropertySheetHandlers\\QSShellPage", L""),
            L"{5e1f0c3a-9b27-4d6e-8a41-2c7d93b0f615}");

  EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, L".tqc", L""), L"Quellsafe.Document");
  // Both the program and %1 carry quotes, so a path with blanks stays one argument.
  EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, L".tqc\\ShellNew", L"command"), L"\"" + MainProgram() + L"\" new \"%1\"");
  EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, L"Quellsafe.Document", L""), L"Tarvel Quellsafe container");
  EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, L"Quellsafe.Document\\Shell\\Stale", L""), L"<none>");
  // The number after the comma is a zero-based icon index: ",1" is the program's second icon and
  // ",2" its third.
  EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, L"Quellsafe.Document\\DefaultIcon", L""), MainProgram() + L",1");
  EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, L".kbb\\DefaultIcon", L""), MainProgram() + L",2");
  EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, L"Quellsafe.Document\\Shell\\Delete Container\\command", L""),
            L"\"" + MainProgram() + L"\" delete \"%1\"");
  // The ampersand makes Q the menu's access key.
  EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, L"Quellsafe.Document\\Shell\\Open", L""), L"Open with &Quellsafe");
  EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, L"Quellsafe.Document\\Shell\\Open\\command", L""),
            L"\"" + MainProgram() + L"\" open \"%1\"");

  // New keys are recorded for the uninstaller; the old container type was there before, so it is not. A key
  // made only on the way to one of them is a container, removed only when nothing else is in it.
  for (const wchar_t* key : {kClassKey, L".tqc", L".kbb\\DefaultIcon"})
    EXPECT_TRUE(0 < CountLogRecords(LogPath(), kLogKindRegistryKey, key, true)) << key;
  // Making .kbb\DefaultIcon also makes .kbb, yet the two are logged under different kinds. The
  // exact count of 1 also catches a container recorded twice.
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindRegistryKey, L".kbb", true), 0);
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindRegistryContainer, L".kbb", true), 1);
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindRegistryKey, L"Quellsafe.Document", true), 0);
}

// A file-type key that another program made keeps its default value at removal; the product's own keys go.
TEST_F(ShellIntegrationTest, AnEarlierDefaultValueIsPutBackAtRemoval) {
  ASSERT_TRUE(LogAddRecord(kLogKindPreviousVersion, L"Quellsafe 8.0", 0));
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L".tqc", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const wchar_t theirs[] = L"Other.Document";
  RegSetValueExW(key, L"", 0, REG_SZ, reinterpret_cast<const BYTE*>(theirs), sizeof theirs);
  RegCloseKey(key);

  ASSERT_TRUE(WriteProductShellIntegration(kRegViewDefault)) << Transcript();
  EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, L".tqc", L""), L"Quellsafe.Document");
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindRegistryValueThereBefore, L".tqc\\", true), 1);
  // The key itself was there before: it is not the product's to delete.
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindRegistryKey, L".tqc", true), 0);

  EXPECT_EQ(UndoAsTheUninstaller(LogPath()), 0);
  EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, L".tqc", L""), theirs);
  EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, L"Quellsafe.Document", L""), L"<none>");
}

}  // namespace

namespace {

std::wstring ReadInView(HKEY root, const std::wstring& key, const wchar_t* name, REGSAM view) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS) return L"<none>";
  wchar_t text[512] = {};
  // The size is in bytes, 1024 for 512 characters. The zeroed buffer ends a shorter text that was
  // stored without its terminator.
  DWORD size = sizeof text;
  const LONG status = RegQueryValueExW(opened, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(opened);
  return status == ERROR_SUCCESS ? text : L"<none>";
}

// On 64-bit Windows the second pass names the library of the 64-bit shared folder, in the 64-bit view only.
TEST_F(ShellIntegrationTest, The64BitViewNamesThe64BitLibrary) {
  // A 32-bit Windows has a single view, so both reads below would return the same path and one of
  // them would fail.
  if (!IsNative64BitProcessor()) GTEST_SKIP() << "a 64-bit Windows only";
  ASSERT_TRUE(WriteProductShellIntegrationInEachView()) << Transcript();
  const std::wstring server = std::wstring(kClassKey) + L"\\InProcServer32";
  EXPECT_EQ(ReadInView(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\" + server, L"", KEY_WOW64_32KEY),
            Root() + L"Tarvel\\Shared\\QSShExt.dll");
  EXPECT_EQ(ReadInView(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\" + server, L"", KEY_WOW64_64KEY),
            Root() + L"Tarvel\\Shared64\\QSShExt.dll");
}

}  // namespace

namespace {

// Whether an entry of the key's access list lets the world SID (Everyone) change the key or what is under it.
bool EveryoneMayWrite(HKEY root, const wchar_t* keyPath) {
  HKEY key = nullptr;
  // Every failure in this function answers true. The tests expect false, so a missing key or an
  // unreadable list cannot pass as a protected one.
  if (RegOpenKeyExW(root, keyPath, 0, READ_CONTROL, &key) != ERROR_SUCCESS) return true;
  DWORD size = 0;
  // This first call has no buffer and is expected to fail; it only fills in the size needed.
  RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &size);
  // Adding one element rounds up: 101 bytes give 51 characters, which is 102 bytes.
  std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
  auto* descriptor = reinterpret_cast<PSECURITY_DESCRIPTOR>(buffer.data());
  const bool read = RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor, &size) == ERROR_SUCCESS;
  RegCloseKey(key);
  if (!read) return true;
  BOOL present = FALSE, defaulted = FALSE;
  PACL acl = nullptr;
  if (!GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted)) return true;
  if (!present || !acl) return true;  // no access list: open to everyone
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
  bool mayWrite = false;
  for (DWORD i = 0; i < acl->AceCount; ++i) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    // Deny entries are passed over, so the answer leans towards true. Inheritance flags are not
    // looked at either, so an entry meant only for subkeys counts as well.
    if (!GetAce(acl, i, reinterpret_cast<void**>(&ace)) || ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    // WRITE_DAC and WRITE_OWNER count as writing because their holder can grant itself the rest,
    // and DELETE because the key could be removed and made anew.
    const ACCESS_MASK writing = GENERIC_ALL | GENERIC_WRITE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY | WRITE_DAC |
                                WRITE_OWNER | DELETE;
    // SidStart is only the first part of the SID stored at the end of the entry, so its address is
    // what gets compared.
    if (EqualSid(&ace->SidStart, everyone) && (ace->Mask & writing)) mayWrite = true;
  }
  FreeSid(everyone);
  return mayWrite;
}

// The container type's commands run for whoever opens a container: no other user may rewrite them.
TEST_F(ShellIntegrationTest, ContainerTypeIsNotOpenToEveryone) {
  ASSERT_TRUE(WriteProductShellIntegration(kRegViewDefault)) << Transcript();
  EXPECT_FALSE(EveryoneMayWrite(HKEY_CLASSES_ROOT, L"Quellsafe.Document"));
  // The command key has an access list of its own, so checking the top key alone would not cover
  // it.
  EXPECT_FALSE(EveryoneMayWrite(HKEY_CLASSES_ROOT, L"Quellsafe.Document\\Shell\\Open\\command"));
}

}  // namespace

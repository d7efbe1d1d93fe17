// Registry values the setup writes over: one that was there before is recorded with its earlier data and put back
// at removal, one the setup made is deleted, and the first record of a value decides (an upgrade continues the
// log of the installation that made it). The setup's writes and the uninstaller's undoing, on the real registry.
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "log/records/LogRecords.h"
#include "log/records/UndoDispatch.h"
#include "log/EarlierValueRecords.h"
#include "engine/RegistryOps.h"
#include "log/UninstallLog.h"
#include "platform/Wow64.h"

namespace {

constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

struct Stored {
  bool there = false;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
  bool operator==(const Stored& other) const {
    return there == other.there && type == other.type && data == other.data;
  }
};

Stored Read(HKEY root, DWORD view, const std::wstring& key, const std::wstring& name) {
  Stored stored;
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS) return stored;
  DWORD size = 0;
  if (RegQueryValueExW(opened, name.c_str(), nullptr, &stored.type, nullptr, &size) == ERROR_SUCCESS) {
    stored.data.resize(size);
    stored.there = RegQueryValueExW(opened, name.c_str(), nullptr, &stored.type, stored.data.data(), &size) ==
                   ERROR_SUCCESS;
    stored.data.resize(size);
  }
  RegCloseKey(opened);
  return stored;
}

Stored Text(const wchar_t* text) {
  const BYTE* bytes = reinterpret_cast<const BYTE*>(text);
  return {true, REG_SZ, std::vector<BYTE>(bytes, bytes + (wcslen(text) + 1) * sizeof(wchar_t))};
}

void Write(HKEY root, DWORD view, const std::wstring& key, const std::wstring& name, const Stored& stored) {
  HKEY opened = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &opened, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(opened, name.c_str(), 0, stored.type, stored.data.empty() ? nullptr : stored.data.data(),
                 static_cast<DWORD>(stored.data.size()));
  RegCloseKey(opened);
}

class ValueThereBeforeTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    wchar_t id[48];
    wsprintfW(id, L"QSUT-values-%lu", GetCurrentProcessId());
    productKey_ = std::wstring(L"Software\\Tarvel\\") + id;
    runValue_ = id;
  }
  void TearDown() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, productKey_.c_str());
    HKEY run = nullptr;
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
      if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_SET_VALUE | view, &run) == ERROR_SUCCESS) {
        RegDeleteValueW(run, runValue_.c_str());
        RegCloseKey(run);
      }
    }
    EngineTest::TearDown();
  }
  // Runs the uninstaller's undoing over the log as it stands, in its order.
  int Undo() { return UndoAsTheUninstaller(LogPath()); }
  std::wstring productKey_;
  std::wstring runValue_;
};

TEST_F(ValueThereBeforeTest, EarlierDataIsPutBackAndWhatTheSetupMadeIsDeleted) {
  ASSERT_TRUE(LogAddRecord(kLogKindPreviousVersion, L"Quellsafe 8.0", 0));
  std::vector<BYTE> binary(300);  // three records of data
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<BYTE>(i * 7);
  struct Case {
    const char* label;
    HKEY root;
    std::wstring key;
    std::wstring name;
    Stored before;  // there = false: not there
  };
  const DWORD seven = 7;
  const BYTE* sevenBytes = reinterpret_cast<const BYTE*>(&seven);
  const Case cases[] = {
      {"made by the setup", HKEY_CURRENT_USER, productKey_ + L"\\Made", L"Named", {}},
      {"another program's start-up value", HKEY_LOCAL_MACHINE, kRunKey, runValue_, Text(L"\"C:\\Other\\other.exe\" /x")},
      {"a number", HKEY_CURRENT_USER, productKey_, L"Number", {true, REG_DWORD, {sevenBytes, sevenBytes + 4}}},
      {"binary data of three records", HKEY_CURRENT_USER, productKey_, L"Binary", {true, REG_BINARY, binary}},
      {"empty data", HKEY_CURRENT_USER, productKey_, L"", {true, REG_BINARY, {}}},
      {"a multi-string", HKEY_CURRENT_USER, productKey_, L"List",
       {true, REG_MULTI_SZ, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}}},
  };
  for (const Case& c : cases)
    if (c.before.there) Write(c.root, 0, c.key, c.name, c.before);
  for (const Case& c : cases) {
    ASSERT_TRUE(Setup::SetValue(c.root, c.key.c_str(), c.name.c_str(), L"ours", false, true)) << c.label;
    // Written again, as a repeated step does: the value's first record stays the one that counts.
    ASSERT_TRUE(Setup::SetValue(c.root, c.key.c_str(), c.name.c_str(), L"ours again", false, true)) << c.label;
    EXPECT_EQ(Read(c.root, 0, c.key, c.name), Text(L"ours again")) << c.label;
    const std::wstring text = c.key + L"\\" + c.name;
    EXPECT_EQ(CountLogRecords(LogPath(), kLogKindRegistryValue, text, true), c.before.there ? 0 : 1) << c.label;
    EXPECT_EQ(CountLogRecords(LogPath(), kLogKindRegistryValueThereBefore, text, true), c.before.there ? 1 : 0)
        << c.label;
  }
  EXPECT_EQ(Undo(), 0);
  for (const Case& c : cases) EXPECT_EQ(Read(c.root, 0, c.key, c.name), c.before) << c.label;
}

TEST_F(ValueThereBeforeTest, TheFirstRecordOfAValueDecides) {
  ASSERT_TRUE(LogAddRecord(kLogKindPreviousVersion, L"Quellsafe 8.0", 0));
  const std::wstring made = productKey_ + L"\\Made";
  const std::wstring there = productKey_ + L"\\There";
  // An earlier installation made the value; its upgrade finds it and records nothing new.
  ASSERT_TRUE(Setup::SetValue(HKEY_CURRENT_USER, productKey_.c_str(), L"Made", L"first", false, true));
  ASSERT_TRUE(Setup::SetValue(HKEY_CURRENT_USER, productKey_.c_str(), L"Made", L"upgrade", false, true));
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindRegistryValueThereBefore, made, true), 0);
  // A value there before, and a later record (of a setup that did not know the earlier one) saying it was made:
  // it is put back, not deleted.
  Write(HKEY_CURRENT_USER, 0, productKey_, L"There", Text(L"theirs"));
  ASSERT_TRUE(Setup::SetValue(HKEY_CURRENT_USER, productKey_.c_str(), L"There", L"ours", false, true));
  ASSERT_TRUE(LogAddRecord(kLogKindRegistryValue, there.c_str(), 1));
  // A "there before" record after the one that made the value (a hand-made log, or an older setup's) changes
  // nothing; neither do data records that no value record follows.
  ASSERT_TRUE(LogValueThereBefore(kLogKindRegistryValueThereBefore, made.c_str(), 1, REG_SZ,
                                  Text(L"stale").data.data(), static_cast<DWORD>(Text(L"stale").data.size())));
  ASSERT_TRUE(LogAddRecord(kLogKindRegistryValueData, L"6100", REG_SZ, false));
  EXPECT_EQ(Undo(), 0);
  EXPECT_FALSE(Read(HKEY_CURRENT_USER, 0, productKey_, L"Made").there);
  EXPECT_EQ(Read(HKEY_CURRENT_USER, 0, productKey_, L"There"), Text(L"theirs"));
}

TEST_F(ValueThereBeforeTest, DataTooLongToRecordKeepsTheValue) {
  ASSERT_TRUE(LogAddRecord(kLogKindPreviousVersion, L"Quellsafe 8.0", 0));
  const Stored big{true, REG_BINARY, std::vector<BYTE>(kValueDataMaxBytes + 1, 0x5A)};
  Write(HKEY_CURRENT_USER, 0, productKey_, L"Big", big);
  ASSERT_TRUE(Setup::SetValue(HKEY_CURRENT_USER, productKey_.c_str(), L"Big", L"ours", false, true));
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindRegistryValueThereBefore, productKey_ + L"\\Big", true), 1);
  EXPECT_EQ(Undo(), 0);
  // Not the installation's to delete, and its data could not be kept: it stays as the installation left it.
  EXPECT_EQ(Read(HKEY_CURRENT_USER, 0, productKey_, L"Big"), Text(L"ours"));
}

// On a 64-bit Windows each view has its own value: one there before in the 32-bit view is put back, the one the
// setup made in the 64-bit view goes.
TEST_F(ValueThereBeforeTest, EachViewKeepsItsOwnEarlierValue) {
  if (!IsWow64()) GTEST_SKIP() << "one registry view";
  ASSERT_TRUE(LogAddRecord(kLogKindPreviousVersion, L"Quellsafe 8.0", 0));
  Write(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, kRunKey, runValue_, Text(L"theirs"));
  ASSERT_TRUE(Setup::SetValue(HKEY_LOCAL_MACHINE, kRegViewBoth, kRunKey, runValue_.c_str(), L"ours", false, true));
  EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, kRunKey, runValue_), Text(L"ours"));
  EXPECT_EQ(Undo(), 0);
  EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, kRunKey, runValue_), Text(L"theirs"));
  EXPECT_FALSE(Read(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, kRunKey, runValue_).there);
}

}  // namespace

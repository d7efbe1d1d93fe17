// Device-class upper filters: whole-entry matching, where a filter goes in the list, lists that do not fit, the
// shared count of the driver file, and the system hook list.
#include <cstring>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/SharedCount.h"
#include "integration/AppInitEntry.h"
#include "integration/ClassFilters.h"
#include "log/records/ClassFilterDriver.h"
#include "platform/Wow64.h"

namespace {

// A multi-string from its entries: each with its NUL, then the closing NUL.
std::string MultiSz(const std::vector<std::string>& entries) {
  std::string list;
  for (const std::string& entry : entries) list += entry + '\0';
  return list + '\0';
}

TEST(FindMultiSzEntry, MatchesWholeEntriesOnly) {
  struct Case {
    std::string list;
    const char* name;
    int expected;
  };
  const Case cases[] = {
      {MultiSz({"kbdclass", "mhk"}), "mhk", 9},
      {MultiSz({"kbdclass", "xmhk"}), "mhk", -1},   // another vendor's filter that ends with the name
      {MultiSz({"xqsfnt"}), "qsfnt", -1},
      {MultiSz({"mhkx"}), "mhk", -1},
      {MultiSz({"QSFNT", "other"}), "qsfnt", 0},    // case does not matter
      {MultiSz({"mhk", "a", "mhk"}), "mhk", 6},     // the last one
      {std::string("abc\0mhk", 7), "mhk", 4},       // a list stored without its closing NULs
      {std::string("mh", 2), "mhk", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindMultiSzEntry(c.list.data(), static_cast<DWORD>(c.list.size()), c.name), c.expected)
        << c.name << " in a list of " << c.list.size() << " bytes";
  }
}

TEST(AppInitList, ZavudIsAddedWithOneBlank) {
  struct Case {
    const char* list;
    const char* expected;
    bool changed;
  };
  const Case cases[] = {
      {"", "zavud.dll ", true},
      {"other.dll", "other.dll zavud.dll", true},
      {"other.dll ", "other.dll zavud.dll ", true},
      {"a.dll ZAVUD.DLL", "a.dll ZAVUD.DLL", false},
  };
  for (const Case& c : cases) {
    char result[kAppInitBytes];
    bool changed = true;
    ASSERT_TRUE(AddToAppInitList(c.list, "zavud.dll", result, kAppInitBytes, &changed)) << c.list;
    EXPECT_STREQ(result, c.expected);
    EXPECT_EQ(changed, c.changed) << c.list;
  }
  // A list that leaves no room is not cut.
  const std::string full(kAppInitBytes - 5, 'x');
  char result[kAppInitBytes];
  bool changed = false;
  EXPECT_FALSE(AddToAppInitList(full.c_str(), "zavud.dll", result, kAppInitBytes, &changed));
}

// The search for the name stops where the list ends: a list that fills its page to the last byte, before a page
// nobody may read, is searched without a fault.
TEST(AppInitList, SearchStopsAtTheEndOfTheList) {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  BYTE* pages = static_cast<BYTE*>(VirtualAlloc(nullptr, 2 * system.dwPageSize, MEM_RESERVE | MEM_COMMIT,
                                                PAGE_READWRITE));
  ASSERT_NE(pages, nullptr);
  DWORD old = 0;
  ASSERT_TRUE(VirtualProtect(pages + system.dwPageSize, system.dwPageSize, PAGE_NOACCESS, &old));
  for (const char* tail : {"a.dll zav", "a.dll z", ""}) {
    const size_t bytes = strlen(tail) + 1;
    char* list = reinterpret_cast<char*>(pages + system.dwPageSize - bytes);
    memcpy(list, tail, bytes);
    char result[kAppInitBytes];
    bool changed = false;
    EXPECT_TRUE(AddToAppInitList(list, "zavud.dll", result, kAppInitBytes, &changed)) << tail;
    EXPECT_TRUE(changed) << tail;
  }
  VirtualFree(pages, 0, MEM_RELEASE);
}

// The class lists of the prefix are saved and put back; the filters' service keys and files are removed.
class ClassFiltersTest : public EngineTest {
 protected:
  struct SavedList {
    const char* driver;
    bool present = false;
    std::string bytes;
    DWORD type = REG_MULTI_SZ;
  };

  void SetUp() override {
    EngineTest::SetUp();
    for (const char* driver : {"qsfnt", "mhk", "moh"}) {
      SavedList saved;
      saved.driver = driver;
      char buffer[4096];
      DWORD size = sizeof buffer;
      HKEY key;
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, ClassKeyOf(driver), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
      saved.present = RegQueryValueExA(key, "UpperFilters", nullptr, &saved.type, reinterpret_cast<BYTE*>(buffer),
                                       &size) == ERROR_SUCCESS;
      if (saved.present) saved.bytes.assign(buffer, size);
      RegCloseKey(key);
      saved_.push_back(saved);
    }
  }

  void TearDown() override {
    for (const SavedList& saved : saved_) {
      HKEY key;
      if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, ClassKeyOf(saved.driver), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) continue;
      if (saved.present) {
        RegSetValueExA(key, "UpperFilters", 0, saved.type, reinterpret_cast<const BYTE*>(saved.bytes.data()),
                       static_cast<DWORD>(saved.bytes.size()));
      } else {
        RegDeleteValueA(key, "UpperFilters");
      }
      RegCloseKey(key);
      std::string service = std::string("System\\CurrentControlSet\\Services\\") + saved.driver;
      RegDeleteKeyA(HKEY_LOCAL_MACHINE, service.c_str());
      wchar_t file[MAX_PATH];
      DriverFilePath(saved.driver, file);
      SetSharedCount(file, 0);
      WowRedirectionGuard native(IsWow64());
      DeleteFileW(file);
    }
    EngineTest::TearDown();
  }

  void SetList(const char* driver, const std::string& bytes) {
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, ClassKeyOf(driver), 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    RegSetValueExA(key, "UpperFilters", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(bytes.data()),
                   static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
  }
  void DeleteList(const char* driver) {
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, ClassKeyOf(driver), 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    RegDeleteValueA(key, "UpperFilters");
    RegCloseKey(key);
  }
  // The list as bytes; "<none>" when it cannot be read.
  std::string List(const char* driver) {
    char buffer[4096];
    DWORD size = sizeof buffer;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, ClassKeyOf(driver), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<none>";
    const LONG read = RegQueryValueExA(key, "UpperFilters", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS ? std::string(buffer, size) : "<none>";
  }
  bool ServiceKeyExists(const char* driver) {
    HKEY key;
    std::string path = std::string("System\\CurrentControlSet\\Services\\") + driver;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
  std::wstring DriverFile(const char* driver) {
    wchar_t file[MAX_PATH];
    DriverFilePath(driver, file);
    return file;
  }

  // The drivers folder the filters use is the native one, also for this 32-bit program on a 64-bit Windows.
  static bool NativeWrite(const std::wstring& path) {
    WowRedirectionGuard native(IsWow64());
    return WriteTextFile(path, "driver");
  }
  static bool NativeExists(const std::wstring& path) {
    WowRedirectionGuard native(IsWow64());
    return FileExists(path);
  }

  std::vector<SavedList> saved_;
};

TEST_F(ClassFiltersTest, InputFiltersGoBehindTheClassDriverOrAtTheEnd) {
  struct Case {
    std::vector<std::string> keyboard;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{"kbdclass", "other"}, {"kbdclass", "mhk", "other"}},
      {{"other", "kbdclass"}, {"other", "kbdclass", "mhk"}},
      {{"kbdclass", "xmhk"}, {"kbdclass", "mhk", "xmhk"}},
      {{"kbdclass", "mhk"}, {"kbdclass", "mhk"}},
  };
  for (const Case& c : cases) {
    SetList("mhk", MultiSz(c.keyboard));
    SetList("moh", MultiSz({"mouclass"}));
    EXPECT_TRUE(AddInputFilters());
    EXPECT_EQ(List("mhk"), MultiSz(c.expected)) << c.keyboard.front();
    EXPECT_EQ(List("moh"), MultiSz({"mouclass", "moh"}));
    EXPECT_TRUE(ServiceKeyExists("mhk"));
    EXPECT_TRUE(ServiceKeyExists("moh"));
  }
  // Another vendor's "xmhk" survives the removal whole.
  SetList("mhk", MultiSz({"kbdclass", "mhk", "xmhk"}));
  RemoveClassFilterDriver("mhk", false);
  EXPECT_EQ(List("mhk"), MultiSz({"kbdclass", "xmhk"}));
  EXPECT_FALSE(ServiceKeyExists("mhk"));
}

TEST_F(ClassFiltersTest, DiskFilterGoesFirstOnceAndBesideASimilarName) {
  SetList("qsfnt", MultiSz({"other"}));
  EXPECT_TRUE(AddQsfntFilter());
  EXPECT_TRUE(AddQsfntFilter());
  EXPECT_EQ(List("qsfnt"), MultiSz({"qsfnt", "other"}));
  EXPECT_TRUE(ServiceKeyExists("qsfnt"));

  SetList("qsfnt", MultiSz({"xqsfnt"}));
  EXPECT_TRUE(AddQsfntFilter());
  EXPECT_EQ(List("qsfnt"), MultiSz({"qsfnt", "xqsfnt"}));
}

TEST_F(ClassFiltersTest, ListsThatCannotTakeTheFilterFailAndRollBack) {
  // No list at all.
  DeleteList("qsfnt");
  EXPECT_FALSE(AddQsfntFilter());
  EXPECT_EQ(List("qsfnt"), "<none>");
  EXPECT_FALSE(ServiceKeyExists("qsfnt"));

  // Lists that fill the 260-byte buffer: left exactly as they were.
  const std::string longDisk = MultiSz({std::string(253, 'd')});
  SetList("qsfnt", longDisk);
  EXPECT_FALSE(AddQsfntFilter());
  EXPECT_EQ(List("qsfnt"), longDisk);
  EXPECT_FALSE(ServiceKeyExists("qsfnt"));

  const std::string longKeyboard = MultiSz({"kbdclass", std::string(248, 'k')});
  SetList("mhk", longKeyboard);
  SetList("moh", MultiSz({"mouclass"}));
  EXPECT_FALSE(AddInputFilters());
  EXPECT_EQ(List("mhk"), longKeyboard);
  EXPECT_FALSE(ServiceKeyExists("mhk"));
  EXPECT_FALSE(ServiceKeyExists("moh"));
}

TEST_F(ClassFiltersTest, ADriverFileOthersCountOnStays) {
  SetList("qsfnt", MultiSz({"other"}));
  ASSERT_TRUE(AddQsfntFilter());
  const std::wstring file = DriverFile("qsfnt");
  ASSERT_TRUE(NativeWrite(file));
  SetSharedCount(file.c_str(), 3);

  RemoveClassFilterDriver("qsfnt", false);
  EXPECT_EQ(GetSharedCount(file.c_str()), 2u);
  EXPECT_TRUE(NativeExists(file));
  EXPECT_TRUE(ServiceKeyExists("qsfnt"));
  EXPECT_EQ(List("qsfnt"), MultiSz({"qsfnt", "other"}));

  // keepFile: the registration goes, count and file stay.
  RemoveClassFilterDriver("qsfnt", true);
  EXPECT_EQ(GetSharedCount(file.c_str()), 2u);
  EXPECT_TRUE(NativeExists(file));
  EXPECT_FALSE(ServiceKeyExists("qsfnt"));
  EXPECT_EQ(List("qsfnt"), MultiSz({"other"}));

  // The last user: everything goes.
  SetSharedCount(file.c_str(), 1);
  ASSERT_TRUE(AddQsfntFilter());
  RemoveClassFilterDriver("qsfnt", false);
  EXPECT_FALSE(NativeExists(file));
  EXPECT_EQ(GetSharedCount(file.c_str()), 0u);
  EXPECT_EQ(List("qsfnt"), MultiSz({"other"}));
}

// One count rule for the setup's removal and the uninstaller's: two or more users keep the registration. The
// setup's removal counts a missing driver file 0 and a present one at least 1; the uninstaller's goes by the stored
// count alone.
TEST_F(ClassFiltersTest, OneCountRuleJudgesBothRemovals) {
  struct Case {
    MissingDriverFile rule;
    int stored;  // 0: no count stored
    bool fileThere;
    DWORD count;
    bool countedElsewhere;
  };
  const Case cases[] = {
      {MissingDriverFile::CountsNone, 3, true, 3, true},
      {MissingDriverFile::CountsNone, 3, false, 0, false},
      {MissingDriverFile::CountsNone, 0, true, 1, false},
      {MissingDriverFile::CountsNone, 2, true, 2, true},
      {MissingDriverFile::CountsAsStored, 3, false, 3, true},
      {MissingDriverFile::CountsAsStored, 1, true, 1, false},
      {MissingDriverFile::CountsAsStored, 0, false, 0, false},
  };
  const std::wstring file = DriverFile("mhk");
  auto nativeExists = [](const wchar_t* path) {
    WowRedirectionGuard native(IsWow64());
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
  };
  for (const Case& c : cases) {
    {
      WowRedirectionGuard native(IsWow64());
      DeleteFileW(file.c_str());
    }
    if (c.fileThere) ASSERT_TRUE(NativeWrite(file));
    SetSharedCount(file.c_str(), c.stored);
    const ClassFilterDriver driver = JudgeClassFilterDriver(L"mhk", c.rule, nativeExists);
    EXPECT_EQ(std::wstring(driver.file), file);
    EXPECT_EQ(driver.count, c.count) << "stored " << c.stored << (c.fileThere ? ", file there" : ", no file");
    EXPECT_EQ(driver.countedElsewhere, c.countedElsewhere) << "stored " << c.stored;
  }
  EXPECT_EQ(JudgeClassFilterDriver(L"", MissingDriverFile::CountsAsStored).file[0], L'\0');
}

// A name the list still holds after its removal (it was there twice) is reported and its file kept; a file in use
// goes at the next restart.
TEST_F(ClassFiltersTest, AFilterLeftInTheListIsReportedAndAFileInUseGoesAtTheRestart) {
  const std::wstring file = DriverFile("qsfnt");
  ASSERT_TRUE(NativeWrite(file));
  SetSharedCount(file.c_str(), 1);
  SetList("qsfnt", MultiSz({"qsfnt", "other", "qsfnt"}));
  robot_.AnswerWith(L"Error in driver removing", IDOK);
  WatchMessages();
  RemoveClassFilterDriver("qsfnt", false);
  StopWatching();
  ASSERT_EQ(robot_.Shown().size(), 1u) << Transcript();
  EXPECT_EQ(robot_.Shown()[0].title, L"Error in driver removing");
  EXPECT_EQ(robot_.Shown()[0].text, L"The 'qsfnt' driver name was not properly removed");
  EXPECT_EQ(robot_.Shown()[0].icon, L"exclamation");
  const std::string left = List("qsfnt");  // one of the two entries went
  EXPECT_TRUE(left == MultiSz({"other", "qsfnt"}) || left == MultiSz({"qsfnt", "other"}));
  EXPECT_TRUE(NativeExists(file));  // still named in the list: its file stays

  // Removed properly, but its file is open: it is deleted at the next restart.
  SetList("qsfnt", MultiSz({"qsfnt", "other"}));
  SetSharedCount(file.c_str(), 1);
  HANDLE open = INVALID_HANDLE_VALUE;
  {
    WowRedirectionGuard native(IsWow64());
    open = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  ASSERT_NE(open, INVALID_HANDLE_VALUE);
  WatchMessages();
  RemoveClassFilterDriver("qsfnt", false);
  StopWatching();
  CloseHandle(open);
  EXPECT_EQ(robot_.Shown().size(), 1u) << Transcript();  // nothing more was shown
  EXPECT_EQ(List("qsfnt"), MultiSz({"other"}));
  EXPECT_NE(PendingRenames().find(L"qsfnt.sys"), std::wstring::npos) << PendingRenames();
}

}  // namespace

// Registry operations: the skip-or-stop questions, the both-views rule, the log records they leave, the
// views keys land in, look-ups and deletions, App Paths, the installed-programs entry and variables in texts.
// Runs in a 64-bit prefix (WOW64, two views) and in a 32-bit one (a single view).
#include <algorithm>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/AppPaths.h"
#include "engine/EnvironmentText.h"
#include "engine/InstalledProgramsEntry.h"
#include "log/LogRecordLine.h"
#include "log/RegistryLookups.h"
#include "engine/RegistryOps.h"
#include "log/UninstallLog.h"
#include "platform/Wow64.h"

namespace {

// Tests under HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE both work below this path, and
// RemoveTestKeys deletes the whole tree in both, so nothing that has to last may be kept here.
const wchar_t kTestKey[] = L"Software\\Tarvel\\RegistryOpsTest";
// Must stay above the constants built from it: namespace-scope objects are initialised in the
// order of their definitions within a file.
const std::wstring kBase = kTestKey;
// A parent that exists only while the system runs: a lasting key cannot be created under it.
const std::wstring kVolatileParent = kBase + L"\\Volatile";
// Writes here fail only once a test has made kVolatileParent volatile. Without that step
// RegCreateKeyExW creates the missing parents as lasting keys and succeeds.
const std::wstring kBlocked = kVolatileParent + L"\\Blocked";
// Longer than any value name the registry takes.
const std::wstring kTooLongValueName(16400, L'v');
// The entries under this name and kProductName lie outside kBase, so RemoveTestKeys has to delete
// them by name.
const wchar_t kProgramName[] = L"QsRegistryOpsTest.exe";
const wchar_t kProductName[] = L"QsRegistryOpsTest";

// The view is joined to the access mask; 0 means the default view of the process. False stands for
// any failed open, not just for a missing key.
bool RawKeyExists(HKEY root, REGSAM view, const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Asks twice: first for type and size, then for the bytes. With a null data pointer it stops after
// the first query and only tells whether the value exists; type may be null as well.
bool RawValue(HKEY root, REGSAM view, const std::wstring& path, const wchar_t* name, DWORD* type,
              std::vector<BYTE>* data) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return false;
  DWORD size = 0;
  LONG status = RegQueryValueExW(key, name, nullptr, type, nullptr, &size);
  if (status == ERROR_SUCCESS && data) {
    // The size counts bytes, and the second query reads it again as the room available in the
    // buffer.
    data->resize(size);
    status = RegQueryValueExW(key, name, nullptr, type, data->data(), &size);
  }
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

// A missing value and one of a type other than REG_SZ both give the marker "<missing>", so a
// failed comparison shows it in place of the text.
std::wstring RawText(HKEY root, REGSAM view, const std::wstring& path, const wchar_t* name) {
  DWORD type = 0;
  std::vector<BYTE> data;
  if (!RawValue(root, view, path, name, &type, &data) || type != REG_SZ) return L"<missing>";
  // The stored size includes the terminator: "abc" takes 8 bytes and makes a string of 4
  // characters. Going through c_str() ends it at the first null, which leaves 3.
  return std::wstring(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t)).c_str();
}

// Deletes without reporting: a key that is not there makes both steps fail, and the results are
// ignored, so it can be called on a clean registry.
void RawDeleteTree(HKEY root, REGSAM view, const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS | view, &key) == ERROR_SUCCESS) {
    // With a null subkey this empties the opened key but leaves the key itself, which the
    // RegDeleteKeyExW call below removes. That call refuses a key that still has subkeys, hence
    // the order.
    RegDeleteTreeW(key, nullptr);
    RegCloseKey(key);
  }
  RegDeleteKeyExW(root, path.c_str(), view, 0);
}

// Makes a key directly through the system, so the log gets no record of it. The volatile option
// has an effect only if the key is new, so a lasting key of that name must be deleted first.
bool RawCreateKey(HKEY root, REGSAM view, const std::wstring& path, DWORD options = 0) {
  // Keys that the call creates on the way would be volatile too: make the parents lasting first.
  if (options & REG_OPTION_VOLATILE) {
    // For "Base\Volatile" the inner call makes "Base" with the default options, lasting, and so
    // goes no deeper than one level. A path without a backslash has no parent to make.
    const size_t last = path.rfind(L'\\');
    if (last != std::wstring::npos && !RawCreateKey(root, view, path.substr(0, last))) return false;
  }
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, options, KEY_ALL_ACCESS | view, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

// Error codes as the system gives them here, for the expected question texts.
LONG RawCreateError(HKEY root, const std::wstring& path) {
  // Tries a lasting key in the default view. Where the attempt succeeds the key stays behind, so
  // this is meant for a path that is already blocked.
  HKEY key = nullptr;
  const LONG status = RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
  if (key) RegCloseKey(key);
  return status;
}

// Creates the key as a side effect and leaves it there, so later writes to it can fail only at the
// value. A result of -1 means that the key itself could not be made.
LONG RawSetError(HKEY root, const std::wstring& path, const std::wstring& name) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return -1;
  const DWORD zero = 0;
  const LONG status = RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), 4);
  RegCloseKey(key);
  return status;
}

// _vsnwprintf writes no terminator when the text fills the count, so the last element is set by
// hand. Longer texts are cut at 4095 characters.
std::wstring Format(const wchar_t* format, ...) {
  wchar_t text[4096];
  va_list args;
  va_start(args, format);
  _vsnwprintf(text, 4095, format, args);
  va_end(args);
  text[4095] = L'\0';
  return text;
}

// Clears the registry traces before and after each test and reads the log back for comparison.
// Tests that loop over rows call RemoveTestKeys again between rows, since keys left by one row
// would change what the next one records.
class RegistryOpsTest : public EngineTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first and torn down last, so the removal of keys runs inside its
    // lifetime. Removing them here too clears what an interrupted run left behind.
    EngineTest::SetUp();
    RemoveTestKeys();
  }
  void TearDown() override {
    RemoveTestKeys();
    EngineTest::TearDown();
  }
  void RemoveTestKeys() {
    // With a single view both passes reach the same keys and the second finds nothing. Both are
    // needed under WOW64, where a deletion in one view can leave the other's copy.
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
      RawDeleteTree(HKEY_CURRENT_USER, view, kBase);
      RawDeleteTree(HKEY_LOCAL_MACHINE, view, kBase);
      RawDeleteTree(HKEY_LOCAL_MACHINE, view, std::wstring(kAppPathsKey) + kProgramName);
      RawDeleteTree(HKEY_LOCAL_MACHINE, view, std::wstring(kInstalledProgramsKey) + kProductName);
    }
  }
  // Questions are shown and answered with this button.
  void AnswerQuestions(int button) {
    // Stays off for the rest of the test, since nothing here turns it on again. The button has to
    // be set before the watching starts and before the write that raises the question.
    g_setup.quietOperations = false;
    robot_.AnswerWith(kRegistryQuestionTitle, button);
    WatchMessages();
  }
  std::vector<std::wstring> ShownTexts() const {
    std::vector<std::wstring> texts;
    for (const ShownWindow& window : robot_.Shown()) texts.push_back(window.text);
    return texts;
  }
  // The key and value records of the log, in file order.
  std::vector<LogRecord> RegistryRecords() const {
    // The log is read as UTF-16 and a leading byte order mark is dropped, otherwise it would
    // become part of the first line.
    const std::vector<BYTE> bytes = ReadWholeFile(LogPath());
    std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
    if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
    std::vector<LogRecord> records;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find(L'\n', start);
      // A last line without a line feed still counts: end becomes the text size, and start then
      // moves past it and ends the loop.
      if (end == std::wstring::npos) end = text.size();
      std::wstring line = text.substr(start, end - start);
      if (!line.empty() && line.back() == L'\r') line.pop_back();
      LogRecord record;
      // Lines that do not parse are passed over. The 64-bit mark is masked out before the
      // comparison, so text records are left out whichever side they carry.
      if (ParseLogRecordLine(line.c_str(), static_cast<int>(line.size()), &record) &&
          (record.kind & ~kLogKind64BitSide) != kLogKindText)
        records.push_back(record);
      start = end + 1;
    }
    return records;
  }
  // Records as "kind value text" lines, for readable comparisons.
  std::vector<std::wstring> RecordLines() const {
    // The kind is printed in hexadecimal and the value is the root's index: "5 2 Software\X" is a
    // key record for HKEY_LOCAL_MACHINE, index 2 in GetRootIndex.
    std::vector<std::wstring> lines;
    for (const LogRecord& record : RegistryRecords()) lines.push_back(Format(L"%X %u %ls", record.kind, record.value, record.text));
    return lines;
  }
};

// ---- Roots ----

TEST(RegistryRootsTest, NamesAndIndexesOfTheFourRootsAndOfOthers) {
  // The indexes end up in the log records, where 1 stands for HKEY_CURRENT_USER and 2 for
  // HKEY_LOCAL_MACHINE in the tests below. A changed order would change what a written record
  // refers to.
  const struct {
    HKEY root;
    const wchar_t* name;
    DWORD index;
  } rows[] = {
      {HKEY_CLASSES_ROOT, L"HKEY_CLASSES_ROOT", 0},   {HKEY_CURRENT_USER, L"HKEY_CURRENT_USER", 1},
      {HKEY_LOCAL_MACHINE, L"HKEY_LOCAL_MACHINE", 2}, {HKEY_USERS, L"HKEY_USERS", 3},
      {HKEY_CURRENT_CONFIG, L"Undefined", 0xFFFFFFFF}, {nullptr, L"Undefined", 0xFFFFFFFF},
  };
  for (const auto& row : rows) {
    EXPECT_STREQ(GetRootName(row.root), row.name);
    EXPECT_EQ(GetRootIndex(row.root), row.index) << row.name;
    // Roots outside the four share one index, so there is no way back from it to the root;
    // RootFromIndex gives null for it, as checked after the loop.
    if (row.index != 0xFFFFFFFF) {
      EXPECT_EQ(RootFromIndex(row.index), row.root) << row.name;
    }
  }
  // 4 is the first index past the last root.
  EXPECT_EQ(RootFromIndex(4), nullptr);
  EXPECT_EQ(RootFromIndex(0xFFFFFFFF), nullptr);
}

// ---- Questions ----

enum class Failure { Key, Value };
// Picks the call in RunWrite and the wording in ExpectedQuestion. CreateKey has no value to fail
// on, so it is paired only with Failure::Key.
enum class Operation { CreateKey, SetValue, SetValueDW };

// One failing write and the button that answers its question. The silent test runs the same rows
// and ignores the answer.
struct QuestionCase {
  const char* name;
  Operation operation;
  Failure failure;
  int answer;  // each answer for some texts: a shown question costs seconds under Wine
};

// Makes the write that a row names; CreateKey ignores the value name. SetValue alone takes a last
// flag, which asks for a record of the value besides that of the key.
bool RunWrite(Operation operation, DWORD view, const std::wstring& key, const std::wstring& valueName, bool logKey) {
  switch (operation) {
    case Operation::CreateKey:
      return Setup::CreateKey(HKEY_CURRENT_USER, view, key.c_str(), logKey);
    case Operation::SetValue:
      return Setup::SetValue(HKEY_CURRENT_USER, view, key.c_str(), valueName.c_str(), L"text", logKey, true);
    case Operation::SetValueDW:
      return Setup::SetValueDW(HKEY_CURRENT_USER, view, key.c_str(), valueName.c_str(), 7, logKey);
  }
  // Reached only with a value outside the enumeration.
  return false;
}

// Five operation and failure pairs, each with its own question text. The sixth row repeats the
// first with No, so CreateKey is tried with both answers.
const QuestionCase kQuestionCases[] = {
    {"CreateKeyKey", Operation::CreateKey, Failure::Key, IDYES},
    {"SetValueKey", Operation::SetValue, Failure::Key, IDNO},
    {"SetValueValue", Operation::SetValue, Failure::Value, IDYES},
    {"SetValueDWKey", Operation::SetValueDW, Failure::Key, IDNO},
    {"SetValueDWValue", Operation::SetValueDW, Failure::Value, IDYES},
    {"CreateKeyKeyNo", Operation::CreateKey, Failure::Key, IDNO},
};

// Builds the text to compare character by character, so the differences between the branches in
// spaces, labels and wording are part of the expectation and must not be evened out.
std::wstring ExpectedQuestion(const QuestionCase& row, LONG error, const std::wstring& key,
                              const std::wstring& valueName) {
  const wchar_t* root = L"HKEY_CURRENT_USER";
  const wchar_t* skip = L"Do you want to skip the error and continue installation?";
  std::wstring text;
  if (row.operation == Operation::CreateKey) {
    text = Format(L"Setup::CreateKey\nError in creating Registry Key ( %d )\nRoot  : '%ls'\nKey   : '%ls'\n%ls", error,
                  root, key.c_str(), skip);
  } else if (row.operation == Operation::SetValue && row.failure == Failure::Key) {
    // The one wording that shows the access mask. It is KEY_WRITE alone because the caller writes
    // with kRegViewDefault, which adds no view flag to it.
    text = Format(L"Setup::SetValue\nError in creating Registry Key ( %d ), mask %x\nRoot : '%ls'\nKey  : '%ls'\n%ls",
                  error, KEY_WRITE, root, key.c_str(), skip);
  } else if (row.operation == Operation::SetValue) {
    // With the value name of 16400 characters Format returns 4095, and the cut below leaves 1023.
    // The closing skip sentence is therefore absent from the expected text of both value failures.
    text = Format(L"Setup::SetValue\nError in setting Registry Key Value ( %d )\nRoot  : '%ls'\nKey   : '%ls'\n"
                  L"Value : '%ls'\n%ls",
                  error, root, key.c_str(), valueName.c_str(), skip);
  } else if (row.failure == Failure::Key) {
    text = Format(L"Setup::SetValueDW\nError in creating Registry Key ( %d )\nRoot  : '%ls'\nKey   : '%ls'\n%ls", error,
                  root, key.c_str(), skip);
  } else {
    text = Format(L"Setup::SetValueDW\nError in creating Registry Key Value( %d )\nRoot  : '%ls'\nKey   : '%ls'\n"
                  L"Value : '%ls'\n%ls",
                  error, root, key.c_str(), valueName.c_str(), skip);
  }
  // The question is formatted into 1024 characters.
  if (text.size() > 1023) text.resize(1023);
  return text;
}

TEST_F(RegistryOpsTest, FailedWritesAskToSkipWithTheirOwnTextYesCountsAsDone) {
  ASSERT_TRUE(RawCreateKey(HKEY_CURRENT_USER, 0, kVolatileParent, REG_OPTION_VOLATILE));
  // The codes are taken from the system beforehand, as they may differ between Windows and Wine.
  // This has to follow the volatile parent, or the attempt would create the key.
  const LONG keyError = RawCreateError(HKEY_CURRENT_USER, kBlocked);
  ASSERT_NE(keyError, ERROR_SUCCESS) << "a lasting key under a volatile one must fail";
  const std::wstring valueKey = kBase + L"\\Values";
  // Leaves the key "Values" in place, so the rows with Failure::Value get past the key and fail at
  // the name.
  const LONG valueError = RawSetError(HKEY_CURRENT_USER, valueKey, kTooLongValueName);
  ASSERT_NE(valueError, ERROR_SUCCESS) << "an over-long value name must fail";

  for (const QuestionCase& row : kQuestionCases) {
    SCOPED_TRACE(row.name);
    const int answer = row.answer;
    const bool keyFails = row.failure == Failure::Key;
    const std::wstring key = keyFails ? kBlocked : valueKey;
    const std::wstring valueName = keyFails ? L"Name" : kTooLongValueName;
    // The list of shown windows grows over all rows, so each row counts from here, and its own
    // window is the one at this index.
    const size_t before = robot_.Shown().size();
    AnswerQuestions(answer);
    bool ownerless = false, defaultNo = false;
    // Owner and default button can be read only while the box is open, so they are looked up in
    // this callback and kept in the two flags.
    robot_.onShown = [&](const ShownWindow&) {
      // "#32770" is the window class of system dialogs, message boxes among them.
      HWND box = FindWindowW(L"#32770", kRegistryQuestionTitle);
      ownerless = box && GetWindow(box, GW_OWNER) == nullptr;
      HWND no = box ? GetDlgItem(box, IDNO) : nullptr;
      // The low four bits of a button's style hold its type. With No as the default button,
      // pressing Enter does not skip an error.
      defaultNo = no && (GetWindowLongW(no, GWL_STYLE) & 0xF) == BS_DEFPUSHBUTTON;
    };
    // Yes gives true although nothing was written; No gives false.
    EXPECT_EQ(RunWrite(row.operation, kRegViewDefault, key, valueName, true), answer == IDYES);
    StopWatching();
    ASSERT_EQ(robot_.Shown().size(), before + 1) << Transcript();
    const ShownWindow& shown = robot_.Shown()[before];
    EXPECT_EQ(shown.title, L"UIFuncsions");
    EXPECT_EQ(shown.text, ExpectedQuestion(row, keyFails ? keyError : valueError, key, valueName));
    EXPECT_EQ(shown.icon, L"question");
    EXPECT_EQ(shown.buttons, L"Yes,No");
    EXPECT_FALSE(shown.topmost);
    EXPECT_TRUE(ownerless);
    EXPECT_TRUE(defaultNo);
    // The callback holds references to this row's flags, so it must not outlive the row.
    robot_.onShown = nullptr;
  }
  // A skipped failure writes nothing. What the writes recorded before their attempt (the blocked key, the value) is
  // not there: the uninstaller has nothing to do for it.
  for (const LogRecord& record : RegistryRecords()) {
    // Stays null when the open fails, so only an opened key is closed. A value record's text is
    // the key path, a backslash and the value name, and is tried as a key path here like the
    // others.
    HKEY key = nullptr;
    const bool keyThere = RegOpenKeyExW(HKEY_CURRENT_USER, record.text, 0, KEY_READ, &key) == ERROR_SUCCESS;
    if (key) RegCloseKey(key);
    EXPECT_FALSE(keyThere) << record.text;
    EXPECT_EQ(ReadRegistryText(HKEY_CURRENT_USER, valueKey, kTooLongValueName.c_str()), L"<none>");
  }
}

TEST_F(RegistryOpsTest, SilentFailuresReturnFalseWithoutAWindow) {
  // The volatile parent blocks the key rows. The value rows need no preparation: the first such
  // write makes the key "Values" itself and then fails at the name.
  ASSERT_TRUE(RawCreateKey(HKEY_CURRENT_USER, 0, kVolatileParent, REG_OPTION_VOLATILE));
  // Only watches, without AnswerQuestions, which would turn the quiet setting off and let the
  // questions appear.
  WatchMessages();
  for (const QuestionCase& row : kQuestionCases) {
    const bool keyFails = row.failure == Failure::Key;
    EXPECT_FALSE(RunWrite(row.operation, kRegViewDefault, keyFails ? kBlocked : kBase + L"\\Values",
                     keyFails ? L"Name" : kTooLongValueName, true))
        << row.name;
    // A both-views write reports failure as well; with no question asked there is no Yes that
    // could turn it into success.
    EXPECT_FALSE(RunWrite(row.operation, kRegViewBoth, keyFails ? kBlocked : kBase + L"\\Values",
                     keyFails ? L"Name" : kTooLongValueName, true))
        << row.name;
  }
  // A missing key path is refused the same way.
  EXPECT_FALSE(Setup::CreateKey(HKEY_CURRENT_USER, nullptr, true));
  // A null text is refused too. This overload takes no view.
  EXPECT_FALSE(Setup::SetValue(HKEY_CURRENT_USER, kTestKey, L"Name", nullptr, false, false));
  // Gives a late window time to appear before the watching ends; without it the check for no
  // windows could pass too early.
  Sleep(200);
  StopWatching();
  EXPECT_TRUE(robot_.Shown().empty()) << Transcript();
}

// ---- Both views ----

// The 32-bit view holds the volatile parent, the 64-bit view a lasting one: only the 32-bit write fails.
// With one view (a 32-bit Windows) both writes fail.
TEST_F(RegistryOpsTest, BothViewsStopAfterA32BitFailureUnlessSkipped) {
  const std::wstring parent = kBase + L"\\Volatile";
  const std::wstring child = parent + L"\\Child";
  // Decides the expectations of every row: with two views the 64-bit half can succeed, with one
  // view both halves meet the same volatile parent.
  const bool twoViews = IsWow64();
  const struct {
    Operation operation;
    int answer;
  } rows[] = {{Operation::CreateKey, IDYES},
              {Operation::SetValue, IDNO},
              {Operation::SetValue, IDYES},
              {Operation::SetValueDW, IDNO}};
  // These rows use HKEY_LOCAL_MACHINE because its Software branch is split between the views, so
  // the same path can have a volatile parent in one and a lasting parent in the other.
  for (const auto& [operation, answer] : rows) {
    SCOPED_TRACE(Format(L"operation %d, %ls", static_cast<int>(operation), answer == IDYES ? L"Yes" : L"No"));
    // A row answered with Yes can leave the child in the 64-bit view, which would make the check
    // for no 64-bit write fail in a following No row.
    RemoveTestKeys();
    ASSERT_TRUE(RawCreateKey(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, parent, REG_OPTION_VOLATILE));
    // With one view the path already exists as the volatile key, so there is no second parent to
    // make.
    if (twoViews) {
      ASSERT_TRUE(RawCreateKey(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, parent));
    }
    const size_t before = robot_.Shown().size();
    AnswerQuestions(answer);
    bool result = false;
    switch (operation) {
      case Operation::CreateKey:
        result = Setup::CreateKey(HKEY_LOCAL_MACHINE, kRegViewBoth, child.c_str(), true);
        break;
      case Operation::SetValue:
        result = Setup::SetValue(HKEY_LOCAL_MACHINE, kRegViewBoth, child.c_str(), L"Name", L"text", true, true);
        break;
      case Operation::SetValueDW:
        result = Setup::SetValueDW(HKEY_LOCAL_MACHINE, kRegViewBoth, child.c_str(), L"Name", 7, true);
        break;
    }
    StopWatching();
    EXPECT_EQ(result, answer == IDYES);
    // No: one question and no 64-bit write. Yes: the 64-bit write follows (and fails too with one view).
    const size_t questions = (answer == IDYES && !twoViews) ? 2 : 1;
    // Yes with two views gives one question, as the 64-bit write succeeds; Yes with one view gives
    // two. No gives one in either case.
    EXPECT_EQ(robot_.Shown().size() - before, questions) << Transcript();
    // After No with two views the child is absent although its parent would have accepted it,
    // which shows that the second half was not tried.
    const bool written64 = answer == IDYES && twoViews;
    EXPECT_EQ(RawKeyExists(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, child), written64);
    if (operation != Operation::CreateKey) {
      // Null type and data ask only whether the value exists.
      EXPECT_EQ(RawValue(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, child, L"Name", nullptr, nullptr), written64);
    }
  }
}

// ---- Views and records ----

struct ViewCase {
  const char* name;
  DWORD view;
  bool in32;  // on a 64-bit Windows
  bool in64;
  // Expected key record kinds, the 32-bit side first; the high bit marks the 64-bit side. With a
  // single view only the first entry is expected.
  std::vector<DWORD> keyKinds;
};

// The default view gives the same result as the 32-bit one because the tests run as a 32-bit
// process.
const ViewCase kViewCases[] = {
    {"Default", kRegViewDefault, true, false, {0x5}},
    {"View32", kRegView32, true, false, {0x5}},
    {"View64", kRegView64, false, true, {0x80000005}},
    {"Both", kRegViewBoth, true, true, {0x5, 0x80000005}},
};

// The fixed 2 is the index of HKEY_LOCAL_MACHINE, so these lines fit only tests that write under
// that root.
std::vector<std::wstring> KeyRecordLines(const std::vector<DWORD>& kinds, const std::wstring& key) {
  std::vector<std::wstring> lines;
  for (DWORD kind : kinds) lines.push_back(Format(L"%X 2 %ls", kind, key.c_str()));
  return lines;
}

TEST_F(RegistryOpsTest, KeysAndValuesLandInTheirViewAndAreRecordedForIt) {
  const bool twoViews = IsWow64();
  for (const ViewCase& row : kViewCases) {
    SCOPED_TRACE(row.name);
    // Keys and log both start empty for each row. A key left from the row before would be found
    // existing and get no record, and old log lines would be compared with the new ones.
    RemoveTestKeys();
    DeleteFileW(LogPath().c_str());
    const std::wstring key = kBase + L"\\Key";
    const std::wstring textKey = kBase + L"\\Text";
    const std::wstring numberKey = kBase + L"\\Number";
    // Each of the three calls has a key of its own, so each makes a new key and has one to record.
    ASSERT_TRUE(Setup::CreateKey(HKEY_LOCAL_MACHINE, row.view, key.c_str(), true));
    ASSERT_TRUE(Setup::SetValue(HKEY_LOCAL_MACHINE, row.view, textKey.c_str(), L"Text", L"abc", true, true));
    ASSERT_TRUE(Setup::SetValueDW(HKEY_LOCAL_MACHINE, row.view, numberKey.c_str(), L"Number", 0x1234, true));
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
      // For the row "View64" with two views this is false in the 32-bit pass and true in the
      // 64-bit one. With one view both passes read the same key, so it is true for all rows.
      const bool expected = !twoViews || (view == KEY_WOW64_32KEY ? row.in32 : row.in64);
      EXPECT_EQ(RawKeyExists(HKEY_LOCAL_MACHINE, view, key), expected) << "view " << view;
      EXPECT_EQ(RawText(HKEY_LOCAL_MACHINE, view, textKey, L"Text"), expected ? L"abc" : L"<missing>");
      DWORD type = 0;
      std::vector<BYTE> data;
      EXPECT_EQ(RawValue(HKEY_LOCAL_MACHINE, view, numberKey, L"Number", &type, &data), expected);
      if (expected) {
        EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
        // Has to hold before the bytes are read as a DWORD below.
        ASSERT_EQ(data.size(), 4u);
        EXPECT_EQ(*reinterpret_cast<const DWORD*>(data.data()), 0x1234u);
      }
    }
    // Creating a key and writing to one record the key only where the call made it: with a single view the
    // 64-bit half of a both-views call finds the key already there.
    const std::vector<DWORD> madeKinds(row.keyKinds.begin(), row.keyKinds.begin() + (twoViews ? row.keyKinds.size() : 1));
    // The order matters, as the whole list is compared. For "Both" with two views it is: key on
    // both sides, then text key and value for the 32-bit side, the same pair for the 64-bit side,
    // then the number key on both sides.
    std::vector<std::wstring> expected = KeyRecordLines(madeKinds, key);
    // The value likewise: with one view the 64-bit half finds the value its 32-bit half wrote, and records nothing
    // (least of all as there before the installation).
    for (DWORD kind : madeKinds) {
      // The key comes before its value because the write has to make the key first; the value
      // record carries the same side mark.
      expected.push_back(Format(L"%X 2 %ls", kind, textKey.c_str()));
      expected.push_back(Format(L"%X 2 %ls\\Text", (kind & kLogKind64BitSide) | kLogKindRegistryValue, textKey.c_str()));
    }
    // SetValueDW leaves a record of the key only, none of the number.
    for (const std::wstring& line : KeyRecordLines(madeKinds, numberKey)) expected.push_back(line);
    EXPECT_EQ(RecordLines(), expected);

    // The look-ups and deletions of one view leave the other alone.
    if (row.view != kRegViewBoth) {
      EXPECT_TRUE(ValueExists(HKEY_LOCAL_MACHINE, row.view, textKey.c_str(), L"Text"));
      EXPECT_TRUE(DeleteValue(HKEY_LOCAL_MACHINE, row.view, textKey.c_str(), L"Text"));
      EXPECT_FALSE(ValueExists(HKEY_LOCAL_MACHINE, row.view, textKey.c_str(), L"Text"));
      EXPECT_TRUE(DeleteKeyTree(HKEY_LOCAL_MACHINE, row.view, kBase.c_str()));
      // The engine's constant goes straight into the system's access mask here, so the single-view
      // constants must keep the values of the system's own view flags.
      EXPECT_FALSE(RawKeyExists(HKEY_LOCAL_MACHINE, row.view, kBase));
    }
  }
}

TEST_F(RegistryOpsTest, KeyTreeDeletedInOneViewStaysInTheOther) {
  const std::wstring key = kBase + L"\\Tree";
  ASSERT_TRUE(Setup::SetValue(HKEY_LOCAL_MACHINE, kRegViewBoth, (key + L"\\Sub").c_str(), L"V", L"x", false, false));
  EXPECT_TRUE(DeleteKeyTree(HKEY_LOCAL_MACHINE, kRegView64, key.c_str()));
  EXPECT_FALSE(RawKeyExists(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, key));
  // With two views the 32-bit tree must survive. With one view the deletion above already took the
  // only tree, so the key must be gone; IsWow64() gives the right expectation for both.
  EXPECT_EQ(RawKeyExists(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, key + L"\\Sub"), IsWow64());
  // Deleting a tree that is not there gives false, which is the outcome with a single view.
  EXPECT_EQ(DeleteKeyTree(HKEY_LOCAL_MACHINE, kRegView32, key.c_str()), IsWow64());
  EXPECT_FALSE(RawKeyExists(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, key));
}

TEST_F(RegistryOpsTest, OnlyNewKeysAreRecordedByWritesAndValuesOnlyOnce) {
  const std::wstring existing = kBase + L"\\Existing";
  const std::wstring fresh = kBase + L"\\Fresh";
  // Made past the engine, so the log knows nothing of it and the writes below find a key that was
  // there before.
  ASSERT_TRUE(RawCreateKey(HKEY_CURRENT_USER, 0, existing));
  // Writes into an existing key: no key record, one value record for two writes, none for numbers.
  EXPECT_TRUE(Setup::SetValue(HKEY_CURRENT_USER, existing.c_str(), L"Name", L"one", true, true));
  // Finds the value that the first write made, so it replaces the text without adding a record.
  EXPECT_TRUE(Setup::SetValue(HKEY_CURRENT_USER, existing.c_str(), L"Name", L"two", true, true));
  EXPECT_TRUE(Setup::SetValueDW(HKEY_CURRENT_USER, existing.c_str(), L"Count", 2, true));
  // The empty name is the key's default value.
  EXPECT_TRUE(Setup::SetValue(HKEY_CURRENT_USER, existing.c_str(), L"", L"default", false, false));
  // A new key is recorded by the write that made it, not by the next one.
  EXPECT_TRUE(Setup::SetValueDW(HKEY_CURRENT_USER, fresh.c_str(), L"Count", 1, true));
  // Would need a key record only if the key were new; the value flag is off, so this write leaves
  // no trace in the log.
  EXPECT_TRUE(Setup::SetValue(HKEY_CURRENT_USER, fresh.c_str(), L"Name", L"x", true, false));
  // Creating a key records it only when it is new: a key that was there is not the installation's to remove.
  EXPECT_TRUE(Setup::CreateKey(HKEY_CURRENT_USER, existing.c_str(), true));
  EXPECT_TRUE(Setup::CreateKey(HKEY_CURRENT_USER, (kBase + L"\\Created").c_str(), true));
  EXPECT_TRUE(Setup::CreateKey(HKEY_CURRENT_USER, (kBase + L"\\Created").c_str(), true));
  // New, but with logging off: the key is made and no record follows.
  EXPECT_TRUE(Setup::CreateKey(HKEY_CURRENT_USER, (kBase + L"\\Unlogged").c_str(), false));
  // A path longer than a record holds is written but not recorded: cut, it would name another key.
  const std::wstring deep = kBase + L"\\" + std::wstring(200, L'd') + L"\\" + std::wstring(40, L'e');
  // The path has 31 + 1 + 200 + 1 + 40 = 273 characters, while each part stays below the 255 that
  // the registry allows for a key name.
  ASSERT_GT(deep.size(), static_cast<size_t>(kLogTextChars));
  EXPECT_TRUE(Setup::CreateKey(HKEY_CURRENT_USER, deep.c_str(), true));
  // This key of 232 characters already exists as the parent of the deep one, so no key record is
  // due. The value's record text would be 232 + 1 + 60 = 293 characters, too long as well.
  EXPECT_TRUE(Setup::SetValue(HKEY_CURRENT_USER, (kBase + L"\\" + std::wstring(200, L'd')).c_str(),
                              std::wstring(60, L'n').c_str(), L"x", true, true));
  EXPECT_TRUE(RawKeyExists(HKEY_CURRENT_USER, 0, deep));

  // Three records in the order of the writes, for root index 1.
  const std::vector<std::wstring> expected = {
      L"10 1 " + existing + L"\\Name",
      L"5 1 " + fresh,
      L"5 1 " + kBase + L"\\Created",
  };
  EXPECT_EQ(RecordLines(), expected);
  EXPECT_EQ(RawText(HKEY_CURRENT_USER, 0, existing, L"Name"), L"two");
  EXPECT_EQ(RawText(HKEY_CURRENT_USER, 0, existing, L""), L"default");
  EXPECT_TRUE(RawKeyExists(HKEY_CURRENT_USER, 0, kBase + L"\\Unlogged"));
}

TEST_F(RegistryOpsTest, LoggedKeysWithoutWritingGetOneRecordPerView) {
  const struct {
    DWORD view;
    std::vector<DWORD> kinds;
  } rows[] = {
      {kRegViewDefault, {0x5}},
      {kRegView32, {0x5}},
      {kRegView64, {0x80000005}},
      {kRegViewBoth, {0x5, 0x80000005}},
  };
  for (const auto& row : rows) {
    DeleteFileW(LogPath().c_str());
    // Writes to the log alone; the look-up after the loop confirms that no key was made. The root
    // HKEY_CLASSES_ROOT appears as index 0 in the expected lines.
    LogRegistryKey(HKEY_CLASSES_ROOT, row.view, L"Directory\\shell\\Quellsafe");
    std::vector<std::wstring> expected;
    for (DWORD kind : row.kinds) expected.push_back(Format(L"%X 0 Directory\\shell\\Quellsafe", kind));
    EXPECT_EQ(RecordLines(), expected) << "view " << row.view;
  }
  EXPECT_FALSE(RawKeyExists(HKEY_CLASSES_ROOT, 0, L"Directory\\shell\\Quellsafe"));
}

// ---- Look-ups and deletions ----

TEST_F(RegistryOpsTest, LookUpsReadWhatIsThereAndFailQuietlyOtherwise) {
  ASSERT_TRUE(Setup::SetValue(HKEY_CURRENT_USER, kTestKey, L"Text", L"hello", false, false));
  ASSERT_TRUE(Setup::SetValueDW(HKEY_CURRENT_USER, kTestKey, L"Number", 42, false));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kTestKey));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, (kBase + L"\\Missing").c_str()));
  EXPECT_TRUE(ValueExists(HKEY_CURRENT_USER, kTestKey, L"Text"));
  EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, kTestKey, L"Missing"));
  // A missing key answers like a missing value.
  EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, (kBase + L"\\Missing").c_str(), L"Text"));

  wchar_t text[16] = {};
  DWORD type = 0;
  DWORD size = sizeof(text);
  EXPECT_TRUE(ReadValue(HKEY_CURRENT_USER, kTestKey, L"Text", &type, text, &size));
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_STREQ(text, L"hello");
  // The size comes back in bytes with the terminator: (5 + 1) * 2 = 12.
  EXPECT_EQ(size, 12u);
  DWORD number = 0;
  size = sizeof(number);
  EXPECT_TRUE(ReadValue(HKEY_CURRENT_USER, kTestKey, L"Number", &type, &number, &size));
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(number, 42u);
  // A buffer too small for the value is a failure, not a cut value.
  wchar_t small[3] = {L'#', L'#', L'#'};
  // The size is both input and output, so it is set again before a call with another buffer. These
  // 3 characters are 6 bytes, too few for the 12 that "hello" needs.
  size = sizeof(small);
  EXPECT_FALSE(ReadValue(HKEY_CURRENT_USER, kTestKey, L"Text", &type, small, &size));
  size = sizeof(text);
  EXPECT_FALSE(ReadValue(HKEY_CURRENT_USER, kTestKey, L"Missing", &type, text, &size));
  // A null buffer counts as a failure, unlike RegQueryValueExW, which then succeeds and gives the
  // size.
  EXPECT_FALSE(ReadValue(HKEY_CURRENT_USER, kTestKey, L"Text", &type, nullptr, &size));

  EXPECT_TRUE(DeleteValue(HKEY_CURRENT_USER, kTestKey, L"Text"));
  // True means that something was deleted, so repeating the deletion gives false.
  EXPECT_FALSE(DeleteValue(HKEY_CURRENT_USER, kTestKey, L"Text"));
  EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, kTestKey, L"Text"));
  EXPECT_FALSE(DeleteValue(HKEY_CURRENT_USER, (kBase + L"\\Missing").c_str(), L"Text"));
}

TEST_F(RegistryOpsTest, KeyTreesGoWithAllTheirSubkeys) {
  // Nested keys, siblings and a key without subkeys, so the deletion has to work down through
  // several levels.
  for (const wchar_t* path : {L"\\A\\A1\\A11", L"\\A\\A2", L"\\B", L"\\C\\C1"}) {
    ASSERT_TRUE(Setup::SetValue(HKEY_CURRENT_USER, (kBase + path).c_str(), L"V", L"x", false, false));
  }
  ASSERT_TRUE(Setup::SetValue(HKEY_CURRENT_USER, kTestKey, L"V", L"x", false, false));
  EXPECT_TRUE(DeleteKeyTree(HKEY_CURRENT_USER, kTestKey));
  EXPECT_FALSE(RawKeyExists(HKEY_CURRENT_USER, 0, kBase));
  // The deletion stops at the named key; its parent stays, even if nothing else is in it.
  EXPECT_TRUE(RawKeyExists(HKEY_CURRENT_USER, 0, L"Software\\Tarvel"));
  // Nothing there, or nothing named: nothing deleted.
  EXPECT_FALSE(DeleteKeyTree(HKEY_CURRENT_USER, kTestKey));
  // An empty or null path would name the root itself. The refusal keeps a blank name from clearing
  // everything under HKEY_CURRENT_USER.
  EXPECT_FALSE(DeleteKeyTree(HKEY_CURRENT_USER, L""));
  EXPECT_FALSE(DeleteKeyTree(HKEY_CURRENT_USER, nullptr));
}

// ---- App Paths ----

TEST_F(RegistryOpsTest, AppPathsEntryIsWrittenInEveryViewAndRemovedAgain) {
  const std::wstring program = Install() + kProgramName;
  const std::wstring key = std::wstring(kAppPathsKey) + kProgramName;
  std::wstring folder = Install();
  // Install() ends with a backslash, and the "Path" value is expected without it: "C:\Q\" becomes
  // "C:\Q".
  folder.pop_back();
  ASSERT_TRUE(RegisterAppPath(program.c_str(), true));
  for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
    // The empty name reads the key's default value, which holds the full path of the program.
    EXPECT_EQ(RawText(HKEY_LOCAL_MACHINE, view, key, L""), program) << "view " << view;
    EXPECT_EQ(RawText(HKEY_LOCAL_MACHINE, view, key, L"Path"), folder) << "view " << view;
  }
  // One record per view that got a key of its own (Windows 7 shares "App Paths" between the views).
  const std::vector<std::wstring> lines = RecordLines();
  // Guards the call of front() below, which needs at least one line.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), L"5 2 " + key);
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i], L"80000005 2 " + key);
  EXPECT_LE(lines.size(), IsWow64() ? 2u : 1u);

  // False as the second argument removes the entry, and the loop below expects it gone from both
  // views.
  EXPECT_TRUE(RegisterAppPath(program.c_str(), false));
  for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) EXPECT_FALSE(RawKeyExists(HKEY_LOCAL_MACHINE, view, key));
}

TEST_F(RegistryOpsTest, AppPathsNeedAFolderAndAFileName) {
  WatchMessages();
  // Three incomplete paths: a file name without a folder, a folder without a file name, and none
  // at all. Each is refused before the registry or the log is touched.
  EXPECT_FALSE(RegisterAppPath(kProgramName, true));
  EXPECT_FALSE(RegisterAppPath(Install().c_str(), true));
  EXPECT_FALSE(RegisterAppPath(nullptr, true));
  StopWatching();
  EXPECT_FALSE(RawKeyExists(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, std::wstring(kAppPathsKey) + kProgramName));
  EXPECT_TRUE(RecordLines().empty());
  EXPECT_TRUE(robot_.Shown().empty()) << Transcript();
}

// ---- Installed-programs entry ----

TEST_F(RegistryOpsTest, InstalledProgramsEntryNamesTheUninstallerAndTheLog) {
  ASSERT_TRUE(WriteInstalledProgramsEntry(kProductName, L"Tarvel", Install().c_str(), L"Quellsafe.exe"));
  wchar_t windows[MAX_PATH];
  GetWindowsDirectoryW(windows, MAX_PATH);
  const std::wstring key = std::wstring(kInstalledProgramsKey) + kProductName;
  const std::wstring uninstall = L"\"" + std::wstring(windows) + L"\\QSUnInstall.exe\" " + Install() + L"UnInstall.log";
  EXPECT_EQ(RawText(HKEY_LOCAL_MACHINE, 0, key, L"DisplayName"), std::wstring(kProductName) + L" 8.0");
  EXPECT_EQ(RawText(HKEY_LOCAL_MACHINE, 0, key, L"UninstallString"), uninstall);
  EXPECT_EQ(RawText(HKEY_LOCAL_MACHINE, 0, key, L"DisplayIcon"), Install() + L"Quellsafe.exe");
  // The key is recorded, its values are not.
  EXPECT_EQ(RecordLines(), std::vector<std::wstring>{L"5 2 " + key});

  wchar_t read[MAX_PATH * 2];
  EXPECT_TRUE(ReadUninstallString(kProductName, read, sizeof(read)));
  EXPECT_EQ(std::wstring(read), uninstall);
  // Exactly the text and its terminator fit; one character less does not.
  const DWORD exact = static_cast<DWORD>((uninstall.size() + 1) * sizeof(wchar_t));
  EXPECT_TRUE(ReadUninstallString(kProductName, read, exact));
  EXPECT_FALSE(ReadUninstallString(kProductName, read, exact - sizeof(wchar_t)));
  EXPECT_STREQ(read, L"");

  EXPECT_TRUE(RemoveInstalledProgramsEntry(kProductName));
  EXPECT_FALSE(RawKeyExists(HKEY_LOCAL_MACHINE, 0, key));
  EXPECT_FALSE(ReadUninstallString(kProductName, read, sizeof(read)));
}

DWORD RawNumber(const std::wstring& key, const wchar_t* name) {
  DWORD type = 0;
  std::vector<BYTE> data;
  if (!RawValue(HKEY_LOCAL_MACHINE, 0, key, name, &type, &data) || type != REG_DWORD || data.size() != 4)
    return 0xDEADBEEF;
  return *reinterpret_cast<const DWORD*>(data.data());
}

// What inventory tools read: the installed program's own version, the maker, where and when, the size of the
// install folder (not of what a link in it points at), the silent removal; a second run brings stale values up to
// date.
TEST_F(RegistryOpsTest, InstalledProgramsEntryTellsInventoryToolsTheVersionSizeAndSilentRemoval) {
  MakeFolders(Install() + L"Help\\");
  ASSERT_TRUE(CopyFileW((BuiltDistribution() + L"Program Files\\Quellsafe.exe").c_str(),
                        (Install() + L"Quellsafe.exe").c_str(), FALSE));
  const std::string help(5000, 'h');
  ASSERT_TRUE(WriteTextFile(Install() + L"Help\\index.htm", help));
  // A folder link inside the install folder: what it leads to is not counted.
  MakeFolders(Root() + L"Elsewhere\\");
  ASSERT_TRUE(WriteTextFile(Root() + L"Elsewhere\\big.bin", std::string(300000, 'b')));
  const bool linked = CreateSymbolicLinkW((Install() + L"Linked").c_str(), (Root() + L"Elsewhere").c_str(),
                                          SYMBOLIC_LINK_FLAG_DIRECTORY);
  WIN32_FILE_ATTRIBUTE_DATA program{};
  ASSERT_TRUE(GetFileAttributesExW((Install() + L"Quellsafe.exe").c_str(), GetFileExInfoStandard, &program));
  const DWORD kilobytes = (program.nFileSizeLow + 5000 + 1023) / 1024;

  const std::wstring key = std::wstring(kInstalledProgramsKey) + kProductName;
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(WriteInstalledProgramsEntry(kProductName, L"Tarvel", Install().c_str(), L"Quellsafe.exe"));
    EXPECT_EQ(RawText(HKEY_LOCAL_MACHINE, 0, key, L"DisplayVersion"), L"8.0.1");
    EXPECT_EQ(RawText(HKEY_LOCAL_MACHINE, 0, key, L"Publisher"), L"Tarvel");
    EXPECT_EQ(RawText(HKEY_LOCAL_MACHINE, 0, key, L"InstallLocation"), Install());
    SYSTEMTIME today;
    GetLocalTime(&today);
    const std::wstring date = std::to_wstring(today.wYear * 10000 + today.wMonth * 100 + today.wDay);
    EXPECT_EQ(RawText(HKEY_LOCAL_MACHINE, 0, key, L"InstallDate"), date);
    EXPECT_EQ(RawNumber(key, L"EstimatedSize"), kilobytes);
    EXPECT_EQ(RawText(HKEY_LOCAL_MACHINE, 0, key, L"QuietUninstallString"),
              RawText(HKEY_LOCAL_MACHINE, 0, key, L"UninstallString") + L" -S");
    EXPECT_EQ(RawNumber(key, L"NoModify"), 1u);
    EXPECT_EQ(RawNumber(key, L"NoRepair"), 1u);
    EXPECT_EQ(RawNumber(key, L"VersionMajor"), 8u);
    EXPECT_EQ(RawNumber(key, L"VersionMinor"), 0u);
    // Values of an earlier version, which the next run replaces.
    HKEY entry = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_SET_VALUE, &entry), ERROR_SUCCESS);
    const wchar_t old[] = L"7.5";
    const DWORD seven = 7;
    RegSetValueExW(entry, L"DisplayVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(old), sizeof old);
    RegSetValueExW(entry, L"InstallDate", 0, REG_SZ, reinterpret_cast<const BYTE*>(old), sizeof old);
    RegSetValueExW(entry, L"VersionMajor", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seven), sizeof seven);
    RegSetValueExW(entry, L"EstimatedSize", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seven), sizeof seven);
    RegCloseKey(entry);
  }
  // Still only the key is recorded: its values go with it.
  EXPECT_EQ(RecordLines(), std::vector<std::wstring>{L"5 2 " + key});
  EXPECT_TRUE(RemoveInstalledProgramsEntry(kProductName));
  EXPECT_FALSE(RawKeyExists(HKEY_LOCAL_MACHINE, 0, key));

  // Without a version resource on the main program: the product version.
  ASSERT_TRUE(WriteTextFile(Install() + L"Quellsafe.exe", "no version"));
  ASSERT_TRUE(WriteInstalledProgramsEntry(kProductName, L"Tarvel", Install().c_str(), L"Quellsafe.exe"));
  EXPECT_EQ(RawText(HKEY_LOCAL_MACHINE, 0, key, L"DisplayVersion"), L"8.0");
  EXPECT_EQ(RawNumber(key, L"VersionMajor"), 8u);
  if (linked) RemoveDirectoryW((Install() + L"Linked").c_str());
}

TEST(InstalledProgramsVersion, MajorAndMinorAreTheFirstTwoNumbers) {
  const struct {
    const wchar_t* version;
    DWORD major, minor;
  } cases[] = {{L"8.0.1", 8, 0}, {L"8.0", 8, 0}, {L"10.25.3.4", 10, 25}, {L"8", 8, 0},
               {L"", 0, 0},      {L"x.1", 0, 0}, {L"8.x", 8, 0},        {L"99999999999.7", 999999999, 7}};
  for (const auto& c : cases) {
    DWORD major = 1, minor = 1;
    SplitMajorMinor(c.version, &major, &minor);
    EXPECT_EQ(major, c.major) << c.version;
    EXPECT_EQ(minor, c.minor) << c.version;
  }
}

TEST_F(RegistryOpsTest, UninstallStringOfAnotherTypeOrTooLongIsRefused) {
  const std::wstring key = std::wstring(kInstalledProgramsKey) + kProductName;
  wchar_t read[MAX_PATH];
  // The value has the right name but is a number, so the refusal rests on its type.
  ASSERT_TRUE(Setup::SetValueDW(HKEY_LOCAL_MACHINE, key.c_str(), L"UninstallString", 1, false));
  EXPECT_FALSE(ReadUninstallString(kProductName, read, sizeof(read)));
  // An install folder that makes the text longer than the entry takes writes nothing.
  const std::wstring deep = L"C:\\" + std::wstring(520, L'd') + L"\\";
  wchar_t text[kUninstallStringChars + 1];
  // Here the room is counted in characters, unlike in ReadUninstallString. The folder alone has
  // 524 of them.
  EXPECT_FALSE(FormatUninstallString(L"C:\\windows", deep.c_str(), text, kUninstallStringChars + 1));
  EXPECT_STREQ(text, L"");
  // "C:\" already ends with a backslash and gets no second one, whereas a folder such as
  // "C:\windows" has one added before the program name.
  EXPECT_TRUE(FormatUninstallString(L"C:\\", L"D:\\Q\\", text, kUninstallStringChars + 1));
  EXPECT_STREQ(text, L"\"C:\\QSUnInstall.exe\" D:\\Q\\UnInstall.log");
}

// ---- Variables in texts ----

TEST(EnvironmentTextTest, OnlyTheFirstVariableIsExpanded) {
  wchar_t windows[MAX_PATH];
  GetWindowsDirectoryW(windows, MAX_PATH);
  // These variables belong to the whole test process, so the two that are set are removed again at
  // the end. Null deletes a variable, which makes sure that the unset one really is.
  SetEnvironmentVariableW(L"QS_REG_TEST", L"value");
  SetEnvironmentVariableW(L"QS_REG_LONG", std::wstring(250, L'L').c_str());
  SetEnvironmentVariableW(L"QS_REG_UNSET", nullptr);
  // Where nothing can be expanded, the result repeats the input: a lone percent sign, an empty
  // name between two signs, an unknown variable and a result that is too long all leave the text
  // as it was.
  const struct {
    std::wstring text;
    bool expanded;
    std::wstring result;
  } rows[] = {
      {L"%SystemRoot%\\x", true, std::wstring(windows) + L"\\x"},
      {L"a%QS_REG_TEST%b%QS_REG_TEST%c", true, L"avalueb%QS_REG_TEST%c"},
      {L"%QS_REG_TEST%", true, L"value"},
      {L"no variable", false, L"no variable"},
      {L"50%", false, L"50%"},
      {L"%%rest", false, L"%%rest"},
      {L"%QS_REG_UNSET%\\x", false, L"%QS_REG_UNSET%\\x"},
      // 250 characters of value and 10 of text do not fit in 260 with the terminator.
      {L"%QS_REG_LONG%0123456789", false, L"%QS_REG_LONG%0123456789"},
      {L"%QS_REG_LONG%012345678", true, std::wstring(250, L'L') + L"012345678"},
  };
  for (const auto& row : rows) {
    // The expansion works in place and gets no size, so the buffer must have the full MAX_PATH
    // characters.
    wchar_t text[MAX_PATH];
    lstrcpynW(text, row.text.c_str(), MAX_PATH);
    EXPECT_EQ(ExpandFirstVariable(text), row.expanded) << row.text;
    EXPECT_EQ(std::wstring(text), row.result);
  }
  SetEnvironmentVariableW(L"QS_REG_TEST", nullptr);
  SetEnvironmentVariableW(L"QS_REG_LONG", nullptr);
  EXPECT_FALSE(ExpandFirstVariable(nullptr));
}

}  // namespace

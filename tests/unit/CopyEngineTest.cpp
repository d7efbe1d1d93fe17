#include <string>

#include "EngineFixture.h"
#include "components/WipeActions.h"
#include "engine/CopyEngine.h"
#include "engine/CopyFilter.h"
#include "engine/CopyProgress.h"
#include "engine/DistributionManifest.h"
#include "log/EngineContext.h"
#include "engine/FileCopy.h"
#include "log/ProgressDisplay.h"
#include "engine/SourceCheck.h"
#include "log/UninstallLog.h"
#include "foundation/Handles.h"
#include "platform/Wow64.h"

namespace {


// Long enough to span several copy blocks, which the cancel test below depends on.
const std::string kNewContent(20000, 'n');

// The destination states the data copy meets, and what it must leave behind.
struct DestinationCase {
  const char* name;
  bool exists;
  bool identical;
  DWORD attributes;
  // False when the existing file already matches, in which case nothing may be written.
  bool rewritten;
  DWORD attributesAfter;  // read-only and hidden bits afterwards
};
// GoogleTest finds this overload through the argument's type and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const DestinationCase& c, std::ostream* os) { *os << c.name; }

class WriteFileCopyCases : public EngineTest, public testing::WithParamInterface<DestinationCase> {};

TEST_P(WriteFileCopyCases, SkipsIdenticalAndOverwritesTheRest) {
  const DestinationCase& c = GetParam();
  const std::wstring source = Root() + L"source.bin";
  const std::wstring destination = Root() + L"destination.bin";
  ASSERT_TRUE(WriteTextFile(source, kNewContent));
  SetWriteTime(source, 0);
  if (c.exists) {
    ASSERT_TRUE(WriteTextFile(destination, c.identical ? kNewContent : std::string(20000, 'o')));
    SetWriteTime(destination, 0);
    SetFileAttributesW(destination.c_str(), c.attributes);
    // What a copy killed half-way through its replacement left; the next copy of the file removes it.
    ASSERT_TRUE(WriteTextFile(destination + L".qsnew", "cut sh"));
  }
  DataCopyOutcome outcome;
  ASSERT_TRUE(WriteFileCopy(source.c_str(), destination.c_str(), &outcome, false));
  EXPECT_FALSE(outcome.cancelled);
  EXPECT_FALSE(outcome.failed);
  EXPECT_EQ(ReadTextFile(destination), kNewContent);
  EXPECT_EQ(Attributes(destination) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), c.attributesAfter);
  EXPECT_EQ(CopyPhase().bytesDoneTotal, c.rewritten ? kNewContent.size() : 0u);
  EXPECT_EQ(CompareFiles(destination.c_str(), source.c_str(), 3), 0) << "times or size differ after the copy";
  EXPECT_FALSE(FileExists(destination + L".qsnew"));
  SetFileAttributesW(destination.c_str(), FILE_ATTRIBUTE_NORMAL);
}

INSTANTIATE_TEST_SUITE_P(
    Destinations, WriteFileCopyCases,
    testing::Values(DestinationCase{"Missing", false, false, 0, true, 0},
                    DestinationCase{"IdenticalReadOnlyKept", true, true, FILE_ATTRIBUTE_READONLY, false,
                                    FILE_ATTRIBUTE_READONLY},
                    DestinationCase{"DifferentReadOnlyHidden", true, false,
                                    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, true, 0},
                    DestinationCase{"DifferentPlain", true, false, FILE_ATTRIBUTE_NORMAL, true, 0}),
    [](const testing::TestParamInfo<DestinationCase>& info) { return info.param.name; });

struct CompareCase {
  const char* name;
  std::string a;
  std::string b;
  int minutesA;
  int minutesB;
  // Of the modes used here, 3 looks at time and contents besides the size, 1 disregards the time,
  // and 0 disregards the contents.
  int mode;
  int sign;  // expected sign of the result
};
void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.name; }

class CompareFilesCases : public EngineTest, public testing::WithParamInterface<CompareCase> {};

TEST_P(CompareFilesCases, ComparesSizeTimeAndContents) {
  const CompareCase& c = GetParam();
  const std::wstring a = Root() + L"a.bin";
  const std::wstring b = Root() + L"b.bin";
  ASSERT_TRUE(WriteTextFile(a, c.a));
  ASSERT_TRUE(WriteTextFile(b, c.b));
  // The times are set after both files are written, since writing stamps a file anew.
  SetWriteTime(a, c.minutesA);
  SetWriteTime(b, c.minutesB);
  const int result = CompareFiles(a.c_str(), b.c_str(), c.mode);
  // Only the sign matters, so the result is reduced to -1, 0 or 1: a result of 7 gives 1 - 0 = 1,
  // and -7 gives 0 - 1 = -1.
  EXPECT_EQ((result > 0) - (result < 0), c.sign) << result;
}

// In ContentDiffers the files share length and time and part at the fourth byte, 'z' against 'a',
// which gives 1. OlderA is five minutes behind and gives -1 although the contents are equal, while
// nine minutes ahead count for nothing in mode 1.
INSTANTIATE_TEST_SUITE_P(
    Modes, CompareFilesCases,
    testing::Values(CompareCase{"Equal", "same", "same", 0, 0, 3, 0},
                    CompareCase{"ShorterA", "abc", "abcd", 0, 0, 3, -1},
                    CompareCase{"OlderA", "same", "same", 0, 5, 3, -1},
                    CompareCase{"NewerAIgnoredWithoutTimeBit", "same", "same", 9, 0, 1, 0},
                    CompareCase{"ContentDiffers", "abcz", "abca", 0, 0, 3, 1},
                    CompareCase{"ContentIgnoredWithoutBits", "abcz", "abca", 0, 0, 0, 0},
                    CompareCase{"EmptyFiles", "", "", 0, 0, 3, 0}),
    [](const testing::TestParamInfo<CompareCase>& info) { return info.param.name; });

TEST_F(EngineTest, CompareFilesOrdersMissingFiles) {
  const std::wstring present = Root() + L"present.bin";
  ASSERT_TRUE(WriteTextFile(present, "x"));
  // A missing file sorts before one that exists, whichever side it is on.
  EXPECT_EQ(CompareFiles((Root() + L"none").c_str(), present.c_str(), 3), -1);
  EXPECT_EQ(CompareFiles(present.c_str(), (Root() + L"none").c_str(), 3), 1);
}

// A destination another program holds open: moved aside when the holder allows it, else replaced at restart.
TEST_F(EngineTest, DestinationInUseIsMovedAsideWhenTheHolderAllowsDeleting) {
  const std::wstring source = Root() + L"new.dll";
  const std::wstring destination = Root() + L"busy.dll";
  ASSERT_TRUE(WriteTextFile(source, kNewContent));
  ASSERT_TRUE(WriteTextFile(destination, "old"));
  // Sharing delete access lets the file be renamed while it is open; as write access is not
  // shared, it cannot be overwritten in place.
  UniqueHandle holder(CreateFileW(destination.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(holder.Valid());
  WatchMessages();
  EXPECT_TRUE(CopyDistributionFile(source.c_str(), destination.c_str(), false, false));
  StopWatching();
  EXPECT_EQ(ReadTextFile(destination), kNewContent);
  EXPECT_TRUE(FileExists(destination + L"_toBeDeleted"));
  EXPECT_NE(PendingRenames().find(L"busy.dll_toBeDeleted"), std::wstring::npos);
  // The new content is already in place and only the old file waits for its removal, so no restart
  // is asked for.
  EXPECT_EQ(g_setup.rebootRequired, 0);
  EXPECT_TRUE(robot_.Shown().empty()) << Transcript();
}

TEST_F(EngineTest, DestinationThatCannotBeMovedIsReplacedAtRestartWithOneWarning) {
  app_->silent = false;
  const std::wstring source = Root() + L"new.dll";
  ASSERT_TRUE(WriteTextFile(source, kNewContent));
  std::wstring destinations[2] = {Root() + L"locked1.dll", Root() + L"locked2.dll"};
  UniqueHandle holders[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(WriteTextFile(destinations[i], "old"));
    holders[i].Reset(CreateFileW(destinations[i].c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                 nullptr));
    ASSERT_TRUE(holders[i].Valid());
  }
  WatchMessages();
  for (const std::wstring& destination : destinations) {
    EXPECT_TRUE(CopyDistributionFile(source.c_str(), destination.c_str(), false, false));
  }
  StopWatching();
  EXPECT_EQ(g_setup.rebootRequired, 1);
  ASSERT_EQ(robot_.Shown().size(), 1u) << Transcript();
  EXPECT_EQ(robot_.Shown()[0].title, L"Warning!");
  EXPECT_EQ(robot_.Shown()[0].text, L"Setup cannot copy file '" + destinations[0] +
                                        L"'.\nThis file will be copied only after reboot.");
  EXPECT_EQ(robot_.Shown()[0].icon, L"exclamation");
  const std::wstring pending = PendingRenames();
  for (const std::wstring& destination : destinations) {
    EXPECT_NE(pending.find(destination.substr(destination.rfind(L'\\'))), std::wstring::npos) << pending;
    EXPECT_EQ(ReadTextFile(destination), "old");
  }
  // The replacements wait beside the files they replace, not in the user's temporary folder, each recorded for a
  // removal before the restart.
  EXPECT_NE(pending.find(Root() + L"QSS"), std::wstring::npos) << pending;
  WIN32_FIND_DATAW staged;
  int stagedFiles = 0;
  UniqueFindHandle find(FindFirstFileW((Root() + L"QSS*.tmp").c_str(), &staged));
  for (bool more = find.Valid(); more; more = FindNextFileW(find.Get(), &staged)) {
    ++stagedFiles;
    EXPECT_EQ(CountLogRecords(LogPath(), kLogKindStagedReplacement, Root() + staged.cFileName, false), 1)
        << staged.cFileName;
  }
  EXPECT_EQ(stagedFiles, 2);
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  EXPECT_EQ(pending.find(std::wstring(temp) + L"QSS"), std::wstring::npos) << pending;
}

// Presses Stop once the copy has begun to show a file's progress, as a person watching the bars would.
class StopAtFirstProgress : public ProgressDisplay {
 public:
  bool Attach(HWND) override { return true; }
  void ShowFile(const wchar_t*, const wchar_t*) override {}
  void ShowTotalPercent(int) override {}
  void ShowFilePercent(int) override { g_setup.copyCancelRequested = 1; }
  void ShowStatus(HWND, const wchar_t*) override {}
};

// Counts what the copy dialog is told.
class CountingDisplay : public ProgressDisplay {
 public:
  bool Attach(HWND) override { return true; }
  void ShowFile(const wchar_t*, const wchar_t*) override { ++updates; }
  void ShowTotalPercent(int) override { ++updates; }
  void ShowFilePercent(int) override { ++updates; }
  void ShowStatus(HWND, const wchar_t*) override {}
  int updates = 0;
};

// Each update of the dialog is a message to its thread and a repaint: thousands of files copied in a few seconds
// tell it only a few times a second what they are at (at most every 250 ms: the file's name, or both bars).
TEST_F(EngineTest, TheCopyDialogFollowsAFewTimesASecond) {
  const std::wstring source = Root() + L"small.bin";
  ASSERT_TRUE(WriteTextFile(source, std::string(40000, 's')));
  CountingDisplay counter;
  ProgressDisplay* shown = Engine().progressDisplay;
  Engine().progressDisplay = &counter;
  AttachCopyDialog(GetDesktopWindow());
  CopyPhase().distributionSize = 1ull << 40;
  const DWORD start = GetTickCount();
  int copies = 0;
  for (; GetTickCount() - start < 1500; ++copies) {
    const std::wstring destination = Root() + L"copy" + std::to_wstring(copies) + L".bin";
    ASSERT_TRUE(CopyDistributionFile(source.c_str(), destination.c_str(), false, false));
  }
  const DWORD elapsed = GetTickCount() - start;
  AttachCopyDialog(nullptr);
  Engine().progressDisplay = shown;
  CopyPhase().showsBars = false;
  ASSERT_GT(copies, 20);
  // Each moment the dialog follows tells it at most two things (the two bars).
  EXPECT_LE(counter.updates, 2 * static_cast<int>(1 + elapsed / 250)) << copies << " files in " << elapsed << " ms";
  EXPECT_GT(counter.updates, 0);
}

// A copy that stops half-way through a file, confirmed or failing: an existing file keeps every byte it had, a new
// one is not left cut short, and no temporary file stays beside either.
struct StoppedCopyCase {
  const char* name;
  bool readFails;    // the source cannot be read; otherwise Stop is confirmed after the first block
  bool destinationExists;
};
void PrintTo(const StoppedCopyCase& c, std::ostream* os) { *os << c.name; }

class StoppedCopyCases : public EngineTest, public testing::WithParamInterface<StoppedCopyCase> {};

TEST_P(StoppedCopyCases, LeaveTheOldFileWholeAndNoTemporaryFile) {
  const StoppedCopyCase& c = GetParam();
  app_->silent = false;
  // The build links this name to a file whose every read fails.
  const std::wstring source = c.readFails ? BuiltDistribution() + L"..\\read-fails.bin" : Root() + L"large.bin";
  const std::wstring destination = Root() + L"installed.bin";
  const std::string old(100000, 'o');
  if (!c.readFails) ASSERT_TRUE(WriteTextFile(source, std::string(200000, 'n')));
  if (c.destinationExists) ASSERT_TRUE(WriteTextFile(destination, old));
  StopAtFirstProgress stopper;
  ProgressDisplay* shown = Engine().progressDisplay;
  if (!c.readFails) {
    Engine().progressDisplay = &stopper;
    AttachCopyDialog(nullptr);
    robot_.AnswerWith(L"Termination", IDYES);
  }
  WatchMessages();
  const bool goOn = CopyDistributionFile(source.c_str(), destination.c_str(), false, false);
  StopWatching();
  Engine().progressDisplay = shown;
  CopyPhase().showsBars = false;
  EXPECT_FALSE(goOn);
  ASSERT_EQ(robot_.Shown().size(), 1u) << Transcript();
  if (c.readFails) {
    EXPECT_EQ(robot_.Shown()[0].title, L"Error in copying files");
    EXPECT_EQ(robot_.Shown()[0].text.rfind(L"Setup cannot copy file '" + source + L"'.\n", 0), 0u)
        << robot_.Shown()[0].text;
  } else {
    EXPECT_EQ(robot_.Shown()[0].title, L"Termination");
    EXPECT_GT(CopyPhase().bytesDoneFile, 0u) << "stopped before the file's copy began";
  }
  if (c.destinationExists) {
    EXPECT_EQ(ReadTextFile(destination), old);
  } else {
    EXPECT_FALSE(FileExists(destination));
  }
  EXPECT_FALSE(FileExists(destination + L".qsnew"));
  EXPECT_EQ(g_setup.rebootRequired, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Stops, StoppedCopyCases,
    testing::Values(StoppedCopyCase{"StopOverExisting", false, true}, StoppedCopyCase{"StopOfNew", false, false},
                    StoppedCopyCase{"ReadErrorOverExisting", true, true},
                    StoppedCopyCase{"ReadErrorOfNew", true, false}),
    [](const testing::TestParamInfo<StoppedCopyCase>& info) { return info.param.name; });

// A file in use that cannot even be staged for the restart (here its path is too long for a staged replacement's
// record) is a copy that fails: its error, no promise of a copy at the restart, the file as it was, nothing left.
TEST_F(EngineTest, ReplacementThatCannotBeStagedIsACopyThatFails) {
  app_->silent = false;
  std::wstring folder = Root() + L"deep\\";
  while (folder.size() < MAX_PATH) folder += L"a-folder-with-a-long-name\\";
  for (size_t at = Root().size(); (at = folder.find(L'\\', at + 1)) != std::wstring::npos;) {
    CreateDirectoryW((L"\\\\?\\" + folder.substr(0, at)).c_str(), nullptr);
  }
  const std::wstring source = Root() + L"new.dll";
  const std::wstring destination = folder + L"busy.dll";
  ASSERT_TRUE(WriteTextFile(source, kNewContent));
  ASSERT_TRUE(WriteTextFile(L"\\\\?\\" + destination, "old"));
  UniqueHandle holder(CreateFileW((L"\\\\?\\" + destination).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(holder.Valid());
  WatchMessages();
  EXPECT_FALSE(CopyDistributionFile(source.c_str(), destination.c_str(), false, false));
  StopWatching();
  holder.Reset();
  ASSERT_EQ(robot_.Shown().size(), 1u) << Transcript();
  EXPECT_EQ(robot_.Shown()[0].title, L"Error in copying files");
  EXPECT_EQ(robot_.Shown()[0].text.rfind(L"Setup cannot copy file '" + destination + L"'.\n", 0), 0u)
      << robot_.Shown()[0].text;
  EXPECT_EQ(g_setup.rebootRequired, 0);
  EXPECT_EQ(ReadTextFile(L"\\\\?\\" + destination), "old");
  WIN32_FIND_DATAW entry;
  UniqueFindHandle left(FindFirstFileW((L"\\\\?\\" + folder + L"*.*").c_str(), &entry));
  int files = 0;
  for (bool more = left.Valid(); more; more = FindNextFileW(left.Get(), &entry)) {
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
  }
  EXPECT_EQ(files, 1) << "a temporary or staged file is left beside the file";
}

TEST_F(EngineTest, MissingSourceFileIsStringElevenAndNoCopy) {
  app_->silent = false;
  const std::wstring source = Source() + L"Program Files\gone.dll";
  const std::wstring destination = Install() + L"gone.dll";
  MakeFolders(Install());
  WatchMessages();
  EXPECT_FALSE(CopyDistributionFile(source.c_str(), destination.c_str(), false, false));
  StopWatching();
  ASSERT_EQ(robot_.Shown().size(), 1u) << Transcript();
  const ShownWindow& box = robot_.Shown()[0];
  EXPECT_EQ(box.title + L"|" + box.text + L"|" + box.icon + L"|" + box.buttons,
            L"Source file does not exist|" + source + L"|stop|OK");
  EXPECT_EQ(Attributes(destination), INVALID_FILE_ATTRIBUTES);
}

// A file copied only when missing (a cipher driver): recorded as the installation's (kind 2) whenever the setup
// makes it, an existing one is left as it is and not recorded, and one that cannot be copied (nor staged for the
// restart: its folder is not there) fails without asking for a restart that would copy nothing.
TEST_F(EngineTest, CopyIfMissingCopiesRecordsOrAsksForARestart) {
  const std::wstring source = Root() + L"module.sys";
  ASSERT_TRUE(WriteTextFile(source, "module"));
  const struct {
    const char* label;
    std::wstring destination;
    const char* existing;  // nullptr: not there
    bool result;
    const char* after;  // the destination's content afterwards; nullptr: none
    int records;
    LONG restart;
  } cases[] = {
      {"missing", Root() + L"missing.sys", nullptr, true, "module", 1, 0},
      {"present", Root() + L"present.sys", "installed", true, "installed", 0, 0},
      {"cannot be copied", Root() + L"no such folder\\module.sys", nullptr, false, nullptr, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    g_setup.rebootRequired = 0;
    if (c.existing) ASSERT_TRUE(WriteTextFile(c.destination, c.existing));
    EXPECT_EQ(CopyIfMissing(c.destination.c_str(), source.c_str(), false), c.result);
    if (c.after)
      EXPECT_EQ(ReadTextFile(c.destination), c.after);
    else
      EXPECT_EQ(Attributes(c.destination), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(CountLogRecords(LogPath(), kLogKindFileCopiedMissing, c.destination, false), c.records);
    EXPECT_EQ(g_setup.rebootRequired, c.restart);
  }
}

// Stop pressed during the copy: Yes ends it; No lets it go on to the end and is not asked again at every block.
TEST_F(EngineTest, TheTerminationQuestionStopsTheCopyOnYesOnly) {
  const std::wstring source = Root() + L"source.bin";
  ASSERT_TRUE(WriteTextFile(source, kNewContent));  // three blocks
  size_t asked = 0;
  for (const int answer : {IDYES, IDNO}) {
    const std::wstring destination = Root() + (answer == IDYES ? L"yes.bin" : L"no.bin");
    g_setup.copyCancelRequested = 1;
    // Drops the Yes of the first round, so that the second round is answered with No.
    robot_.ForgetAnswers();
    robot_.AnswerWith(L"Termination", answer);
    WatchMessages();
    EXPECT_EQ(CopyDistributionFile(source.c_str(), destination.c_str(), false, false), answer == IDNO) << answer;
    StopWatching();
    // robot_ keeps the windows of both rounds, so the count must go to 1 and then to 2. Asking
    // again at each block would add more in the No round.
    ASSERT_EQ(robot_.Shown().size(), ++asked) << Transcript();
    EXPECT_EQ(robot_.Shown().back().text,
              L"Process of copying files will be stopped.\nDo You really want to terminate installation?");
    EXPECT_EQ(robot_.Shown().back().icon, L"question");
    // No puts the request back to 0, which is why the remaining blocks do not ask; Yes leaves it
    // at 1.
    EXPECT_EQ(static_cast<LONG>(g_setup.copyCancelRequested), answer == IDYES ? 1 : 0) << answer;
    if (answer == IDNO) EXPECT_EQ(ReadTextFile(destination), kNewContent);
  }
}

// A small tree: two files at the top, a subfolder with one file and a nested one.
void MakeTree(const std::wstring& folder) {
  // Makes Sub on the way to Deeper, so three.txt finds its folder too.
  MakeFolders(folder + L"Sub\\Deeper\\");
  MakeFolders(folder + L"Skip\\");
  WriteTextFile(folder + L"one.txt", "1");
  WriteTextFile(folder + L"two.txt", "22");
  WriteTextFile(folder + L"Sub\\three.txt", "333");
  WriteTextFile(folder + L"Sub\\Deeper\\four.txt", "4444");
  WriteTextFile(folder + L"Skip\\five.txt", "55555");
}

TEST_F(EngineTest, CopyTreeCopiesRecursivelyAndTheFilterSkipsWholeFolders) {
  MakeTree(Source() + L"Tree\\");
  MakeFolders(Install());
  // Returning false leaves a destination out. The ending "\Skip" has 5 characters, and the length
  // is tested first so that a shorter path is not read from before its start.
  SetCopyFilter([](const wchar_t* destination, const wchar_t*) {
    const size_t length = wcslen(destination);
    return !(length >= 5 && wcscmp(destination + length - 5, L"\\Skip") == 0);
  });
  EXPECT_TRUE(CopyTree((Source() + L"Tree\\").c_str(), Install().c_str(), false, false, L"*", MessageRule::NotWhenQuiet));
  EXPECT_EQ(ReadTextFile(Install() + L"Sub\\Deeper\\four.txt"), "4444");
  EXPECT_EQ(ReadTextFile(Install() + L"two.txt"), "22");
  // The folder itself must be missing; an empty Skip would mean that the filter was asked too
  // late.
  EXPECT_EQ(Attributes(Install() + L"Skip"), INVALID_FILE_ATTRIBUTES);
  // The size takes in every file of the tree, 1 + 2 + 3 + 4 + 5 = 15 bytes, including the 5 in
  // Skip that the filter kept from being copied.
  EXPECT_EQ(GetDistributionSize((Source() + L"Tree\\").c_str()), 15u);
}

TEST_F(EngineTest, CopyTreeReportsAMissingSourceFolderUnlessQuiet) {
  const std::wstring missing = Source() + L"Program files XP\\";
  WatchMessages();
  EXPECT_FALSE(CopyTree(missing.c_str(), Install().c_str(), false, false, L"*", MessageRule::NotWhenQuiet));
  EXPECT_FALSE(CopyTree(missing.c_str(), Install().c_str(), false, false, L"*", MessageRule::Always));
  StopWatching();
  // Both calls fail but one window appears: the rule decides whether the user is told, not the
  // result.
  ASSERT_EQ(robot_.Shown().size(), 1u) << Transcript();
  EXPECT_EQ(robot_.Shown()[0].title, L"Copy Files -> Invalid source folder");
  EXPECT_EQ(robot_.Shown()[0].text, missing);
}

TEST_F(EngineTest, FolderCreationFailureOffersRetryThatWalksTheFolderAgain) {
  MakeTree(Source() + L"Tree\\");
  MakeFolders(Install());
  // A file where the folder "Sub" must go makes its creation fail until the robot removes it.
  ASSERT_TRUE(WriteTextFile(Install() + L"Sub", "in the way"));
  const std::wstring blocker = Install() + L"Sub";
  robot_.AnswerWith(L"Error in creation directory", IDRETRY);
  // Removes the obstacle while the message is up, so that Retry finds the name free. The lambda
  // holds blocker by reference, so the string has to outlive the walk.
  robot_.onShown = [&](const ShownWindow&) { DeleteFileW(blocker.c_str()); };
  WatchMessages();
  EXPECT_TRUE(CopyTree((Source() + L"Tree\\").c_str(), Install().c_str(), false, false, L"*", MessageRule::Always));
  StopWatching();
  ASSERT_EQ(robot_.Shown().size(), 1u) << Transcript();
  EXPECT_EQ(robot_.Shown()[0].text, Install() + L"Sub\\");
  EXPECT_EQ(robot_.Shown()[0].buttons, L"Retry,Cancel");
  // The deepest file proves that the walk went on into the folder after the retry and did not just
  // pass over it.
  EXPECT_EQ(ReadTextFile(Install() + L"Sub\\Deeper\\four.txt"), "4444");
}

// A folder that cannot be made, at the top of the walk or below it: Cancel fails the walk; a walk that asks nothing
// in a quiet run (the translations' copy) asks nothing at any depth.
TEST_F(EngineTest, FolderCreationFailureCancelledFailsTheWalkAndAQuietWalkAsksNothing) {
  MakeTree(Source() + L"Tree\\");
  robot_.AnswerWith(L"Error in creation directory", IDCANCEL);
  const struct {
    const wchar_t* blocked;
    MessageRule rule;
    size_t asked;
  } cases[] = {
      {L"Sub", MessageRule::Always, 1},
      {L"Sub\\Deeper", MessageRule::Always, 1},
      {L"Sub", MessageRule::NotWhenQuiet, 0},
      {L"Sub\\Deeper", MessageRule::NotWhenQuiet, 0},
  };
  int index = 0;
  for (const auto& c : cases) {
    // Each case gets a folder of its own, walk1 to walk4, so the blocking file of one case cannot
    // affect the next.
    const std::wstring destination = Root() + L"walk" + std::to_wstring(++index) + L"\\";
    // With no backslash at the end the last part is not made, which leaves its name free for the
    // blocking file.
    MakeFolders(destination + c.blocked);  // its parents
    // A file where the folder must go makes its creation fail.
    ASSERT_TRUE(WriteTextFile(destination + c.blocked, "in the way"));
    const size_t before = robot_.Shown().size();
    WatchMessages();
    EXPECT_FALSE(CopyTree((Source() + L"Tree\\").c_str(), destination.c_str(), false, false, L"*", c.rule)) << index;
    StopWatching();
    EXPECT_EQ(robot_.Shown().size() - before, c.asked) << index << Transcript();
  }
}

TEST_F(EngineTest, EmptyDistributionFailsBeforeAnyCopy) {
  WatchMessages();
  EXPECT_FALSE(CopyAllFiles(nullptr, WipeUtilityCopySteps()));
  StopWatching();
  ASSERT_EQ(robot_.Shown().size(), 1u) << Transcript();
  EXPECT_EQ(robot_.Shown()[0].title, L"Error in copying files");
  EXPECT_EQ(robot_.Shown()[0].text, L"Error:: Get distributive total space");
  EXPECT_EQ(Attributes(Install()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace

namespace {

ManifestEntry EntryOf(const std::string& bytes) {
  ManifestEntry entry{};
  entry.size = bytes.size();
  Sha256 hash;
  hash.Update(bytes.data(), bytes.size());
  hash.Final(entry.digest);
  return entry;
}

}  // namespace

// The copy checks the bytes it reads against the manifest's entry: a source changed after the distribution's check
// is never put in place, and an existing destination counts as the same file only when its own bytes are the named
// ones.
TEST_F(EngineTest, TheCheckedCopyPutsInPlaceOnlyTheNamedBytes) {
  // Large enough to be hashed on the check's own thread, in segments that do not divide it evenly.
  const std::string named(3 * 1024 * 1024 + 7, 'n'), changed = named.substr(0, named.size() - 1) + "x";
  struct Case {
    const char* label;
    std::string source;
    const char* destination;  // nullptr: none; else its bytes, with the source's time
    bool failed;
    bool identical;
    const char* left;  // the destination's bytes afterwards; nullptr: none
  } cases[] = {
      {"the named bytes", named, nullptr, false, false, "named"},
      {"one byte changed", changed, nullptr, true, false, nullptr},
      {"one byte short", named.substr(1), nullptr, true, false, nullptr},
      {"the destination already the named file", named, "named", false, true, "named"},
      // The destination equals the changed source in size, time and bytes, but not the named file.
      {"the destination equal to a changed source", changed, "changed", true, false, "changed"},
  };
  const ManifestEntry entry = EntryOf(named);
  const std::wstring source = Root() + L"source.bin", destination = Root() + L"destination.bin";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    DeleteFileW(destination.c_str());
    ASSERT_TRUE(WriteTextFile(source, c.source));
    SetWriteTime(source, 0);
    if (c.destination) {
      ASSERT_TRUE(WriteTextFile(destination, std::string(c.destination) == "named" ? named : changed));
      SetWriteTime(destination, 0);
    }
    const size_t shownBefore = robot_.Shown().size();
    WatchMessages();
    SourceCheck check(entry);
    DataCopyOutcome outcome;
    ASSERT_TRUE(WriteFileCopy(source.c_str(), destination.c_str(), &outcome, false, nullptr, &check));
    StopWatching();
    EXPECT_EQ(outcome.failed, c.failed);
    EXPECT_EQ(outcome.identical, c.identical);
    EXPECT_EQ(robot_.Shown().size() - shownBefore, c.failed ? 1u : 0u) << Transcript();
    if (c.failed && robot_.Shown().size() > shownBefore)
      EXPECT_NE(robot_.Shown().back().text.find(L"differs from the installation package's manifest"), std::wstring::npos);
    if (!c.left) {
      EXPECT_EQ(Attributes(destination), INVALID_FILE_ATTRIBUTES) << "a copy that failed its check was left";
    } else {
      EXPECT_EQ(ReadTextFile(destination), std::string(c.left) == "named" ? named : changed);
    }
  }
}

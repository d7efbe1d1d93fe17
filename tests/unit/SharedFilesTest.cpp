#include <string>

#include "EngineFixture.h"
#include "engine/FileVersion.h"
#include "engine/Folders.h"
#include "platform/SharedCount.h"
#include "engine/SharedFiles.h"
#include "log/UninstallLog.h"

namespace {

// Answers the version-conflict question with a fixed answer and counts how often it was asked.
int g_conflictAnswer = 0;
// Set to zero in SetUp, so a test can compare it with an absolute number.
int g_conflictQuestions = 0;
int AnswerConflict(HWND) {
  ++g_conflictQuestions;
  return g_conflictAnswer;
}

class SharedFileTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    g_conflictQuestions = 0;
    SetVersionConflictAsker(AnswerConflict);
    distribution_ = Source() + L"shared.dll";
    existing_ = Root() + L"installed\\shared.dll";
    // Makes the folders above the file but not the file, which has to stay absent for the
    // missing-file test.
    MakeFolders(existing_);
    ASSERT_TRUE(WriteTextFile(distribution_, "distribution copy"));
    // The time is in minutes on a scale the tests share: PlaceExisting(30) sets 30, half an hour
    // before this 60.
    SetWriteTime(distribution_, 60);
  }
  void TearDown() override {
    // Clears the count, so that a later test using the same path starts without one.
    SetSharedCount(existing_.c_str(), 0);
    EngineTest::TearDown();
  }
  // An existing file with the same date as the distribution's, or one `minutes` older.
  void PlaceExisting(int minutesOlder) {
    // 21 bytes against the distribution's 17, so the sizes differ even when the dates are equal.
    ASSERT_TRUE(WriteTextFile(existing_, "existing copy, longer"));
    SetWriteTime(existing_, 60 - minutesOlder);
  }
  // True means that the distribution's file is to be copied. Callers that do not care about
  // termination may leave the argument out.
  bool Check(bool* terminate = nullptr) {
    bool ignored = false;
    return CheckSharedFile(distribution_.c_str(), existing_.c_str(), terminate ? terminate : &ignored, false);
  }
  std::wstring distribution_;
  std::wstring existing_;
};

TEST_F(SharedFileTest, MissingFileIsCopiedAndCountedOnceWhateverWasStored) {
  // A count left behind by a file that no longer exists is worthless: the 5 is dropped and
  // counting starts at 1.
  SetSharedCount(existing_.c_str(), 5);
  EXPECT_TRUE(Check());
  EXPECT_EQ(GetSharedCount(existing_.c_str()), 1u);
  EXPECT_TRUE(LogFindRecord(kLogKindSharedFile, existing_.c_str(), nullptr, false));
  // The same log again: the count is not raised a second time.
  EXPECT_TRUE(Check());
  EXPECT_EQ(GetSharedCount(existing_.c_str()), 1u);
  EXPECT_EQ(g_conflictQuestions, 0);
}

TEST_F(SharedFileTest, PresentFileWithoutCountCountsTheEarlierOwnerToo) {
  app_->silent = false;
  PlaceExisting(0);
  EXPECT_FALSE(Check()) << "equal versions and dates skip the file";
  // One for the unknown program that put the file there and one for this installation. The second
  // check finds its record in the log and leaves the count at 2.
  EXPECT_EQ(GetSharedCount(existing_.c_str()), 2u);
  EXPECT_EQ(g_conflictQuestions, 0) << "sizes differ but that alone asks nothing";
  EXPECT_FALSE(Check());
  EXPECT_EQ(GetSharedCount(existing_.c_str()), 2u);
}

TEST_F(SharedFileTest, SilentModeOverwritesWithoutAsking) {
  // The older date would raise the question in an ordinary run, so its absence is due to silent
  // mode.
  PlaceExisting(30);
  app_->silent = true;
  EXPECT_TRUE(Check());
  EXPECT_EQ(g_conflictQuestions, 0);
}

TEST_F(SharedFileTest, SixtyFourBitSideIsCountedUnderItsOwnKind) {
  bool terminate = false;
  EXPECT_TRUE(CheckSharedFile(distribution_.c_str(), existing_.c_str(), &terminate, true));
  // The 64-bit flag is part of the kind that is searched for, so the record is not found under the
  // plain kind.
  EXPECT_TRUE(LogFindRecord(kLogKindSharedFile | kLogKind64BitSide, existing_.c_str(), nullptr, false));
  EXPECT_FALSE(LogFindRecord(kLogKindSharedFile, existing_.c_str(), nullptr, false));
}

// Answers of the conflict question and what they decide, for this file and for the next one.
struct ConflictCase {
  const char* name;
  int answer;
  bool copies;
  bool terminates;
  // Zero when the first answer settles the rest of the run, one when the next conflict is asked
  // about again.
  int questionsForNextFile;
  bool nextCopies;
};
// Found by GoogleTest through the argument's type, so a failure prints the case's name and not its
// raw bytes.
void PrintTo(const ConflictCase& c, std::ostream* os) { *os << c.name; }

class ConflictAnswers : public SharedFileTest, public testing::WithParamInterface<ConflictCase> {};

TEST_P(ConflictAnswers, DecideThisFileAndTheRestOfTheRun) {
  const ConflictCase& c = GetParam();
  app_->silent = false;
  PlaceExisting(30);
  g_conflictAnswer = c.answer;
  bool terminate = false;
  EXPECT_EQ(Check(&terminate), c.copies);
  EXPECT_EQ(terminate, c.terminates);
  EXPECT_EQ(g_conflictQuestions, 1);
  EXPECT_EQ(GetSharedCount(existing_.c_str()), 2u) << "counted whatever the answer";
  EXPECT_EQ(CurrentComparison().existing.path, existing_);
  EXPECT_EQ(CurrentComparison().distribution.size, std::wstring(L"17 B"));

  // A second shared file that differs too.
  const std::wstring other = Root() + L"installed\\other.dll";
  ASSERT_TRUE(WriteTextFile(other, "other"));
  SetWriteTime(other, 0);
  g_conflictAnswer = ConflictAnswer(kChoiceOverwrite);
  bool ignored = false;
  EXPECT_EQ(CheckSharedFile(distribution_.c_str(), other.c_str(), &ignored, false), c.nextCopies);
  EXPECT_EQ(g_conflictQuestions, 1 + c.questionsForNextFile);
  SetSharedCount(other.c_str(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ConflictAnswers,
    testing::Values(ConflictCase{"Overwrite", ConflictAnswer(kChoiceOverwrite), true, false, 1, true},
                    ConflictCase{"OverwriteAll", ConflictAnswer(kChoiceOverwriteAll), true, false, 0, true},
                    ConflictCase{"Skip", ConflictAnswer(kChoiceSkip), false, false, 1, true},
                    ConflictCase{"SkipAll", ConflictAnswer(kChoiceSkipAll), false, false, 0, false},
                    ConflictCase{"TerminateConfirmed", kConflictTerminate, false, true, 1, true}),
    [](const testing::TestParamInfo<ConflictCase>& info) { return info.param.name; });

TEST_F(SharedFileTest, ReadOnlyExistingFileLosesTheBitBeforeItIsOverwritten) {
  PlaceExisting(30);
  SetFileAttributesW(existing_.c_str(), FILE_ATTRIBUTE_READONLY);
  app_->silent = true;
  EXPECT_TRUE(Check());
  // Nothing is copied in this test, so it is the check itself that cleared the attribute.
  EXPECT_EQ(Attributes(existing_) & FILE_ATTRIBUTE_READONLY, 0u);
}

// A file whose read-only bit cannot be cleared: a kernel setting seen through drive Z: (the Unix root), which no
// one may change the mode of. Silent runs are told too, and the file is left as it is.
TEST_F(SharedFileTest, ReadOnlyBitThatCannotBeClearedIsStringTenAndTheFileIsKept) {
  SetSharedCount(existing_.c_str(), 0);
  existing_ = L"Z:\\proc\\sys\\kernel\\ostype";
  const DWORD attributes = Attributes(existing_);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY))
    GTEST_SKIP() << "no read-only kernel setting on this machine";
  app_->silent = true;
  WatchMessages();
  EXPECT_FALSE(Check());
  StopWatching();
  ASSERT_EQ(robot_.Shown().size(), 1u) << Transcript();
  const ShownWindow& box = robot_.Shown()[0];
  EXPECT_EQ(box.title + L"|" + box.text + L"|" + box.icon + L"|" + box.buttons,
            L"Warning!|Setup can not clear 'read-only' attribute of file\n'" + existing_ +
                L"'.\nThis file will not be overwritten.|exclamation|OK");
  EXPECT_NE(Attributes(existing_) & FILE_ATTRIBUTE_READONLY, 0u);
}

// The distribution's copy gone by the time the question compares the two: string 69 names it, and the question
// shows "Undefined" for its date and size.
TEST_F(SharedFileTest, FileMissingFromTheComparisonIsStringSixtyNineAndUndefined) {
  app_->silent = false;
  PlaceExisting(30);
  ASSERT_TRUE(DeleteFileW(distribution_.c_str()));
  g_conflictAnswer = ConflictAnswer(kChoiceSkip);
  WatchMessages();
  EXPECT_FALSE(Check());
  StopWatching();
  ASSERT_EQ(robot_.Shown().size(), 1u) << Transcript();
  const ShownWindow& box = robot_.Shown()[0];
  EXPECT_EQ(box.title + L"|" + box.text + L"|" + box.icon + L"|" + box.buttons,
            L"Error in copying files|File '" + distribution_ + L"'\ndoes not exist or access is denied.|information|OK");
  EXPECT_EQ(g_conflictQuestions, 1);
  EXPECT_EQ(std::wstring(CurrentComparison().distribution.date), L"Undefined");
  EXPECT_EQ(std::wstring(CurrentComparison().distribution.size), L"Undefined");
  EXPECT_NE(std::wstring(CurrentComparison().existing.date), L"Undefined");
  EXPECT_EQ(ReadTextFile(existing_), "existing copy, longer");
}

// Shared by two tests: expected is the sign of a comparison in one and a choice in the other.
struct VersionCase {
  const wchar_t* a;
  const wchar_t* b;
  int expected;
};

// Parts compare as numbers, so 1.2 comes before 1.10. Missing parts count as 0, a fourth part and
// trailing text are ignored, and "abc" reads as 0.
TEST(CompareVersionStrings, ReadsThreeDecimalNumbers) {
  const VersionCase cases[] = {
      {L"1.2", L"1.10", -1},         {L"1.10", L"1.2", 1},       {L"8.0.1", L"8.0.1", 0},
      {L"8.0.1.5", L"8.0.1.9", 0},   {L"8", L"8.0.0", 0},        {L"", L"0.0.0", 0},
      {L"2.0 beta", L"2.0", 0},      {L"7.9.9", L"8.0", -1},     {L"abc", L"1", -1},
  };
  for (const VersionCase& c : cases) {
    EXPECT_EQ(CompareVersionStrings(c.a, c.b), c.expected) << std::string(c.a, c.a + wcslen(c.a)) << " vs "
                                                          << std::string(c.b, c.b + wcslen(c.b));
  }
}

TEST(RecommendedConflictChoice, SkipsOnlyAnOlderDistributionFile) {
  const VersionCase cases[] = {
      // distribution, existing, recommended choice
      {L"1.2", L"1.10", kChoiceSkip},
      {L"1.10", L"1.2", kChoiceOverwrite},
      {L"8.0.1.1", L"8.0.1.2", kChoiceOverwrite},
      {L"8.0 x", L"8.0 y", kChoiceOverwrite},
  };
  for (const VersionCase& c : cases) {
    lstrcpyW(CurrentComparison().distribution.version, c.a);
    lstrcpyW(CurrentComparison().existing.version, c.b);
    EXPECT_EQ(RecommendedConflictChoice(), c.expected);
  }
}

// 1536 divides to 1 with 512 left over, and 512 * 10 / 1024 gives the digit 5. An exact size shows
// no decimal. TB is the largest unit, so 3 << 50 stays 3072 TB.
TEST(FormatSizeText, DividesWhileOverOneKilobyteWithOneRoundedDecimal) {
  const struct {
    ULONGLONG size;
    const wchar_t* text;
  } cases[] = {
      {0, L"0 B"},
      {1023, L"1023 B"},
      {1024, L"1 KB"},
      {1536, L"1.5 KB"},
      {2047, L"2.0 KB"},  // .999 rounds to 10: carried into the integer
      {1048576, L"1 MB"},
      {1048577, L"1.0 MB"},  // a remainder in an earlier division still shows the digit
      {5ULL * 1024 * 1024 * 1024 + 512ULL * 1024 * 1024, L"5.5 GB"},
      {3ULL << 50, L"3072 TB"},
  };
  for (const auto& c : cases) {
    wchar_t text[80];
    FormatSizeText(c.size, text, 80);
    EXPECT_EQ(std::wstring(text), c.text) << c.size;
  }
}

TEST_F(EngineTest, CreatedFoldersAndTheirParentsAreRecordedOnce) {
  const std::wstring deep = Root() + L"Tarvel\\Deep\\Er";
  EXPECT_TRUE(LFCreateDirectory(deep.c_str(), kLogKindFolderCreated));
  EXPECT_TRUE(LFCreateDirectory(deep.c_str(), kLogKindFolderCreated));
  for (const std::wstring& folder : {Root() + L"Tarvel", Root() + L"Tarvel\\Deep", deep}) {
    EXPECT_TRUE(LogFindRecord(kLogKindFolderCreated, folder.c_str(), nullptr, false)) << folder.size();
  }
  // Records hold folder names without a closing backslash, so Root()'s is cut off before the
  // search.
  EXPECT_FALSE(LogFindRecord(kLogKindFolderCreated, Root().substr(0, Root().size() - 1).c_str(), nullptr, false))
      << "a folder that existed is not the installation's";
  const std::string bytes = ReadTextFile(LogPath());
  const std::wstring log(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
  // The first and the last match are the same only if there is no second one. The loop above has
  // already shown that the record exists.
  EXPECT_EQ(log.find(L"Deep\\Er\r\n"), log.rfind(L"Deep\\Er\r\n")) << "recorded twice";
}

TEST_F(EngineTest, FolderThatCannotBeCreatedIsRecordedWithItsError) {
  const std::wstring file = Root() + L"plainfile";
  ASSERT_TRUE(WriteTextFile(file, "x"));
  const std::wstring below = file + L"\\sub";
  EXPECT_FALSE(LFCreateDirectory(below.c_str(), kLogKindParentFolder));
  wchar_t text[kLogTextChars + 1] = {};
  DWORD error = 0;
  ASSERT_TRUE(LogReadRecord(kLogKindFolderFailed, text, kLogTextChars + 1, &error, false, false));
  // The parent is a file: its creation fails first, and ends the attempt.
  EXPECT_EQ(std::wstring(text).rfind(L"LFCreateDirectory( " + file + L" ), errNum ", 0), 0u);
  // Creating a folder where a file has the same name gives this error, so it alone does not mean
  // that the folder is there.
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ALREADY_EXISTS));
}

}  // namespace

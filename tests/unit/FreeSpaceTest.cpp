// The free-space check before the copy: what each file of the plan adds to its drive, and a short drive refused
// before anything is written.
#include <windows.h>

#include <string>

#include "EngineFixture.h"
#include "engine/CopyFilter.h"
#include "engine/DriveSpace.h"
#include "engine/Folders.h"
#include "engine/SpaceNeeded.h"
#include "ui/DestinationCheck.h"
#include "ui/FreeSpaceCheck.h"
#include "ui/Wizard.h"
#include "resources/resource.h"

namespace {

ULONGLONG g_freeBytes = 0;

// Answers alike for whatever drive is asked about; the 4096-byte cluster is the unit behind the
// sums expected below.
bool FakeDrive(const wchar_t*, DriveSpace* space) {
  space->freeBytes = g_freeBytes;
  space->clusterBytes = 4096;
  return true;
}

class FreeSpaceTest : public EngineTest {
 protected:
  void SetUp() override {
    // The base SetUp turns silent on, so it has to run before the line that turns it off. One
    // tebibyte free keeps a test from running short unless it lowers the figure.
    EngineTest::SetUp();
    app_->silent = false;
    g_freeBytes = 1ull << 40;
    SetDriveSpaceQuery(FakeDrive);
  }
  void TearDown() override {
    SetDriveSpaceQuery(nullptr);
    EngineTest::TearDown();
  }
  void Write(const std::wstring& path, size_t bytes) {
    MakeFolders(path);
    // A failed ASSERT returns from this helper only; the calling test is marked as failed but
    // carries on.
    ASSERT_TRUE(WriteTextFile(path, std::string(bytes, 'x')));
  }
  // Makes a new estimate on each call, so files and filters changed in between take effect. A
  // drive without an entry in the estimate counts as 0.
  ULONGLONG NeededOn(const std::wstring& path) {
    SpaceEstimate estimate;
    EXPECT_TRUE(EstimateSpaceNeeded(Install().c_str(), &estimate));
    wchar_t root[MAX_PATH];
    EXPECT_TRUE(DriveRoot(path.c_str(), root));
    for (int i = 0; i < estimate.count; ++i)
      if (lstrcmpiW(estimate.drives[i].root, root) == 0) return estimate.drives[i].neededBytes;
    return 0;
  }
};

}  // namespace

// A drive letter comes back in upper case, and a network root needs both server and share and
// gains a closing backslash. Device prefixes also start with two backslashes but must be refused,
// as must relative and empty paths.
TEST(DriveRoot, Table) {
  const struct {
    const wchar_t* path;
    const wchar_t* root;  // nullptr: refused
  } cases[] = {
      {L"C:\\Program Files\\Tarvel\\", L"C:\\"},
      {L"q:\\Quellsafe", L"Q:\\"},
      {L"\\\\server\\share\\Tarvel\\Quellsafe\\", L"\\\\server\\share\\"},
      {L"\\\\server\\share", L"\\\\server\\share\\"},
      {L"\\\\server\\", nullptr},
      {L"\\\\?\\C:\\x", nullptr},
      {L"\\\\.\\pipe\\x", nullptr},
      {L"Quellsafe", nullptr},
      {L"", nullptr},
  };
  for (const auto& c : cases) {
    wchar_t root[MAX_PATH] = L"unchanged";
    EXPECT_EQ(DriveRoot(c.path, root), c.root != nullptr) << c.path;
    if (c.root) EXPECT_STREQ(root, c.root) << c.path;
  }
}

TEST_F(FreeSpaceTest, EachFileCountsWhatItWillAddInWholeClusters) {
  const std::wstring programs = Source() + L"Program files\\";
  // New: 10,000 bytes take three clusters.
  Write(programs + L"new.dll", 10000);
  // The same size and time as the installed one: skipped, nothing.
  Write(programs + L"same.dll", 5000);
  Write(Install() + L"same.dll", 5000);
  // The copies are written one after the other, so their times are set equal by hand; size and
  // time must both match for the file to be skipped.
  SetWriteTime(programs + L"same.dll", 1);
  SetWriteTime(Install() + L"same.dll", 1);
  // Larger than the installed one: the difference.
  Write(programs + L"grown.dll", 9000);
  Write(Install() + L"grown.dll", 4000);
  // In a subfolder, in use: the old one stays until the restart, so twice.
  Write(programs + L"Sub\\busy.exe", 5000);
  Write(Install() + L"Sub\\busy.exe", 100);
  // Sharing for reading only keeps others from writing or deleting the file, which is what makes
  // it busy. The handle must stay open until the estimate is done.
  HANDLE busy = CreateFileW((Install() + L"Sub\\busy.exe").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(busy, INVALID_HANDLE_VALUE);
  // Smaller than the installed one: nothing more.
  Write(programs + L"shrunk.txt", 10);
  Write(Install() + L"shrunk.txt", 9000);
  const ULONGLONG needed = NeededOn(Install());
  CloseHandle(busy);
  // In order: new.dll 12288, same.dll 0, grown.dll 12288 less the 4096 its old copy occupies,
  // busy.exe 8192 twice, and shrunk.txt nothing, 36864 in all.
  EXPECT_EQ(needed, 3 * 4096ull + 0 + (12288 - 4096) + 2 * 8192);
}

TEST_F(FreeSpaceTest, FilesTheChosenUtilitiesLeaveOutCountNothing) {
  Write(Source() + L"Program files\\kept.dll", 4096);
  const ULONGLONG before = NeededOn(Install());
  // Returning true keeps a file; here a destination containing "QSArchive" is left out.
  SetCopyFilter([](const wchar_t* destination, const wchar_t*) {
    return std::wstring(destination).find(L"QSArchive") == std::wstring::npos;
  });
  Write(Source() + L"Program files\\QSArchive\\QSArchive.exe", 100000);
  const ULONGLONG filtered = NeededOn(Install());
  SetCopyFilter(nullptr);
  EXPECT_EQ(filtered, before);
  // With the filter gone the same tree counts in full: 100,000 bytes need 24.4 clusters, rounded
  // up to 25.
  EXPECT_EQ(NeededOn(Install()), before + 25 * 4096ull);
}

TEST_F(FreeSpaceTest, AShortDriveIsReportedWithItsFiguresAndNothingIsMade) {
  Write(Source() + L"Program files\\big.dat", 3 * 1024 * 1024);
  g_freeBytes = 1536 * 1024;
  for (const bool silent : {false, true}) {
    SCOPED_TRACE(silent ? "silent" : "wizard");
    app_->silent = silent;
    lstrcpyW(app_->destinationFolder, Install().c_str());
    const size_t shownBefore = robot_.Shown().size();
    WatchMessages();
    EXPECT_FALSE(CheckDestination(Install().c_str()));
    StopWatching();
    EXPECT_FALSE(FolderExists(Install().c_str()));
    // A silent run's refusal waits for nobody: it goes to the diagnostic log only.
    if (silent) {
      EXPECT_EQ(robot_.Shown().size(), shownBefore) << Transcript();
      continue;
    }
    ASSERT_EQ(robot_.Shown().size(), shownBefore + 1) << Transcript();
    const ShownWindow& box = robot_.Shown().back();
    EXPECT_EQ(box.title, L"Not enough disk space");
    wchar_t root[MAX_PATH];
    ASSERT_TRUE(DriveRoot(Install().c_str(), root));
    EXPECT_NE(box.text.find(L"Drive " + std::wstring(root) + L": 3.0 MB needed, 1.5 MB free"), std::wstring::npos)
        << box.text;
    EXPECT_FALSE(FolderExists(Install().c_str()));
  }
  // With room, the same check passes and the folder is made.
  g_freeBytes = 4 * 1024 * 1024;
  app_->silent = true;
  EXPECT_TRUE(CheckDestination(nullptr));
  EXPECT_TRUE(FolderExists(Install().c_str()));
}

// An upgrade skips the destination page: its Start button checks, and a short drive keeps the page open.
TEST_F(FreeSpaceTest, AnUpgradeIsCheckedWhenItsReadyPageStarts) {
  Write(Source() + L"Program files\\big.dat", 3 * 1024 * 1024);
  app_->upgrade = true;
  lstrcpyW(app_->destinationFolder, Install().c_str());
  for (const bool room : {false, true}) {
    SCOPED_TRACE(room ? "room" : "short");
    g_freeBytes = room ? 4 * 1024 * 1024 : 1536 * 1024;
    // Each round gets its own robot because the scripts differ and the boxes are counted per
    // round.
    Robot robot;
    robot.AnswerWith(L"Not enough disk space", IDOK);
    robot.Then(Step::Dialog(IDC_READY_TEXT).Press(IDC_NEXT));
    // After the refusal the page is still open, so a further step has to leave it with Back;
    // otherwise RunReadyPage would not return. That step also explains the different result
    // expected below.
    if (!room) robot.Then(Step::Again(IDC_READY_TEXT).Press(IDC_BACK));
    robot.StartInProcess();
    EXPECT_EQ(RunReadyPage(), room ? kPageNext : kWizardBackFromFirstPage);
    robot.Stop();
    int boxes = 0;
    for (const ShownWindow& window : robot.Shown()) boxes += window.title == L"Not enough disk space";
    EXPECT_EQ(boxes, room ? 0 : 1);
  }
}

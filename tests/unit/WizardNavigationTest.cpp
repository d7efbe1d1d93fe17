// The wizard's page order, driven in this process by the robot: upgrades, a missing agreement, Back on the
// first page and a page result the wizard does not know.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Robot.h"
#include "TestSupport.h"
#include "app/SetupApp.h"
#include "resources/resource.h"
#include "ui/Wizard.h"
#include "ui/WizardPages.h"

namespace {

// Each test queues the robot's answers with Then, starts the robot, and only then calls RunWizard,
// which returns once those answers have ended the wizard. Stop comes before PagesSeen, so the list
// of shown windows is read when the robot has finished with it.
class WizardNavigationTest : public testing::Test {
 protected:
  void SetUp() override {
    app_ = std::make_unique<CSetupApp>((folder_.Path() + L"setup.exe").c_str());
    // The setup state is global and outlives a test, so it is reset first; the app pointer and
    // instance set below would be lost if the reset came after them.
    g_setup = SetupState{};
    g_setup.app = app_.get();
    g_setup.languageInstance = GetModuleHandleW(nullptr);
    lstrcpyW(app_->setupTitle, L"Quellsafe Setup");
    lstrcpyW(app_->productName, L"Quellsafe");
    lstrcpyW(app_->destinationFolder, (folder_.Path() + L"Quellsafe\\").c_str());
    CreateDirectoryW(app_->destinationFolder, nullptr);
    lstrcpyW(app_->programsFolder, folder_.Path().c_str());
    // The agreement page reads the license from the current folder.
    GetCurrentDirectoryW(MAX_PATH, previousFolder_);
    // The 8 counts bytes: six for "Terms." and two for the line end, without the terminating zero.
    WriteWholeFile(folder_.Path() + L"License.txt", "Terms.\r\n", 8);
    SetCurrentDirectoryW(folder_.Path().c_str());
  }
  void TearDown() override {
    robot_.Stop();
    // Windows does not remove a folder that is a process's current one, so the scratch folder is
    // left before the fixture's members are destroyed.
    SetCurrentDirectoryW(previousFolder_);
    // The app object dies with the fixture right after this; the global pointer must not outlive
    // it.
    g_setup.app = nullptr;
  }
  // The markers of the dialogs the robot saw, in order ("129" for the first-installation Welcome page).
  std::wstring PagesSeen() const {
    std::wstring pages;
    for (const ShownWindow& shown : robot_.Shown()) {
      if (shown.kind != L"DIALOG") {
        pages += L" [" + shown.title + L"]";
        continue;
      }
      const std::wstring& state = shown.text;
      // The first match wins and these are plain substring searches, so the order matters: "201="
      // is also found inside "1201=", but a state that holds "1200=" as well has already been
      // named 129.
      const wchar_t* name = state.find(L"1002=") != std::wstring::npos   ? L"103"
                            : state.find(L"1200=") != std::wstring::npos ? L"129"
                            : state.find(L"1003[") != std::wstring::npos ? L"104"
                            : state.find(L"201=") != std::wstring::npos  ? L"101"
                            : state.find(L"401=") != std::wstring::npos  ? L"105"
                            : state.find(L"1026=") != std::wstring::npos ? L"134"
                                                                         : L"?";
      pages += std::wstring(pages.empty() ? L"" : L" ") + name;
    }
    return pages;
  }

  // Members are destroyed in reverse order, so the folder outlasts the robot and the app object.
  ScratchFolder folder_;
  wchar_t previousFolder_[MAX_PATH] = {};
  std::unique_ptr<CSetupApp> app_;
  Robot robot_;
};

int g_hookResult = 0;
int HookReturning() { return g_hookResult; }

}  // namespace

TEST_F(WizardNavigationTest, UpgradeShowsWelcomeAgreementAndUtilitiesOnly) {
  app_->upgrade = true;
  robot_.Then(Step::Dialog(IDC_WELCOME_PICTURE).Press(IDC_NEXT));
  robot_.Then(Step::Dialog(IDC_ACCEPT).Click(IDC_ACCEPT).Press(IDC_NEXT));
  robot_.Then(Step::Dialog(IDC_UTILITY_LIST).Press(IDC_NEXT));
  robot_.StartInProcess();
  EXPECT_EQ(RunWizard(), kPageNext);
  robot_.Stop();
  EXPECT_EQ(PagesSeen(), L"103 104 134");
  EXPECT_TRUE(app_->agreementAccepted);
}

// The title carries the distribution's version text once the agreement is loaded; what it holds is shown, never
// taken as a format.
TEST_F(WizardNavigationTest, TheAgreementTitleShowsTheVersionTextAsItIs) {
  lstrcpyW(app_->titleSuffix, L" - v 8.0 %s%d%s");
  robot_.Then(Step::Dialog(IDC_WELCOME_PICTURE).Press(IDC_NEXT));
  // Next does nothing before the agreement is accepted: the page stays, its text loaded meanwhile.
  robot_.Then(Step::Dialog(IDC_ACCEPT).Wait(500).Press(IDC_NEXT));
  robot_.Then(Step::Again(IDC_ACCEPT).Press(IDC_CANCEL));
  robot_.Then(Step::MessageBox(L"Quellsafe Setup", L"abort").Press(IDYES));
  robot_.StartInProcess();
  EXPECT_EQ(RunWizard(), 4);
  robot_.Stop();
  ASSERT_EQ(PagesSeen(), L"129 104 104 [Quellsafe Setup]");
  EXPECT_EQ(robot_.Shown()[2].title, L"Quellsafe Setup - v 8.0 %s%d%s");
}

TEST_F(WizardNavigationTest, MissingAgreementIsSkippedInTheDirectionOfTravel) {
  // With this id the agreement page cannot be shown. Next from Welcome must land on the
  // destination page, and Back from there on Welcome; a skip that went forward both times would
  // show 101 again instead of the second 129.
  app_->agreementPageId = 4321;
  robot_.Then(Step::Dialog(IDC_WELCOME_PICTURE).Press(IDC_NEXT));
  robot_.Then(Step::Dialog(IDC_DESTINATION).Press(IDC_BACK));
  robot_.Then(Step::Dialog(IDC_WELCOME_PICTURE).Press(IDC_NEXT));
  robot_.Then(Step::Dialog(IDC_DESTINATION).Press(IDC_CANCEL));
  robot_.Then(Step::MessageBox(L"Quellsafe Setup", L"abort").Press(IDYES));
  robot_.StartInProcess();
  EXPECT_EQ(RunWizard(), 4);
  robot_.Stop();
  EXPECT_EQ(PagesSeen(), L"129 101 129 101 [Quellsafe Setup]");
}

TEST_F(WizardNavigationTest, BackOnTheFirstPageStartsTheWizardAgainOnIt) {
  robot_.Then(Step::Dialog(IDC_WELCOME_PICTURE).Press(IDC_BACK));
  robot_.Then(Step::Dialog(IDC_WELCOME_PICTURE).Press(IDC_CANCEL));
  robot_.Then(Step::MessageBox(L"Quellsafe Setup", L"abort").Press(IDYES));
  robot_.StartInProcess();
  EXPECT_EQ(RunWizard(), kWizardBackFromFirstPage);
  // Back ends the first call, so the caller has to run the wizard again; the robot's remaining
  // steps carry over to this second call.
  EXPECT_EQ(RunWizard(), 4);
  robot_.Stop();
  EXPECT_EQ(PagesSeen(), L"129 129 [Quellsafe Setup]");
}

TEST_F(WizardNavigationTest, UnknownPageResultEndsTheWizardWithAnError) {
  app_->upgrade = true;
  // Acceptance is set beforehand, so the robot can press Next on the agreement page without
  // clicking the accept box.
  app_->agreementAccepted = true;
  app_->utilitiesPageHook = HookReturning;
  g_hookResult = 77;
  robot_.Then(Step::Dialog(IDC_WELCOME_PICTURE).Press(IDC_NEXT));
  robot_.Then(Step::Dialog(IDC_ACCEPT).Press(IDC_NEXT));
  robot_.StartInProcess();
  EXPECT_EQ(RunWizard(), 0);
  robot_.Stop();
  // Calling back() on an empty list is undefined, so the test stops here if nothing was shown.
  ASSERT_FALSE(robot_.Shown().empty());
  const ShownWindow& error = robot_.Shown().back();
  EXPECT_EQ(error.title, L"Setup Error");
  EXPECT_EQ(error.text, L"Undefined dilogue value");
  EXPECT_EQ(error.icon, L"stop");
}

// Without License.txt in the current folder or beside the setup, the page says so and stays, with an empty list
// and Next disabled, until the box is checked.
TEST_F(WizardNavigationTest, AgreementWithoutLicenseFileSaysSoAndStays) {
  ASSERT_TRUE(DeleteFileW((folder_.Path() + L"License.txt").c_str()));
  const std::wstring elsewhere = folder_.Path() + L"elsewhere";
  ASSERT_TRUE(CreateDirectoryW(elsewhere.c_str(), nullptr));
  SetCurrentDirectoryW(elsewhere.c_str());
  robot_.Then(Step::MessageBox(L"Error in opening file").Press(IDOK));
  robot_.Then(Step::Again(IDC_ACCEPT).Click(IDC_ACCEPT).Press(IDC_NEXT));
  robot_.StartInProcess();
  EXPECT_EQ(RunAgreementPage(*app_), kPageNext);
  robot_.Stop();
  // The box may come before the robot first records the page: the page's last record is the one after it.
  std::vector<std::wstring> boxes;
  for (const ShownWindow& shown : robot_.Shown())
    if (shown.kind == L"MSGBOX") boxes.push_back(shown.title + L"|" + shown.text + L"|" + shown.icon + L"|" + shown.buttons);
  EXPECT_EQ(boxes, std::vector<std::wstring>{L"Error in opening file|License.txt|stop|OK"});
  ASSERT_EQ(robot_.Shown().back().kind, L"DIALOG");
  const std::wstring& after = robot_.Shown().back().text;
  EXPECT_NE(after.find(L"1011{}@-1"), std::wstring::npos) << after;
  EXPECT_NE(after.find(L";1!="), std::wstring::npos) << after;
  EXPECT_NE(after.find(L"1003[ ]"), std::wstring::npos) << after;
  EXPECT_TRUE(robot_.Failures().empty());
}

// qsgallery OUTPUT_FOLDER [LANGUAGE]: shows every page, progress dialog and prompt of the setup once, in this
// process, while the robot saves a picture of each and checks its layout (nothing clipped, nothing overlapping,
// every control drawn in the picture).
// Prints one line per problem and ends with 1 when there is any. QS_DIST_DIR names the distribution; LANGUAGE,
// the folder of one of its translations ("Hebrew"), shows everything in that language (mirrored when it reads
// right to left).
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "Robot.h"
#include "TestSupport.h"
#include "app/SetupApp.h"
#include "app/StartUp.h"
#include "components/UtilityCatalogue.h"
#include "engine/SharedFiles.h"
#include "localization/Localization.h"
#include "localization/Translation.h"
#include "resources/resource.h"
#include "platform/ComCtl32Dll.h"
#include "ui/ConflictDialog.h"
#include "ui/MessageBox.h"
#include "ui/ProgressDialogs.h"
#include "ui/ResourceStrings.h"
#include "ui/Wizard.h"
#include "ui/WizardPages.h"

namespace {

// Set each time the robot has recorded a window (its picture taken): a progress dialog ends only then, whatever
// time its controls take to paint.
HANDLE g_recorded = CreateEventW(nullptr, FALSE, FALSE, nullptr);
constexpr DWORD kRecordWaitMs = 120000;

// The copy dialogs as the copy worker shows them halfway through a file.
void CopyingWorker(HWND dialog) {
  SetDlgItemTextW(dialog, IDC_COPY_SOURCE, L"Z:\\media\\quellsafe\\Program Files\\Quellsafe.exe");
  SetDlgItemTextW(dialog, IDC_COPY_DESTINATION, L"C:\\Program Files\\Tarvel\\Quellsafe\\Quellsafe.exe");
  SendDlgItemMessageW(dialog, IDC_FILE_BAR, PBM_SETPOS, 60, 0);
  SendDlgItemMessageW(dialog, IDC_TOTAL_BAR, PBM_SETPOS, 35, 0);
  WaitForSingleObject(g_recorded, kRecordWaitMs);
  SendWorkerResult(dialog, true);
}

void StatusWorker(HWND dialog) {
  WaitForSingleObject(g_recorded, kRecordWaitMs);
  SendWorkerResult(dialog, true);
}

void FillComparison() {
  FileDescription& existing = CurrentComparison().existing;
  GetSystemDirectoryW(existing.path, MAX_PATH);
  lstrcatW(existing.path, L"\\shell32.dll");
  lstrcpyW(existing.version, L"8.0.2.14");
  lstrcpyW(existing.date, L"12.03.2026 10:15");
  lstrcpyW(existing.size, L"245 KB");
  FileDescription& distribution = CurrentComparison().distribution;
  GetWindowsDirectoryW(distribution.path, MAX_PATH);
  lstrcatW(distribution.path, L"\\notepad.exe");
  lstrcpyW(distribution.version, L"8.0.1.9");
  lstrcpyW(distribution.date, L"02.11.2025 16:40");
  lstrcpyW(distribution.size, L"238 KB");
}

void ShowMessages(const CSetupApp& app) {
  const HINSTANCE strings = g_setup.languageInstance;
  SetupMessageBox(nullptr, LoadResourceString(strings, IDS_ABORT_QUESTION, 0), app.setupTitle, kAbortQuestionFlags);
  SetupMessageBox(nullptr, FormatResourceString(IDS_FOLDER_DOES_NOT_EXIST, L"C:\\Tools\\Quellsafe"),
                  LoadResourceString(strings, IDS_QUESTION, 1), kOkCancelQuestionFlags);
  SetupMessageBox(nullptr, LoadResourceString(strings, IDS_TERMINATION_QUESTION, 0),
                  LoadResourceString(strings, IDS_TERMINATION, 1), kQuestionBoxFlags);
  SetupMessageBox(nullptr, LoadResourceString(strings, IDS_LAUNCH_QUESTION, 0), app.setupTitle,
                  kFinishQuestionFlags);
}

std::wstring ProgramsFolderWithGroups(const std::wstring& scratch) {
  const std::wstring programs = scratch + L"Programs\\";
  CreateDirectoryW(programs.c_str(), nullptr);
  for (const wchar_t* group : {L"Accessories", L"Administrative Tools", L"Games", L"Tarvel Utilities"})
    CreateDirectoryW((programs + group).c_str(), nullptr);
  return programs;
}

// The utilities page opens on its first item, the product: the other descriptions are shown there in turn.
void ShowEachUtilityDescription() {
  EmbeddedUtility& product = UtilityTable()[0];
  const UINT productDescription = product.descriptionDialogId;
  for (int row = 1; row < kUtilityCount; ++row) {
    product.descriptionDialogId = UtilityTable()[row].descriptionDialogId;
    RunUtilitiesPage();
  }
  product.descriptionDialogId = productDescription;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: qsgallery OUTPUT_FOLDER [LANGUAGE]\n");
    return 2;
  }
  wchar_t dist[MAX_PATH] = {};
  if (!GetEnvironmentVariableW(L"QS_DIST_DIR", dist, MAX_PATH)) {
    std::fprintf(stderr, "qsgallery: QS_DIST_DIR is not set\n");
    return 2;
  }
  const std::wstring setupPath = std::wstring(dist) + L"\\setup.exe";
  CSetupApp app(setupPath.c_str());
  g_setup = SetupState{};
  g_setup.app = &app;
  g_setup.languageInstance = GetModuleHandleW(nullptr);
  PrepareApplication(app);
  InitTranslationSupport(app);
  if (argc > 2) {
    const LanguageList& languages = RunLocalization().languages;
    const std::wstring folder = std::wstring(argv[2]) + L"\\";
    int index = 0;
    for (int i = 0; i < languages.Count() && index == 0; ++i)
      if (folder == languages.At(i).relativeFolder) index = i + 1;
    if (index == 0) {
      std::fprintf(stderr, "qsgallery: the distribution has no language %ls\n", argv[2]);
      return 2;
    }
    app.languageIndex = index;
    ActivateSelectedLanguage(app);
  }
  SetCurrentDirectoryW(dist);  // the agreement is read from the distribution
  ScratchFolder scratch;
  lstrcpyW(app.programsFolder, ProgramsFolderWithGroups(scratch.Path()).c_str());
  InitCommonControlsFor(ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES);

  Robot robot;
  robot.CaptureTo(argv[1]);
  robot.CheckLayouts();
  // The utilities page paints its description page after the page itself.
  robot.SetSettleTime(700);
  robot.PressOnDialog(IDC_READY_TEXT, IDC_BACK);   // the ready pages: Back ends them without a question
  robot.PressOnDialog(IDC_EXISTING_TEXT, IDOK);     // the version-conflict question
  robot.PressOnDialog(IDC_NEXT, IDC_CANCEL);        // every other page; the progress dialogs end by themselves
  robot.onShown = [](const ShownWindow&) { SetEvent(g_recorded); };
  robot.StartInProcess();

  RunWelcomePage(app);
  RunAgreementPage(app);
  RunDestinationPage(app);
  RunProgramFolderPage(app);
  RunUtilitiesPage();
  RunReadyPage();
  // Each progress dialog waits for its own picture, not for one of an earlier window.
  ResetEvent(g_recorded);
  RunCopyDialog(IDD_COPY_FULL, CopyingWorker);
  ResetEvent(g_recorded);
  RunCopyDialog(IDD_COPY_COMPACT, CopyingWorker);
  ResetEvent(g_recorded);
  RunStatusDialog(StatusWorker);
  FillComparison();
  AskVersionConflict(nullptr);
  app.upgrade = true;
  RunWelcomePage(app);
  RunReadyPage();
  ShowMessages(app);
  ShowEachUtilityDescription();
  Sleep(500);
  robot.Stop();

  // Each picture is named after what it shows, in the order shown above.
  static const wchar_t* const kNames[] = {
      L"welcome", L"agreement", L"destination", L"program-folder", L"utilities", L"ready", L"copy",
      L"copy-compact", L"status", L"version-conflict", L"welcome-upgrade", L"ready-upgrade", L"abort-question",
      L"folder-question", L"termination-question", L"launch-question", L"utilities-swap", L"utilities-wipe",
      L"utilities-archive", L"utilities-volume"};
  const std::wstring folder = std::wstring(argv[1]) + L"\\";
  for (size_t i = 0; i < robot.Shown().size() && i < ARRAYSIZE(kNames); ++i) {
    wchar_t name[64];
    swprintf(name, 64, L"%02u-%ls.png", static_cast<unsigned>(i + 1), kNames[i]);
    MoveFileExW((folder + robot.Shown()[i].screenshot).c_str(), (folder + name).c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  int problems = 0;
  for (const ShownWindow& shown : robot.Shown()) {
    for (const std::wstring& problem : shown.layoutProblems) {
      std::printf("layout: %ls: %ls\n", shown.screenshot.c_str(), problem.c_str());
      ++problems;
    }
  }
  std::printf("%d windows shown, %d layout problems\n", static_cast<int>(robot.Shown().size()), problems);
  return problems ? 1 : 0;
}

#include "RunLoop.h"

#include "../components/PreviousInstallation.h"
#include "../components/UtilityFiles.h"
#include "../components/UtilitySelection.h"
#include "../engine/CopyFilter.h"
#include "../foundation/DiagnosticLog.h"
#include "../resources/resource.h"
#include "../ui/ConflictDialog.h"
#include "../ui/InstallPlaceCheck.h"
#include "../ui/MessageBox.h"
#include "../ui/ResourceStrings.h"
#include "../ui/Wizard.h"
#include "../ui/WizardPages.h"
#include "Installation.h"
#include "Rollback.h"
#include "RunSummary.h"
#include "SetupApp.h"

int RunLoop() {
  CSetupApp& app = App();
  ReportCheck(L"earlier installation", !app.installedByOtherSetup && !app.earlierLogDamaged,
              app.installedByOtherSetup ? RunStop::OtherSetup : RunStop::EarlierLog,
              app.installedByOtherSetup ? L"installed by another setup program"
              : app.earlierLogDamaged   ? L"its uninstall log is damaged"
              : app.upgrade             ? L"an upgrade of the earlier installation"
                                        : L"none: a first installation");
  if (app.installedByOtherSetup) {
    SetupMessageBox(g_setup.wizardOwner,
                    FormatResourceString(IDS_OTHER_SETUP_INSTALLED, app.setupTitle, app.productName, app.productName,
                                         app.setupTitle),
                    app.setupTitle, kErrorBoxFlags);
    return 0;
  }
  if (app.earlierLogDamaged) {
    // Continued, the log would hold lines the uninstaller refuses: the installation could never be removed.
    SetupMessageBox(g_setup.wizardOwner,
                    FormatResourceString(IDS_EARLIER_LOG_DAMAGED, app.productName, app.damagedLog),
                    app.setupTitle, kErrorBoxFlags);
    return 0;
  }
  ShowPreviousInstallationNotice(app);
  // An upgrade skips the destination page: the earlier folder is judged here.
  if (app.upgrade && !AcceptInstallPlace(app.destinationFolder, IDS_UPGRADE_FOLDER_NOT_PROTECTED)) return 0;
  // The wizard's hooks: the utilities page, the copy filter of the chosen utilities, and the version-conflict
  // question of the copy.
  app.utilitiesPageHook = RunUtilitiesPage;
  SetCopyFilter(IsSharedFileNeeded);
  InstallVersionConflictDialog();
  if (app.silent) ApplySilentUtilityDefaults();
  for (;;) {
    const int wizard = RunWizard();
    if (wizard == kWizardBackFromFirstPage) continue;
    // Silent, the wizard is the destination check alone: its failure is the destination's, unless the check named a
    // closer reason.
    if (wizard == 0 && app.silent) NoteRunStop(RunStop::Destination);
    if (wizard == 4) NoteRunStop(RunStop::Cancelled);
    if (wizard != kPageNext) return wizard;  // 0 failed, 4 cancelled
    // A run that only checks stops here: next comes the first change.
    if (app.checkOnly) {
      Diag::Line(L"Check only (-C): every check passed; the installation would begin now");
      return 1;
    }
    // An upgrade always ends with a restart request.
    if (app.upgrade) g_setup.rebootRequired = 1;
    const int ready = app.silent ? kPageNext : RunReadyPage();
    if (ready == kPageCancel) {
      NoteRunStop(RunStop::Cancelled);
      return 4;
    }
    if (ready == kWizardBackFromFirstPage) continue;
    if (ready == kPageNext) break;
  }
  const int result = RunInstallation();
  if (result == 4) NoteRunStop(RunStop::Cancelled);
  if (result != 1) NoteRunStop(RunStop::Installation);
  if (result != 1) RunRollback();
  return result;
}

#include "RunLoop.h"

#include "../components/PreviousInstallation.h"
#include "../components/UtilityFiles.h"
#include "../components/UtilitySelection.h"
#include "../engine/CopyFilter.h"
#include "../resources/resource.h"
#include "../ui/ConflictDialog.h"
#include "../ui/InstallPlaceCheck.h"
#include "../ui/MessageBox.h"
#include "../ui/ResourceStrings.h"
#include "../ui/Wizard.h"
#include "../ui/WizardPages.h"
#include "Installation.h"
#include "Rollback.h"
#include "SetupApp.h"

int RunLoop() {
  CSetupApp& app = App();
  if (app.installedByOtherSetup) {
    SetupMessageBox(g_setup.wizardOwner,
                    FormatResourceString(IDS_OTHER_SETUP_INSTALLED, app.setupTitle, app.productName, app.productName,
                                         app.setupTitle),
                    app.setupTitle, kErrorBoxFlags);
    return 0;
  }
  ShowPreviousInstallationNotice();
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
    if (wizard != kPageNext) return wizard;  // 0 failed, 4 cancelled
    // An upgrade always ends with a restart request.
    if (app.upgrade) g_setup.rebootRequired = 1;
    const int ready = app.silent ? kPageNext : RunReadyPage();
    if (ready == kPageCancel) return 4;
    if (ready == kWizardBackFromFirstPage) continue;
    if (ready == kPageNext) break;
  }
  const int result = RunInstallation();
  if (result != 1) RunRollback();
  return result;
}

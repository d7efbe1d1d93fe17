#pragma once
// The wizard's pages. Each shows its dialog and returns how it ended: 1 Next, 2 Cancel, 4 Back, 12 show the
// page again (language changed), 13 download a language, -1 not shown.
#include <windows.h>

struct WizardRun;

INT_PTR RunWelcomePage(WizardRun& run);
INT_PTR RunAgreementPage(WizardRun& run);
INT_PTR RunDestinationPage(WizardRun& run);
INT_PTR RunProgramFolderPage(WizardRun& run);
// The utilities page of the bound run, reached through the run's page hook.
int RunUtilitiesPage();

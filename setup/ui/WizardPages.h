#pragma once
// The wizard's pages. Each shows its dialog and returns how it ended: 1 Next, 2 Cancel, 4 Back, 12 show the
// page again (language changed), 13 download a language, -1 not shown.
#include <windows.h>

class CSetupApp;

INT_PTR RunWelcomePage(CSetupApp& app);
INT_PTR RunAgreementPage(CSetupApp& app);
INT_PTR RunDestinationPage(CSetupApp& app);
INT_PTR RunProgramFolderPage(CSetupApp& app);
// The utilities page, reached through the application's page hook.
int RunUtilitiesPage();

// The position in the download list of the language the Welcome page asked to download; -2 when none.
int PendingDownloadIndex();
void SetPendingDownloadIndex(int position);

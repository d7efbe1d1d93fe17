#include "LogSwitch.h"

#include "../foundation/DiagnosticLog.h"
#include "../foundation/FormatW.h"
#include "../ui/MessageBox.h"

void ApplyLogSwitch(const CSetupApp& app) {
  if (!app.diagnosticLogPath[0]) return;
  DWORD error = 0;
  if (Diag::MoveTo(app.diagnosticLogPath, &error)) return;
  Diag::Failure(L"writing the diagnostic log to", app.diagnosticLogPath, error);
  if (app.silent) return;  // an unattended run never waits for an answer; its log says it
  wchar_t reason[512];
  Diag::ErrorText(error, reason, 512);
  WString text;
  FormatW(text, L"The log cannot be written to %s:\n%s\nSetup goes on; its log is kept in %s.", app.diagnosticLogPath,
          reason, Diag::Active() ? Diag::CurrentPath() : L"no file");
  SetupMessageBox(g_setup.wizardOwner, text.c_str(), app.setupTitle, MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST);
}

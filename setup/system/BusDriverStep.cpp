#include "BusDriverStep.h"

#include "../app/SetupApp.h"
#include "../engine/UninstallLog.h"
#include "../foundation/FormatW.h"
#include "../management/ServerAccount.h"

namespace {

constexpr wchar_t kBusDriverInstaller[] = L"insqsbus.exe";
constexpr wchar_t kBusDriverInf[] = L"qsbus.inf";
constexpr int kCommandChars = 3 * kPathChars;

// " -R <server>" in server mode, else nothing.
const wchar_t* ServerSwitch(const CSetupApp& app, wchar_t (&text)[kPathChars + 4]) {
  text[0] = L'\0';
  if (app.serverMode) FormatToBufferF(text, kPathChars + 4, L" -R %s", app.serverComputer);
  return text;
}

}  // namespace

void InstallBusDriver() {
  const CSetupApp& app = App();
  wchar_t inf[kPathChars], shortInf[kPathChars], serverSwitch[kPathChars + 4];
  if (FormatToBufferF(inf, kPathChars, L"%s%s", app.sourceFolder, kBusDriverInf) >= kPathChars - 1) return;
  const DWORD shortLength = GetShortPathNameW(inf, shortInf, kPathChars);
  if (shortLength == 0 || shortLength >= kPathChars) lstrcpyW(shortInf, inf);
  ServerSwitch(app, serverSwitch);

  wchar_t command[kCommandChars];
  if (FormatToBufferF(command, kCommandChars, L"\"%s%s\" -i %s%s", app.destinationFolder, kBusDriverInstaller,
                      shortInf, serverSwitch) >= kCommandChars - 1)
    return;
  DWORD exitCode = 0;
  RunAsServerAccount(command, &exitCode);

  wchar_t removal[kCommandChars];
  if (FormatToBufferF(removal, kCommandChars, L"\"%s%s\" -u%s", app.destinationFolder, kBusDriverInstaller,
                      serverSwitch) < kLogTextChars)
    LogAddRecord(kLogKindBusDriverRemoval, removal, 0);
}

#include "RunReport.h"

#include "../foundation/DiagnosticLog.h"
#include "../foundation/TextLayer.h"
#include "../platform/Wow64.h"
#include "SetupApp.h"

namespace {

const wchar_t* YesNo(bool flag) { return flag ? L"yes" : L"no"; }

const wchar_t* GenerationName(const CSetupApp& app) {
  if (app.isWin9x) {
    // Tested first because isWinMe can be set from the kernel's file version while Windows reports
    // 4.10, which makes isWin98 true as well. Likewise isWin98SE implies isWin98 and has to come
    // before it.
    if (app.isWinMe) return L"Windows Me";
    if (app.isWin98SE) return L"Windows 98 SE";
    if (app.isWin98) return L"Windows 98";
    return app.isWin95Gold ? L"Windows 95 (first release)" : L"Windows 95";
  }
  // Runs from old to new, each test ruling out one generation: 5.0 stops at Windows 2000, while
  // 5.1 and 5.2 both reach the XP / Server 2003 line.
  if (app.osMajorVersion <= 4) return L"Windows NT 4";
  if (!app.isWinXPOrLater) return L"Windows 2000";
  if (!app.isVistaOrLater) return L"Windows XP / Server 2003";
  return L"Windows Vista or later";
}

}  // namespace

void ReportRunStart(const CSetupApp& app, const wchar_t* commandLine) {
  if (!Diag::Active()) return;
  wchar_t module[MAX_PATH] = {};
  Sys::GetModuleFileNameW(nullptr, module, MAX_PATH);
  Diag::Line(L"%s setup %s%s started: %s", app.productName, kProductVersion, app.titleSuffix, module);
  Diag::Line(L"Command line: %s", commandLine && *commandLine ? commandLine : L"(none)");
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  GetVersionExA(&info);
  // szCSDVersion is a narrow string, hence %S. On 9x the high word of the build number repeats the
  // version, so only the low 16 bits are printed: 0x040A08AE gives 2222.
  Diag::Line(L"Windows: %s, version %lu.%lu build %lu %S, platform %lu", GenerationName(app),
             static_cast<unsigned long>(info.dwMajorVersion), static_cast<unsigned long>(info.dwMinorVersion),
             static_cast<unsigned long>(info.dwBuildNumber & 0xFFFF), info.szCSDVersion,
             static_cast<unsigned long>(info.dwPlatformId));
  Diag::Line(L"Flags: NT %s, 9x %s, 2000 or later %s, XP or later %s, Vista or later %s, WOW64 %s, processor %lu",
             YesNo(app.isNT), YesNo(app.isWin9x), YesNo(app.isWin2000OrLater), YesNo(app.isWinXPOrLater),
             YesNo(app.isVistaOrLater), YesNo(IsWow64()), static_cast<unsigned long>(GetNativeProcessorType()));
  Diag::Line(L"Distribution: %s", app.sourceFolder);
}

void ReportRunChoices(const CSetupApp& app) {
  Diag::Line(L"Run: silent %s, upgrade %s, destination \"%s\", program group \"%s\", server %s%s%s, zero success %s",
             YesNo(app.silent), YesNo(app.upgrade), app.destinationFolder, app.programGroupName,
             YesNo(app.serverMode), app.serverMode ? L" " : L"", app.serverMode ? app.serverComputer : L"",
             YesNo(app.zeroSuccess));
}

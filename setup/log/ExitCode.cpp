#include "ExitCode.h"

#include "../foundation/DiagnosticLog.h"

int ShapeExitCode(int runLoopResult, long rebootRequired, bool zeroSuccess) {
  int code = runLoopResult;
  if ((code & 1) && rebootRequired > 0) code |= 2;
  if (zeroSuccess) {
    if (code == 0) return 1;
    if (code == 1) return 0;
  }
  return code;
}

const wchar_t* ExitCodeMeaning(int exitCode, bool zeroSuccess) {
  switch (exitCode) {
    case 0: return zeroSuccess ? L"success" : L"failure";
    case 1: return zeroSuccess ? L"failure" : L"success";
    case 2: return L"restart required; the management server restarts the computer";
    case 3: return L"success; restart required";
    case 4: return L"cancelled";
    default: return L"unknown";
  }
}

void ReportExitCode(const wchar_t* program, int exitCode, bool zeroSuccess) {
  Diag::Line(L"%s ends with exit code %d: %s", program, exitCode, ExitCodeMeaning(exitCode, zeroSuccess));
}

#include <gtest/gtest.h>
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <string>

#include "../batch/StreamedResults.h"
#include "TestPages.h"
#include "WindowCapture.h"

namespace {

// "--wizard REPORT": this process is the child that shows pages for a robot in the parent.
bool WizardReportAsked(std::wstring& report) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!arguments) return false;
  const bool asked = count == 3 && lstrcmpW(arguments[1], kWizardOption) == 0;
  if (asked) report = arguments[2];
  LocalFree(arguments);
  return asked;
}

}  // namespace

int main(int argc, char** argv) {
  std::wstring report;
  if (WizardReportAsked(report)) return RunWizardForAnotherProcess(report);
  // Before this process makes its first window, so that screenshots show the frames; children inherit it.
  WineUnmanagedWindows unmanaged;
  testing::InitGoogleTest(&argc, argv);
  StreamResultsIfAsked(*testing::UnitTest::GetInstance());
  return RUN_ALL_TESTS();
}

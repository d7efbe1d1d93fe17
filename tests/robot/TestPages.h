#pragma once
// Modal dialogs for the robot's own tests: shown on the test's thread while the robot drives them from its
// thread, each logging what reached it.
#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "DialogTemplate.h"

struct PageLog {
  // Set up by the test:
  int enableNextWith = 0;                     // a check box that enables button 1 while it is checked
  std::function<void(HWND)> afterShow;        // once the page's message loop runs (pages fill in late)
  std::function<bool(HWND, int)> mayEndWith;  // a push button was pressed; false keeps the page open
  UINT giveUpMs = 5000;                       // ends the page with -2 when nobody else does
  // Filled in by the page:
  std::vector<std::pair<int, int>> commands;  // WM_COMMAND (control id, notification code) in order
  std::wstring finalState;                    // DescribeDialogState just before it ended
  RECT windowRect{};                          // where it was on screen
  int Count(int id, int code) const;
};

// Shows the page modally (a push button or Esc ends it with the button's id) and returns how it ended.
INT_PTR RunPage(const DialogTemplate& page, PageLog& log);

// Control styles the pages use.
const DWORD kStatic = SS_LEFT, kEdit = WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
const DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP, kDefault = BS_DEFPUSHBUTTON | WS_TABSTOP;

// A small wizard, each page known by a control of its own: the destination (edit 201), the agreement
// (check box 1003, which enables Next) and the program folder (list 1011 and combo box 1028, filled in
// once the page shows by FillLists).
DialogTemplate DestinationPage();
DialogTemplate AgreementPage();
DialogTemplate FolderPage();
void FillLists(HWND page);

// robot_tests --wizard REPORT shows the three pages in a process of its own, for a robot in another process,
// and writes each page's result and final state to REPORT, one line each.
const wchar_t kWizardOption[] = L"--wizard";
int RunWizardForAnotherProcess(const std::wstring& reportPath);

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
  int enableNextWith = 0;                            // a check box that enables button 1 while it is checked
  std::function<void(HWND)> afterShow;               // once the page's message loop runs (pages fill in late)
  std::function<bool(HWND, int)> mayEndWith;         // a push button was pressed; false keeps the page open
  UINT giveUpMs = 5000;                              // ends the page with -2 when nobody else does
  // Filled in by the page:
  std::vector<std::pair<int, int>> commands;         // WM_COMMAND (control id, notification code) in order
  std::wstring finalState;                           // DescribeDialogState just before it ended
  RECT windowRect{};                                 // where it was on screen
  int Count(int id, int code) const;
};

// Shows the page modally (a push button or Esc ends it with the button's id) and returns how it ended.
INT_PTR RunPage(const DialogTemplate& page, PageLog& log);

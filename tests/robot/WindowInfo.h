#pragma once
// Reading windows of this or another process: texts, classes and controls by id.
#include <windows.h>

#include <string>

std::wstring WindowText(HWND window);
std::wstring ClassOf(HWND window);
// A control of the dialog with this id: a direct child first, else any descendant; visible ones preferred.
HWND FindControl(HWND dialog, int id);
// Message boxes are #32770 dialogs with the text static 0xFFFF and nothing but that, the icon and the
// standard buttons (IDOK .. IDCONTINUE, IDHELP). Pages also use 0xFFFF (-1) for their labels, so that
// control alone does not make a message box.
bool IsMessageBox(HWND window);
// Controls whose id names nothing (0, -1 in either template form).
bool IsAnonymousId(int id);

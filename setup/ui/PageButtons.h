#pragma once
// The Back, Next and Cancel buttons every page ends with.
#include <windows.h>

// Ends the page when `command` is one of its three buttons; true when it was.
bool EndOnPageButton(HWND page, WPARAM command);
// Gives the keyboard focus to the control (Next when it is 0 or disabled); a page's WM_INITDIALOG returns
// this, so that the dialog manager leaves the focus there.
INT_PTR FocusOnOpening(HWND page, int controlId = 0);

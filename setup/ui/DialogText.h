#pragma once
// Texts of dialog controls.
#include <windows.h>

constexpr int kDialogTextChars = 2048;

// Uses the control's own text (the template's, or its translation) as a printf-style format and shows the
// result in its place.
void FormatDialogItem(HWND dialog, int id, ...);
bool IsChecked(HWND dialog, int id);
// A control that shows a path or a name of the file system keeps left-to-right reading order inside a page
// mirrored for a right-to-left language: "C:\Program Files (x86)\..." would otherwise be shown with its
// separators and brackets reordered. Its place and alignment stay mirrored.
void KeepLeftToRightReading(HWND dialog, int id);

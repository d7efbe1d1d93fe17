#pragma once
// Checks a dialog's layout as it is on screen: controls outside the dialog, controls on top of each other,
// and labels whose text does not fit. Text is measured with the control's font, which is a handle of the
// dialog's process: use it in the process that shows the dialog, or pass fontFor with an equivalent font.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "WindowCapture.h"

// One readable line per problem, naming the controls by id, e.g.
//   control 1003 text "I &accept the Agreement." needs 140x13 px, has 120x13
//   controls 201 and 31 overlap by 5x14 px
//   control 31 reaches outside the dialog: 250,160 to 340,174 in 0,0 to 331,219
// Overlaps of a group box with the controls it contains, and of etched lines with anything, are not problems.
std::vector<std::wstring> CheckDialogLayout(HWND dialog, std::function<HFONT(HWND)> fontFor = {});

// Controls that are on the dialog and visible but show nothing in the picture: their whole area is one colour.
// Pictures, blank labels and inner dialogs are left out (nothing of theirs must show).
//   control 31 (Button "B&rowse...") is not drawn
std::vector<std::wstring> FindUndrawnControls(HWND dialog, const Screenshot& shot);

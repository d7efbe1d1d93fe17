/*
 * Handles the buttons and the opening focus that wizard pages share; a page ends with the id of
 * the button clicked.
 */
#include "PageButtons.h"

#include "../resources/resource.h"

bool EndOnPageButton(HWND page, WPARAM command) {
  if (HIWORD(command) != BN_CLICKED) return false;
  switch (LOWORD(command)) {
    case IDC_NEXT:
    case IDC_CANCEL:
    case IDC_BACK:
      EndDialog(page, LOWORD(command));
      return true;
    default:
      return false;
  }
}

INT_PTR FocusOnOpening(HWND page, int controlId) {
  HWND control = controlId ? GetDlgItem(page, controlId) : nullptr;
  if (!control || !IsWindowEnabled(control) || !IsWindowVisible(control)) control = GetDlgItem(page, IDC_NEXT);
  // WM_NEXTDLGCTL moves the default-button border along with the focus, which SetFocus alone would
  // not.
  if (control && IsWindowEnabled(control)) SendMessageW(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
  return FALSE;
}

#include "UtilityDescriptions.h"

#include "../components/UtilityCatalogue.h"
#include "../localization/Translation.h"
#include "../resources/resource.h"
#include "PageRunner.h"

namespace {

// The archive's menu picture shows an English menu: in a page mirrored for a right-to-left language it keeps its
// mirrored place but is drawn as it is, not reversed.
void KeepPictureUnmirrored(HWND description) {
  HWND picture = GetDlgItem(description, IDC_DESCRIPTION_PICTURE);
  if (!picture) return;
  const LONG style = GetWindowLongW(picture, GWL_EXSTYLE);
  if (style & WS_EX_LAYOUTRTL) SetWindowLongW(picture, GWL_EXSTYLE, style & ~WS_EX_LAYOUTRTL);
}

INT_PTR CALLBACK DescriptionProc(HWND description, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  TranslateDialog(description);
  KeepPictureUnmirrored(description);
  return FALSE;  // the keyboard focus stays on the utilities page
}

}  // namespace

void UtilityDescriptions::Create(HWND page, int row, int x, int y) {
  EmbeddedUtility& utility = UtilityTable()[row];
  if (!utility.descriptionDialogId || utility.descriptionWindow) return;
  HWND description = CreateDialogParamW(LanguageModule(), MAKEINTRESOURCEW(utility.descriptionDialogId), page,
                                        DescriptionProc, 0);
  if (!description) return;
  SetWindowPos(description, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(description, SW_HIDE);
  utility.descriptionWindow = description;
}

void UtilityDescriptions::Show(int row) {
  if (row < 0 || row >= kUtilityCount) return;
  HWND next = UtilityTable()[row].descriptionWindow;
  if (shown_ && shown_ != next) ShowWindow(shown_, SW_HIDE);
  if (next) ShowWindow(next, SW_SHOW);
  shown_ = next;
}

void UtilityDescriptions::DestroyAll() {
  for (int i = 0; i < kUtilityCount; ++i) {
    EmbeddedUtility& utility = UtilityTable()[i];
    if (utility.descriptionWindow) DestroyWindow(utility.descriptionWindow);
    utility.descriptionWindow = nullptr;
  }
  shown_ = nullptr;
}

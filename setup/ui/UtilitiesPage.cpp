// The utilities page: the choice of the add-on utilities to install with the product.
#include "../app/SetupApp.h"
#include "../resources/resource.h"
#include "PageButtons.h"
#include "PageRunner.h"
#include "WizardPages.h"

namespace {

INT_PTR CALLBACK UtilitiesPageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return FocusOnOpening(page);
    case WM_COMMAND:
      return EndOnPageButton(page, wParam);
    default:
      return FALSE;
  }
}

}  // namespace

int RunUtilitiesPage() { return static_cast<int>(RunPage(App(), IDD_UTILITIES, UtilitiesPageProc, 0)); }

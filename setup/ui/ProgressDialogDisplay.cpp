/*
 * Turns progress reports into messages to dialog controls. Attach comes first, since the file
 * names and percentages go to the window handles it stores; the status line goes to the window
 * passed with each call instead.
 */
#include "ProgressDialogDisplay.h"

#include <commctrl.h>

#include <cwchar>

#include "../foundation/TextLayer.h"
#include "../resources/resource.h"

namespace {

// Called by the workers; the controls belong to the dialogs' thread, which each call reaches by a message.
class DialogProgressDisplay : public ProgressDisplay {
 public:
  // A null dialog clears all three handles, so later reports no longer aim at a closed dialog's
  // controls.
  bool Attach(HWND dialog) override {
    dialog_ = dialog;
    fileBar_ = dialog ? GetDlgItem(dialog, IDC_FILE_BAR) : nullptr;
    totalBar_ = dialog ? GetDlgItem(dialog, IDC_TOTAL_BAR) : nullptr;
    return fileBar_ && totalBar_;  // the compact dialog has no bars
  }
  void ShowFile(const wchar_t* source, const wchar_t* destination) override {
    // "C:\Src\a.txt" is shown as "a.txt"; a source without a backslash is shown whole.
    const wchar_t* name = wcsrchr(source, L'\\');
    Sys::SetDlgItemTextW(dialog_, IDC_COPY_SOURCE, name ? name + 1 : source);
    Sys::SetDlgItemTextW(dialog_, IDC_COPY_DESTINATION, destination);
  }
  void ShowTotalPercent(int percent) override { Sys::SendMessageW(totalBar_, PBM_SETPOS, percent, 0); }
  void ShowFilePercent(int percent) override { Sys::SendMessageW(fileBar_, PBM_SETPOS, percent, 0); }
  void ShowStatus(HWND statusWindow, const wchar_t* text) override {
    Sys::SetDlgItemTextW(statusWindow, IDC_STATUS_LINE, text);
    ShowWindow(statusWindow, SW_SHOW);
    BringWindowToTop(statusWindow);
    SetForegroundWindow(statusWindow);
  }

 private:
  HWND dialog_ = nullptr;
  HWND fileBar_ = nullptr;
  HWND totalBar_ = nullptr;
};

}  // namespace

// Every caller shares this one object, and with it the dialog attached last.
ProgressDisplay& ProgressDialogDisplay() {
  static DialogProgressDisplay display;
  return display;
}

#include "CopyDialogDisplay.h"

#include <commctrl.h>

#include <cwchar>

#include "../foundation/TextLayer.h"
#include "../resources/resource.h"

namespace {

// Written only by the copy worker; the controls belong to the dialog's thread, which each call reaches by a message.
class DialogCopyDisplay : public CopyDisplay {
 public:
  bool Attach(HWND dialog) override {
    dialog_ = dialog;
    fileBar_ = dialog ? GetDlgItem(dialog, IDC_FILE_BAR) : nullptr;
    totalBar_ = dialog ? GetDlgItem(dialog, IDC_TOTAL_BAR) : nullptr;
    return fileBar_ && totalBar_;  // the compact dialog has no bars
  }
  void ShowFile(const wchar_t* source, const wchar_t* destination) override {
    const wchar_t* name = wcsrchr(source, L'\\');
    Sys::SetDlgItemTextW(dialog_, IDC_COPY_SOURCE, name ? name + 1 : source);
    Sys::SetDlgItemTextW(dialog_, IDC_COPY_DESTINATION, destination);
  }
  void ShowTotalPercent(int percent) override { Sys::SendMessageW(totalBar_, PBM_SETPOS, percent, 0); }
  void ShowFilePercent(int percent) override { Sys::SendMessageW(fileBar_, PBM_SETPOS, percent, 0); }

 private:
  HWND dialog_ = nullptr;
  HWND fileBar_ = nullptr;
  HWND totalBar_ = nullptr;
};

}  // namespace

CopyDisplay& CopyDialogDisplay() {
  static DialogCopyDisplay display;
  return display;
}

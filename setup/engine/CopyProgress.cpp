#include "CopyProgress.h"

#include "../resources/resource.h"
#include "log/ProgressDisplay.h"
#include "log/EngineContext.h"
#include "log/EngineMessages.h"

CopyState& CopyPhase() {
  static CopyState state;
  return state;
}

namespace {

// Every file, and every 8 KB block of a file, asks the dialog to follow. Each update is a message to the dialog's
// thread and a repaint, a millisecond or more under Wine and several per file, so thousands of small files spent
// most of their copy time there. The dialog follows a few times a second, at most every 250 ms: what it shows is never
// older than that, and the dialog's thread, which paints each update while the copy waits, stays mostly idle.
constexpr DWORD kDisplayIntervalMs = 250;

// Whether the dialog is due to follow now (always, when forced); when it is, the time is taken as its last update.
bool DisplayDue(bool force = false) {
  CopyState& copy = CopyPhase();
  const DWORD now = GetTickCount();
  if (!force && copy.displayed && now - copy.displayedAt < kDisplayIntervalMs) return false;
  copy.displayed = true;
  copy.displayedAt = now;
  return true;
}

}  // namespace

void AttachCopyDialog(HWND dialog) {
  CopyState& copy = CopyPhase();
  copy.dialog = dialog;
  copy.showsBars = Engine().progressDisplay->Attach(dialog);
  copy.shownFilePercent = -1;
  copy.shownTotalPercent = -1;
  copy.displayed = false;
}

void RefreshCopyProgress() {
  CopyState& copy = CopyPhase();
  if (!copy.showsBars || copy.currentFileSize == 0) return;
  const int total = copy.distributionSize ? static_cast<int>(copy.bytesDoneTotal * 100 / copy.distributionSize) : 0;
  const int file = static_cast<int>(copy.bytesDoneFile * 100 / copy.currentFileSize);
  // Every 8 KB block lands here; the display (a message to the dialog thread) is told only when a bar would move.
  if (total == copy.shownTotalPercent && file == copy.shownFilePercent) return;
  if (!DisplayDue()) return;
  if (total != copy.shownTotalPercent) {
    copy.shownTotalPercent = total;
    Engine().progressDisplay->ShowTotalPercent(total);
  }
  if (file != copy.shownFilePercent) {
    copy.shownFilePercent = file;
    Engine().progressDisplay->ShowFilePercent(file);
  }
}

void ShowCopyFile(const wchar_t* source, const wchar_t* destination, bool immediately) {
  if (!CopyPhase().dialog) return;
  if (!DisplayDue(immediately)) return;
  Engine().progressDisplay->ShowFile(source, destination);
}

bool AskTermination(bool force) {
  if (!Shared().copyCancelRequested && !force) return false;
  HWND dialog = CopyPhase().dialog;
  HWND owner = dialog && IsWindow(dialog) ? dialog : nullptr;
  const wchar_t* caption = MessageText(IDS_TERMINATION, 1);
  const wchar_t* text = MessageText(IDS_TERMINATION_QUESTION, 0);
  if (ShowMessage(owner, text, caption, kQuestionBoxFlags) == IDYES) {
    // The run ends as cancelled whichever question was confirmed: the copy phase's result reads this flag.
    Shared().copyCancelRequested = 1;
    return true;
  }
  // No means go on: the copy dialog stays open, and the question is not asked again after every block.
  if (!force) Shared().copyCancelRequested = 0;
  return false;
}

int ShowCopyMessage(HWND owner, const wchar_t* text, UINT captionId, UINT flags) {
  const wchar_t* caption = MessageText(captionId, 1);
  return ShowMessage(owner, text, caption, flags);
}

#include "ProgressDialogs.h"

#include <commctrl.h>

#include <new>

#include "../foundation/Handles.h"
#include "../foundation/TextLayer.h"
#include "../management/ServerRights.h"
#include "../resources/resource.h"
#include "../platform/ComCtl32Dll.h"
#include "DialogText.h"
#include "PageRunner.h"
#include "WizardRun.h"

namespace {

constexpr UINT_PTR kMarqueeTimer = 0xAAAA;
constexpr UINT kMarqueeStepMs = 100;

// The copy worker's thread stays known after its dialog ended, so that a rollback can wait for it.
UniqueHandle& CopyWorkerThread() {
  static UniqueHandle thread;
  return thread;
}

struct DialogContext {
  DialogWorker worker = nullptr;
  bool copyDialog = false;
  int marqueeTicks = 0;
};

struct WorkerStart {
  DialogWorker worker;
  HWND dialog;
};

DWORD WINAPI WorkerThreadMain(LPVOID parameter) {
  WorkerStart start = *static_cast<WorkerStart*>(parameter);
  delete static_cast<WorkerStart*>(parameter);
  // Every worker changes the machine (or writes where only administrators may): in server mode with the rights the
  // server gave at start-up.
  ServerRightsOnThread rights(L"Worker");
  start.worker(start.dialog);
  return 0;
}

HANDLE StartWorker(DialogWorker worker, HWND dialog) {
  auto* start = new (std::nothrow) WorkerStart{worker, dialog};
  if (!start) return nullptr;
  HANDLE thread = CreateThread(nullptr, 0, WorkerThreadMain, start, 0, nullptr);
  if (!thread) delete start;
  return thread;
}

void StartMarquee(HWND dialog, DialogContext* context) {
  HWND bar = GetDlgItem(dialog, IDC_FILE_BAR);
  SetWindowLongW(bar, GWL_STYLE, GetWindowLongW(bar, GWL_STYLE) | PBS_MARQUEE);
  // A progress bar that knows the marquee answers that it runs; older ones do not know the message.
  if (SendMessageW(bar, PBM_SETMARQUEE, TRUE, kMarqueeStepMs)) return;
  // Without a marquee mode the bar moves by a timer instead.
  SendMessageW(bar, PBM_SETMARQUEE, FALSE, 0);
  SetWindowLongW(bar, GWL_STYLE, GetWindowLongW(bar, GWL_STYLE) & ~PBS_MARQUEE);
  SendMessageW(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  SendMessageW(bar, PBM_SETSTEP, 1, 0);
  context->marqueeTicks = 0;
  SetTimer(dialog, kMarqueeTimer, kMarqueeStepMs, nullptr);
}

void EndWithWorkerResult(HWND dialog, LPARAM success) {
  KillTimer(dialog, kMarqueeTimer);
  EndDialog(dialog, success ? kDialogWorkerSucceeded : kDialogWorkerFailed);
}

void InitCopyDialog(HWND dialog, DialogContext* context) {
  KeepLeftToRightReading(dialog, IDC_COPY_SOURCE);
  KeepLeftToRightReading(dialog, IDC_COPY_DESTINATION);
  Shared().copyCancelRequested = 0;
  CopyWorkerThread().Reset(StartWorker(context->worker, dialog));
  if (!CopyWorkerThread()) EndDialog(dialog, kDialogWorkerFailed);
}

void InitStatusDialog(HWND dialog, DialogContext* context) {
  if (!context->worker) return;
  Sys::SetWindowTextW(dialog, PageRun().setupTitle);
  HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APPLICATION_ICON));
  SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  StartMarquee(dialog, context);
  ShowWindow(dialog, SW_SHOW);
  UniqueHandle thread(StartWorker(context->worker, dialog));
  if (!thread) EndDialog(dialog, kDialogWorkerFailed);
}

INT_PTR CALLBACK ProgressDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* context = reinterpret_cast<DialogContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      context = reinterpret_cast<DialogContext*>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      if (context->copyDialog) {
        InitCopyDialog(dialog, context);
      } else {
        InitStatusDialog(dialog, context);
      }
      return TRUE;
    case WM_COMMAND:
      // Stop on the full page acts as Cancel does: a button that does nothing is a fault users notice. The copy
      // worker asks whether to terminate at its next poll; the dialog ends when the worker does, so a No lets the
      // copy go on under it.
      if (context && context->copyDialog && (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDC_STOP)) {
        Shared().copyCancelRequested = 1;
        return TRUE;
      }
      return FALSE;
    case WM_TIMER:
      if (wParam == kMarqueeTimer && context) {
        SendMessageW(GetDlgItem(dialog, IDC_FILE_BAR), PBM_SETPOS, context->marqueeTicks % 100, 0);
        ++context->marqueeTicks;
        SetTimer(dialog, kMarqueeTimer, kMarqueeStepMs, nullptr);
        return TRUE;
      }
      return FALSE;
    case WM_NCHITTEST:
      if (context && !context->copyDialog) {
        // The status dialog moves when dragged by any point of it.
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, HTCAPTION);
        return TRUE;
      }
      return FALSE;
    case kWorkerDoneMessage:
      if (wParam == kWorkerDoneTag) EndWithWorkerResult(dialog, lParam);
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR RunDialog(UINT dialogId, DialogContext* context) {
  InitCommonControlsFor(ICC_PROGRESS_CLASS);
  return RunPage(Wizard(), dialogId, ProgressDialogProc, reinterpret_cast<LPARAM>(context));
}

}  // namespace

void SendWorkerResult(HWND dialog, bool success) {
  if (dialog && IsWindow(dialog)) SendMessageW(dialog, kWorkerDoneMessage, kWorkerDoneTag, success ? 1 : 0);
}

INT_PTR RunCopyDialog(UINT dialogId, DialogWorker worker) {
  DialogContext context;
  context.worker = worker;
  context.copyDialog = true;
  return RunDialog(dialogId, &context);
}

INT_PTR RunStatusDialog(DialogWorker worker) {
  DialogContext context;
  context.worker = worker;
  return RunDialog(IDD_STATUS, &context);
}

bool WaitForCopyWorker(DWORD timeoutMs) {
  UniqueHandle& thread = CopyWorkerThread();
  if (!thread) return true;
  if (WaitForSingleObject(thread.Get(), timeoutMs) != WAIT_OBJECT_0) return false;
  thread.Reset();
  return true;
}

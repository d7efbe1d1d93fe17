#pragma once
// The modal progress dialogs of the installation, each driven by a worker thread that ends it.
#include <windows.h>

// Results of a progress dialog.
constexpr INT_PTR kDialogWorkerSucceeded = 1;
constexpr INT_PTR kDialogWorkerFailed = 8;

// The message a worker ends its dialog with: WM_USER + 2, first parameter 170, second the success flag.
constexpr UINT kWorkerDoneMessage = WM_USER + 2;
constexpr WPARAM kWorkerDoneTag = 170;

using DialogWorker = void (*)(HWND dialog);

// Ends the dialog from the worker thread with the worker's result.
void SendWorkerResult(HWND dialog, bool success);

// The copy dialog (full page 132 or compact 130) with its worker. Returns 1 or 8, as the worker ended; a Cancel is
// the worker's to answer (the shared copyCancelRequested), so it ends the dialog through the worker too.
INT_PTR RunCopyDialog(UINT dialogId, DialogWorker worker);
// The status dialog 102 with its worker. Returns 1 or 8.
INT_PTR RunStatusDialog(DialogWorker worker);

// Waits up to timeoutMs for the last copy worker to end; true when it has (or none ran).
bool WaitForCopyWorker(DWORD timeoutMs);

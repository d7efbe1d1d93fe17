#pragma once
// State of the copy phase shared by its operations, the progress bars and the termination question.
#include <windows.h>

// Written only by the copy worker.
struct CopyState {
  HWND dialog = nullptr;  // owner of the copy phase's messages
  bool showsBars = false;  // the dialog shows the progress bars
  ULONGLONG distributionSize = 0;
  ULONGLONG currentFileSize = 0;
  ULONGLONG bytesDoneTotal = 0;
  ULONGLONG bytesDoneFile = 0;
  bool mftWipeFilterPresent = false;
  // Last positions shown, so that the display is only told about a change it shows.
  int shownFilePercent = -1;
  int shownTotalPercent = -1;
  // When the dialog was last brought up to date (it follows at most every few tens of milliseconds).
  bool displayed = false;
  DWORD displayedAt = 0;
};
// The copy phase's one state of the process.
CopyState& CopyPhase();

// Attaches the copy phase to its dialog (nullptr detaches it): the bound progress display shows the file and progress.
void AttachCopyDialog(HWND dialog);
// Moves the bars to the done counters; only positions that changed are shown, and not more often than the
// dialog follows.
void RefreshCopyProgress();
// Shows the current file's name and destination in the dialog: at once for a file that may raise a question
// (immediately), otherwise when the dialog is due to follow.
void ShowCopyFile(const wchar_t* source, const wchar_t* destination, bool immediately);

// The termination question, asked when the user asked to cancel (or when forced). True: terminate.
bool AskTermination(bool force);

// Message of the copy phase: text with a caption from the string table.
int ShowCopyMessage(HWND owner, const wchar_t* text, UINT captionId, UINT flags);

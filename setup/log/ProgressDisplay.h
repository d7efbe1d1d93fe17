#pragma once
// What a person sees of the engine's progress: in the copy phase the file being copied and how far the copy has
// come, in the later steps a line in the status window. The setup shows them in its copy and status dialogs; the
// uninstaller shows nothing through it.
#include <windows.h>

class ProgressDisplay {
 public:
  virtual ~ProgressDisplay() = default;
  // The copy phase shows itself in `dialog` from now on (nullptr: it shows nothing more). True when the dialog
  // has bars for the file's and the whole copy's progress.
  virtual bool Attach(HWND dialog) = 0;
  // The file being copied: its source path and its destination.
  virtual void ShowFile(const wchar_t* source, const wchar_t* destination) = 0;
  // How far the whole copy has come, in percent.
  virtual void ShowTotalPercent(int percent) = 0;
  // How far the current file's copy has come, in percent.
  virtual void ShowFilePercent(int percent) = 0;
  // Puts `text` in the status window's line and brings the window to the front.
  virtual void ShowStatus(HWND statusWindow, const wchar_t* text) = 0;
};

#pragma once
// The window of an interactive run: one line of text and a progress bar while the records are undone.
#include <windows.h>

class ProgressWindow {
 public:
  ProgressWindow() = default;
  ~ProgressWindow();
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  // Shows the window with the line of text and a bar of `steps` steps. False when it cannot be made.
  bool Show(HINSTANCE instance, const wchar_t* title, const wchar_t* text, int steps);
  HWND Handle() const { return window_; }

  // Runs work(context) on a thread of its own while this thread keeps the window alive; the worker reports
  // each finished step with Step(). Returns when the work is done.
  void RunWork(void (*work)(void* context), void* context);
  // Called from the worker: one more step is done.
  void Step();

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static DWORD WINAPI WorkerMain(LPVOID self);

  HWND window_ = nullptr;
  HWND bar_ = nullptr;
  void (*work_)(void* context) = nullptr;
  void* workContext_ = nullptr;
};

#pragma once
// A test robot: watches the desktop for the windows a program under test shows, records each one and
// answers it, the way a person at the keyboard would.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

struct ShownWindow {
  std::wstring kind;     // "MSGBOX" or "NOTEPAD"
  std::wstring title;
  std::wstring text;     // message text, or the text in the editor
  std::wstring icon;     // "stop", "question", "exclamation", "information" or "none"
  std::wstring buttons;  // button texts joined with ","
  bool topmost = false;
  std::vector<BYTE> fileBytes;  // NOTEPAD: the bytes of the file it opened
  // One line for transcripts: kind|title|text|icon|buttons|topmost, line breaks as \n.
  std::wstring Describe() const;
};

class Robot {
 public:
  // Presses this button id on message boxes whose title contains the text; IDOK/IDYES/first button otherwise.
  void AnswerWith(const std::wstring& titleContains, int buttonId);
  // Presses button buttonId on each dialog (not a message box) that has a control markerId, once per dialog;
  // such a dialog is recorded as kind "DIALOG" with its title.
  void PressOnDialog(int markerId, int buttonId);
  // Watches until the process ends or timeoutMs passes; the transcript is in Shown().
  // Returns false on time-out (the process is then terminated).
  bool Watch(HANDLE process, DWORD timeoutMs);
  // Watches windows of this process from a thread of its own until Stop().
  void StartInProcess();
  void Stop();
  const std::vector<ShownWindow>& Shown() const { return shown_; }
  // Called for each window while it is still on screen, before the robot answers it.
  std::function<void(const ShownWindow&)> onShown;

 private:
  void Sweep(bool ownProcess);
  void HandleMessageBox(HWND window);
  void HandleNotepad(HWND window);
  void HandleDialog(HWND window, int buttonId);
  static DWORD WINAPI ThreadMain(LPVOID self);

  struct Answer {
    std::wstring titleContains;
    int buttonId;
  };
  std::vector<Answer> answers_;
  struct DialogPress {
    int markerId;
    int buttonId;
  };
  std::vector<DialogPress> dialogPresses_;
  std::vector<HWND> handled_;
  std::vector<ShownWindow> shown_;
  HANDLE thread_ = nullptr;
  volatile LONG stop_ = 0;
  CRITICAL_SECTION lock_{};
  bool lockReady_ = false;
};

// Runs a command line, watched by a robot. Returns the exit code, or -1 when it could not start or timed out.
int RunWatched(const std::wstring& commandLine, Robot& robot, DWORD timeoutMs = 60000,
               const wchar_t* workingFolder = nullptr);

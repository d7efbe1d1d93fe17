#pragma once
// A test robot: watches the desktop for the windows a program under test shows, records each one and
// answers it, the way a person at the keyboard would.
//
// Windows are taken in the order they appear. When a new window matches the next queued step (Then), the
// robot carries out that step's actions and takes the step off the queue; any other window falls back to
// the standing rules: AnswerWith for message boxes (else IDOK, IDYES or the first button), PressOnDialog
// for dialogs. A dialog that matches neither is recorded once and left alone, so a test waiting for it
// times out and the transcript names the step that was pending. A dialog a step has pressed a button or
// typed a key on is not taken by a later step (it may still be on screen for a moment after Next), unless
// that step says "again" (Step::Again); such a step records the dialog again, as it is then.
#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "Step.h"

struct ShownWindow {
  std::wstring kind;  // "MSGBOX", "DIALOG" or "NOTEPAD"
  std::wstring title;
  std::wstring text;     // message text, the text in the editor, or the dialog's controls (DescribeDialogState)
  std::wstring icon;     // "stop", "question", "exclamation", "information" or "none"
  std::wstring buttons;  // button texts joined with ","
  bool topmost = false;
  bool mirrored = false;  // laid out right to left (WS_EX_LAYOUTRTL)
  std::vector<BYTE> fileBytes;               // NOTEPAD: the bytes of the file it opened
  std::vector<std::wstring> layoutProblems;  // DIALOG, with CheckLayouts: CheckDialogLayout's findings
  std::wstring screenshot;                   // with CaptureTo: the PNG file's name in that folder
  // One line for transcripts: kind|title|text|icon|buttons|topmost, line breaks as \n; a mirrored window adds
  // "|mirrored".
  std::wstring Describe() const;
};

class Robot {
 public:
  Robot() = default;
  ~Robot();
  Robot(const Robot&) = delete;
  Robot& operator=(const Robot&) = delete;

  // Presses this button id on message boxes whose title contains the text; IDOK/IDYES/first button otherwise.
  void AnswerWith(const std::wstring& titleContains, int buttonId);
  // Drops the answers given so far, so that the next AnswerWith decides alone.
  void ForgetAnswers() { answers_.clear(); }
  // Presses button buttonId on each dialog (not a message box) that has a control markerId, once per dialog.
  void PressOnDialog(int markerId, int buttonId);
  // Queues a step; steps are taken in the order they were queued.
  void Then(const Step& step);
  // Saves a PNG of each dialog and message box to this folder (made if missing) before acting on it, named
  // with a running number and the marker or title: "03-dialog-101.png", "04-msgbox-Question.png".
  void CaptureTo(const std::wstring& folder);
  // Checks the layout of each dialog as it is recorded (CheckDialogLayout). Fonts are per process: use it with
  // StartInProcess, or give fontFor a font equivalent to the dialog's.
  void CheckLayouts(std::function<HFONT(HWND)> fontFor = {});
  // How long a new dialog is given to fill itself in before it is recorded (default 250 ms).
  void SetSettleTime(DWORD milliseconds) { settleMs_ = milliseconds; }
  // With CaptureTo and CheckLayouts: how long a dialog's controls are given to show in its picture before those
  // that do not are named as not drawn (default 10 s).
  void SetDrawWait(DWORD milliseconds) { drawWaitMs_ = milliseconds; }

  // Watches until the process ends or timeoutMs passes; the transcript is in Shown() and Transcript().
  // Returns false on time-out (the process is then terminated).
  bool Watch(HANDLE process, DWORD timeoutMs);
  // Watches windows of this process from a thread of its own until Stop().
  void StartInProcess();
  void Stop();

  const std::vector<ShownWindow>& Shown() const { return shown_; }
  // Everything in the order it happened: "shown: <Describe()>", "layout: <problem>", "screenshot: <file>",
  // "step: <target>: <action report>", and "pending step: <step>" for steps never taken.
  const std::vector<std::wstring>& Transcript() const { return transcript_; }
  // The reports of actions that were refused ("press 1 FAILED: control 1 is disabled").
  const std::vector<std::wstring>& Failures() const { return failures_; }
  const std::deque<Step>& PendingSteps() const { return steps_; }
  // Called for each window while it is still on screen, before the robot answers it.
  std::function<void(const ShownWindow&)> onShown;

 private:
  struct SeenWindow {
    HWND window;
    bool pressedByRule = false;
    bool steppedOn = false;  // a step pressed a button or typed a key on it
  };

  // Handles the windows on screen; true when the set of them changed since the last sweep.
  bool Sweep(bool ownProcess);
  void HandleMessageBox(HWND window);
  void HandleNotepad(HWND window);
  void HandleDialog(HWND window, SeenWindow& seen, bool firstSight);
  ShownWindow DialogRecord(HWND window) const;
  bool NextStepMatchesDialog(HWND window, const SeenWindow& seen) const;
  bool NextStepMatchesMessageBox(const ShownWindow& box) const;
  // Carries out the next step on the window and takes it off the queue; true when it pressed a button or sent
  // a key, after which the window may be on its way out.
  bool PerformNextStep(HWND window);
  // Saves a screenshot when capturing: the file's name, or "" when none was saved. With `undrawn`, waits for
  // every control of the dialog to show in the picture and adds those that never do.
  std::wstring Screenshot(HWND window, const std::wstring& label, std::vector<std::wstring>* undrawn);
  // Adds the window to Shown() and the transcript, with its screenshot labelled so when capturing.
  void Record(const ShownWindow& record, HWND window, const std::wstring& captureLabel);
  void AddLine(const std::wstring& line);
  void NotePendingSteps();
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
  std::deque<Step> steps_;
  std::vector<HWND> handled_;        // message boxes and editors: answered once
  std::vector<SeenWindow> dialogs_;  // dialogs seen and still there
  std::vector<HWND> onScreen_;       // the windows the last sweep found
  bool boxAnswering_ = false;        // a message box the robot answered is still on screen
  std::wstring captureFolder_;
  int captures_ = 0;
  bool checkLayouts_ = false;
  std::function<HFONT(HWND)> layoutFont_;
  DWORD settleMs_ = 250;
  static constexpr DWORD kDrawRetryMs = 250;
  static constexpr DWORD kQuickSweepMs = 50;
  static constexpr DWORD kSlowSweepMs = 200;
  DWORD drawWaitMs_ = 10000;  // generous: an emulated, busy machine paints slowly
  std::vector<ShownWindow> shown_;
  std::vector<std::wstring> transcript_;
  std::vector<std::wstring> failures_;
  HANDLE thread_ = nullptr;
  volatile LONG stop_ = 0;
  CRITICAL_SECTION lock_{};
  bool lockReady_ = false;
};

// How long a watched program may run: a whole installation on a busy machine where 32-bit code is emulated
// takes well under a minute; the limit only ends a program that hangs.
constexpr DWORD kWatchedProgramTimeoutMs = 240000;

// Runs a command line, watched by a robot. Returns the exit code, or -1 when it could not start or timed out.
int RunWatched(const std::wstring& commandLine, Robot& robot, DWORD timeoutMs = kWatchedProgramTimeoutMs,
               const wchar_t* workingFolder = nullptr);

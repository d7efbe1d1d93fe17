/*
 * Sweeps the visible top-level windows again and again and passes message boxes, other dialogs and
 * Notepad windows to a handler each. Watch sweeps other processes on the caller's thread;
 * StartInProcess sweeps this process on a thread of its own. A handler records a window before
 * acting on it, because the action may close it, and a fitting queued step goes before the
 * standing rules. Results are appended under lock_ once StartInProcess has made it; steps, rules
 * and settings are read without it, so they belong before the start.
 */
#include "Robot.h"

#include <algorithm>

#include "DialogActions.h"
#include "DialogLayout.h"
#include "DialogState.h"
#include "PngWriter.h"
#include "WindowCapture.h"
#include "WindowInfo.h"

namespace {

// Renders an icon to 32x32 pixels so icons of different processes can be compared.
std::vector<DWORD> IconPixels(HICON icon) {
  std::vector<DWORD> pixels(32 * 32);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 32;
  // A positive height stores the rows bottom to top. That does no harm, as both icons of a
  // comparison are drawn this way.
  info.bmiHeader.biHeight = 32;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // Transparent parts of the icon keep this background, so it must be the same for each icon
  // compared.
  PatBlt(dc, 0, 0, 32, 32, WHITENESS);
  DrawIconEx(dc, 0, 0, icon, 32, 32, 0, nullptr, DI_NORMAL);
  // GDI may batch drawing calls; the flush completes them before the bits are read directly.
  GdiFlush();
  std::copy_n(static_cast<DWORD*>(bits), 32 * 32, pixels.begin());
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return pixels;
}

std::wstring IconName(HWND box) {
  HWND iconControl = nullptr;
  // If both ids belong to Static controls, the second one wins.
  for (int id : {0x14, 0x440}) {
    HWND control = GetDlgItem(box, id);
    if (control && ClassOf(control) == L"Static") iconControl = control;
  }
  if (!iconControl || !IsWindowVisible(iconControl)) return L"none";
  HICON icon = reinterpret_cast<HICON>(SendMessageW(iconControl, STM_GETICON, 0, 0));
  if (!icon) return L"none";
  const std::vector<DWORD> shown = IconPixels(icon);
  const struct {
    LPCWSTR id;
    const wchar_t* name;
  } kIcons[] = {{IDI_HAND, L"stop"},
                {IDI_QUESTION, L"question"},
                {IDI_EXCLAMATION, L"exclamation"},
                {IDI_ASTERISK, L"information"}};
  for (const auto& candidate : kIcons)
    if (IconPixels(LoadIconW(nullptr, candidate.id)) == shown) return candidate.name;
  // Icons of another process cannot always be drawn here (Wine keeps their bits in the owner).
  return L"unreadable";
}

// Filled by CollectButton in the order the child windows are enumerated, so ids.front() is the
// first visible button.
struct ButtonList {
  std::vector<HWND> windows;
  std::vector<int> ids;
  std::wstring names;
};

BOOL CALLBACK CollectButton(HWND child, LPARAM param) {
  auto* list = reinterpret_cast<ButtonList*>(param);
  if (ClassOf(child) != L"Button" || !IsWindowVisible(child)) return TRUE;
  list->windows.push_back(child);
  list->ids.push_back(GetDlgCtrlID(child));
  if (!list->names.empty()) list->names += L",";
  std::wstring name = WindowText(child);
  // Drops the mark of the access key: "&Yes" is listed as "Yes".
  name.erase(std::remove(name.begin(), name.end(), L'&'), name.end());
  list->names += name;
  return TRUE;
}

struct SweepContext {
  DWORD ownProcess;
  bool wantOwn;
  std::vector<HWND> found;
};

// With wantOwn set, only windows of this process pass; without it, those of every other process
// do, so an editor the watched program starts is seen too. Returning TRUE keeps the enumeration
// going.
BOOL CALLBACK CollectTopLevel(HWND window, LPARAM param) {
  auto* context = reinterpret_cast<SweepContext*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if ((process == context->ownProcess) != context->wantOwn || !IsWindowVisible(window)) return TRUE;
  context->found.push_back(window);
  return TRUE;
}

// Keeps a transcript entry on one line. Backslashes already in the text are not doubled, so the
// result is for reading and comparing, not for turning back.
std::wstring Escaped(const std::wstring& text) {
  std::wstring out;
  for (wchar_t ch : text) {
    if (ch == L'\n')
      out += L"\\n";
    else if (ch == L'\r')
      out += L"\\r";
    else
      out += ch;
  }
  return out;
}

// A short file-name part: letters, digits and single dashes, at most 32 characters.
std::wstring FileNamePart(const std::wstring& text) {
  std::wstring out;
  // "Setup - Error!" becomes "Setup-Error": a run of other characters gives one dash, and a dash
  // at the end is removed below. A title without such letters or digits gives an empty string.
  for (wchar_t ch : text) {
    const bool plain = (ch >= L'a' && ch <= L'z') || (ch >= L'A' && ch <= L'Z') || (ch >= L'0' && ch <= L'9');
    if (plain)
      out += ch;
    else if (!out.empty() && out.back() != L'-')
      out += L'-';
    if (out.size() >= 32) break;
  }
  while (!out.empty() && out.back() == L'-') out.pop_back();
  return out;
}

std::wstring TargetName(const Step& step) {
  return step.target == Step::Target::Dialog ? L"dialog " + std::to_wstring(step.marker) : L"msgbox " + step.titlePart;
}

}  // namespace

std::wstring ShownWindow::Describe() const {
  return kind + L"|" + Escaped(title) + L"|" + Escaped(text) + L"|" + icon + L"|" + buttons + L"|" +
         (topmost ? L"topmost" : L"normal") + (mirrored ? L"|mirrored" : L"");
}

// The thread has to end before the lock goes, since its sweeps use it, and so does the noting of
// pending steps in Stop.
Robot::~Robot() {
  Stop();
  if (lockReady_) DeleteCriticalSection(&lock_);
}

void Robot::AnswerWith(const std::wstring& titleContains, int buttonId) {
  answers_.push_back({titleContains, buttonId});
}

void Robot::PressOnDialog(int markerId, int buttonId) { dialogPresses_.push_back({markerId, buttonId}); }

void Robot::Then(const Step& step) { steps_.push_back(step); }

void Robot::CaptureTo(const std::wstring& folder) {
  captureFolder_ = folder;
  // The closing separator lets file names be appended directly, and makes the loop below reach the
  // last folder too.
  if (!captureFolder_.empty() && captureFolder_.back() != L'\\' && captureFolder_.back() != L'/')
    captureFolder_ += L'\\';
  // Each folder on the way, as "mkdir -p" would.
  for (size_t at = captureFolder_.find_first_of(L"\\/", 3); at != std::wstring::npos;
       at = captureFolder_.find_first_of(L"\\/", at + 1))
    CreateDirectoryW(captureFolder_.substr(0, at).c_str(), nullptr);
}

void Robot::CheckLayouts(std::function<HFONT(HWND)> fontFor) {
  checkLayouts_ = true;
  layoutFont_ = std::move(fontFor);
}

// Without StartInProcess there is no second thread and no lock to take.
void Robot::AddLine(const std::wstring& line) {
  if (lockReady_) EnterCriticalSection(&lock_);
  transcript_.push_back(line);
  if (lockReady_) LeaveCriticalSection(&lock_);
}

std::wstring Robot::Screenshot(HWND window, const std::wstring& label, std::vector<std::wstring>* undrawn) {
  if (captureFolder_.empty()) return L"";
  wchar_t number[16];
  // The number goes up even when the picture then fails, so the file names can have gaps.
  wsprintfW(number, L"%02d-", ++captures_);
  const std::wstring name = number + label + L".png";
  // A page's thread paints its controls when it gets to it, later on a busy machine: the picture is taken again
  // until every control shows, and a control that never does is a problem of the page.
  ::Screenshot shot, latest;
  std::vector<std::wstring> notDrawn;
  bool captured = false;
  // The last good picture stays in shot if the window goes away between two tries. Only the sleeps
  // count as waiting: with 10000 ms and tries 250 ms apart, up to 41 pictures are taken. Without
  // undrawn the first one is final.
  for (DWORD waited = 0; CaptureWindow(window, latest); waited += kDrawRetryMs) {
    shot = latest;
    captured = true;
    notDrawn = undrawn ? FindUndrawnControls(window, shot) : std::vector<std::wstring>{};
    if (notDrawn.empty() || waited >= drawWaitMs_) break;
    Sleep(kDrawRetryMs);
  }
  if (undrawn) undrawn->insert(undrawn->end(), notDrawn.begin(), notDrawn.end());
  if (captured && WritePngFile(captureFolder_ + name, shot.width, shot.height, shot.pixels)) return name;
  AddLine(L"screenshot: " + name + L" FAILED");
  return L"";
}

void Robot::Record(const ShownWindow& shown, HWND window, const std::wstring& captureLabel) {
  ShownWindow record = shown;
  record.mirrored = (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0;
  // Taken before the lock, because waiting for controls to show can last seconds. Undrawn controls
  // join the layout problems already in the record.
  record.screenshot =
      Screenshot(window, captureLabel, checkLayouts_ && record.kind == L"DIALOG" ? &record.layoutProblems : nullptr);
  // One lock around all the lines keeps what belongs to this window together in the transcript.
  if (lockReady_) EnterCriticalSection(&lock_);
  shown_.push_back(record);
  transcript_.push_back(L"shown: " + record.Describe());
  if (!record.screenshot.empty()) transcript_.push_back(L"screenshot: " + record.screenshot);
  for (const std::wstring& problem : record.layoutProblems) transcript_.push_back(L"layout: " + problem);
  if (lockReady_) LeaveCriticalSection(&lock_);
  // Called outside the lock, on the thread that sweeps; the window is answered only after it
  // returns.
  if (onShown) onShown(record);
}

// Only the step at the front counts, so a box that fits a later one falls to the rules and the
// queue stays as it is. Both parts are substrings, and an empty one fits any text.
bool Robot::NextStepMatchesMessageBox(const ShownWindow& box) const {
  if (steps_.empty() || steps_.front().target != Step::Target::MessageBox) return false;
  const Step& step = steps_.front();
  return box.title.find(step.titlePart) != std::wstring::npos &&
         (step.textPart.empty() || box.text.find(step.textPart) != std::wstring::npos);
}

bool Robot::NextStepMatchesDialog(HWND window, const SeenWindow& seen) const {
  if (steps_.empty() || steps_.front().target != Step::Target::Dialog || boxAnswering_) return false;
  // After a step pressed or keyed on this dialog it may still be on screen for a moment.
  if (seen.steppedOn && !steps_.front().again) return false;
  // A dialog under a modal window of its own (a message box about an entry) takes no input until that is gone.
  if (!IsWindowEnabled(window)) return false;
  // The marker must be visible as well as present, so a page that keeps it hidden does not match
  // yet.
  HWND marker = FindControl(window, steps_.front().marker);
  return marker && IsWindowVisible(marker);
}

bool Robot::PerformNextStep(HWND window) {
  // A copy, because the step is taken off the queue before its actions run. The queue must not be
  // empty here; both callers have matched its front first.
  const Step step = steps_.front();
  steps_.pop_front();
  const std::wstring prefix = TargetName(step) + L": ";
  const bool dialog = step.target == Step::Target::Dialog;
  bool entriesChanged = false, movedOn = false;
  // Writes one state line for a batch of changes and clears the flag. For set text, click, press,
  // the line comes just before the press, and the call after the loop adds nothing.
  auto noteState = [&] {
    if (dialog && entriesChanged && IsWindow(window))
      AddLine(L"step: " + prefix + L"state " + DescribeDialogState(window));
    entriesChanged = false;
  };
  for (const StepAction& action : step.actions) {
    // The entries as they are before the page is left, so a transcript shows what was sent on.
    if (action.kind == StepAction::Kind::Press || action.kind == StepAction::Kind::Key) noteState();
    const ActionOutcome outcome = PerformAction(window, action);
    AddLine(L"step: " + prefix + outcome.report);
    // A refused action is noted, and the rest of the step still runs.
    if (!outcome.done) {
      if (lockReady_) EnterCriticalSection(&lock_);
      failures_.push_back(prefix + outcome.report);
      if (lockReady_) LeaveCriticalSection(&lock_);
    }
    // Only a press or key that was carried out counts, so after a refused one the dialog stays
    // open to the next step.
    if (outcome.done && (action.kind == StepAction::Kind::Press || action.kind == StepAction::Kind::Key))
      movedOn = true;
    if (outcome.done && (action.kind == StepAction::Kind::SetText || action.kind == StepAction::Kind::Click ||
                         action.kind == StepAction::Kind::SelectText || action.kind == StepAction::Kind::SelectIndex ||
                         action.kind == StepAction::Kind::ToggleItem))
      entriesChanged = true;
  }
  noteState();
  return movedOn;
}

ShownWindow Robot::DialogRecord(HWND window) const {
  ShownWindow record;
  record.kind = L"DIALOG";
  record.title = WindowText(window);
  record.text = DescribeDialogState(window);
  if (checkLayouts_) record.layoutProblems = CheckDialogLayout(window, layoutFont_);
  return record;
}

// Called on every sweep while the dialog is on screen, so a step can fit later than the first
// sight, for instance once a box over the dialog is gone. The dialog is recorded on first sight,
// and again only for a step that says so.
void Robot::HandleDialog(HWND window, SeenWindow& seen, bool firstSight) {
  const bool stepFits = NextStepMatchesDialog(window, seen);
  if (firstSight) {
    // The screenshot is named after the control the dialog is known by.
    std::wstring label = FileNamePart(WindowText(window));
    if (stepFits) {
      label = std::to_wstring(steps_.front().marker);
    } else {
      for (const DialogPress& press : dialogPresses_)
        if (GetDlgItem(window, press.markerId)) {
          label = std::to_wstring(press.markerId);
          break;
        }
    }
    Record(DialogRecord(window), window, label.empty() ? L"dialog" : L"dialog-" + label);
  }
  if (stepFits) {
    // A dialog taken again is recorded again, as it is now.
    if (!firstSight && steps_.front().again)
      Record(DialogRecord(window), window, L"dialog-" + std::to_wstring(steps_.front().marker));
    // The flag is never cleared, so from here on only a step marked again can take this dialog.
    if (PerformNextStep(window)) seen.steppedOn = true;
    return;
  }
  // A rule acts once per dialog, or each sweep would press again while the window is closing. A
  // step holds the rules back only for the sweep in which it is taken.
  if (seen.pressedByRule) return;
  for (const DialogPress& press : dialogPresses_) {
    // The first rule whose marker exists wins, in the order they were given.
    if (!GetDlgItem(window, press.markerId)) continue;
    seen.pressedByRule = true;
    // Posted, not sent: the button's handler may open a modal box, and the robot must be free to
    // answer that.
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(press.buttonId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, press.buttonId)));
    break;
  }
}

void Robot::HandleMessageBox(HWND window) {
  ShownWindow record;
  record.kind = L"MSGBOX";
  record.title = WindowText(window);
  HWND textControl = GetDlgItem(window, 0xFFFF);
  record.text = textControl ? WindowText(textControl) : L"";
  record.icon = IconName(window);
  record.topmost = (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  ButtonList buttons;
  EnumChildWindows(window, CollectButton, reinterpret_cast<LPARAM>(&buttons));
  record.buttons = buttons.names;

  const std::wstring captureLabel = L"msgbox-" + FileNamePart(record.title);
  if (NextStepMatchesMessageBox(record)) {
    Record(record, window, captureLabel);
    PerformNextStep(window);
    // Set here as well as at the start of a sweep, so dialogs that come later in this same sweep
    // wait too.
    boxAnswering_ = true;
    return;
  }
  int press = 0;
  // There is no break, so the last matching answer wins and a later AnswerWith overrides an
  // earlier one.
  for (const Answer& answer : answers_)
    if (record.title.find(answer.titleContains) != std::wstring::npos) press = answer.buttonId;
  if (!press) {
    // The order of this list decides, not that of the buttons. A box with Yes and No gets IDYES;
    // one with Retry and Cancel has neither id and gets its first button.
    for (int preferred : {IDOK, IDYES})
      if (std::find(buttons.ids.begin(), buttons.ids.end(), preferred) != buttons.ids.end()) {
        press = preferred;
        break;
      }
  }
  if (!press && !buttons.ids.empty()) press = buttons.ids.front();
  Record(record, window, captureLabel);
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(press, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, press)));
  boxAnswering_ = true;
}

void Robot::HandleNotepad(HWND window) {
  ShownWindow record;
  record.kind = L"NOTEPAD";
  record.title = WindowText(window);
  HWND edit = FindWindowExW(window, nullptr, L"Edit", nullptr);
  if (edit) record.text = WindowText(edit);
  // The title names the file it opened, which lies in the temporary folder, or in a folder of the setup's own
  // there ("QSU*.tmp").
  std::wstring name = record.title;
  // The last dash is the one before the editor's name: "a - b.txt - Notepad" gives "a - b.txt". A
  // title without one is used whole.
  const size_t dash = name.rfind(L" - ");
  if (dash != std::wstring::npos) name.resize(dash);
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  auto open = [&name](const std::wstring& where) {
    // Full sharing lets the file open while the editor or the program still has it open.
    return CreateFileW((where + name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
  };
  HANDLE file = open(folder);
  WIN32_FIND_DATAW own;
  // The folders are searched only when the file is not in the temporary folder itself; the first
  // one that has a file of this name ends the search.
  HANDLE search = file == INVALID_HANDLE_VALUE ? FindFirstFileW((std::wstring(folder) + L"QSU*.tmp").c_str(), &own)
                                               : INVALID_HANDLE_VALUE;
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (own.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        file = open(std::wstring(folder) + own.cFileName + L"\\");
    } while (file == INVALID_HANDLE_VALUE && FindNextFileW(search, &own));
    FindClose(search);
  }
  // If no file was found, the window is still recorded, with fileBytes empty.
  if (file != INVALID_HANDLE_VALUE) {
    BYTE chunk[4096];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0)
      record.fileBytes.insert(record.fileBytes.end(), chunk, chunk + read);
    CloseHandle(file);
  }
  record.title = name;
  if (lockReady_) EnterCriticalSection(&lock_);
  shown_.push_back(record);
  transcript_.push_back(L"shown: " + record.Describe());
  if (lockReady_) LeaveCriticalSection(&lock_);
  if (onShown) onShown(record);
  // Closing comes last, because a program that waits for the editor may delete the file once it
  // ends.
  PostMessageW(window, WM_CLOSE, 0, 0);
}

bool Robot::Sweep(bool ownProcess) {
  SweepContext context{GetCurrentProcessId(), ownProcess, {}};
  EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&context));
  // Compared before onScreen_ is replaced. The order counts as well, so windows that only change
  // places also make a change.
  const bool changed = context.found != onScreen_;
  onScreen_ = context.found;
  // Windows that are gone are forgotten, so a handle made again later is a new window.
  handled_.erase(std::remove_if(handled_.begin(), handled_.end(), [](HWND w) { return !IsWindow(w); }), handled_.end());
  dialogs_.erase(
      std::remove_if(dialogs_.begin(), dialogs_.end(), [](const SeenWindow& s) { return !IsWindow(s.window); }),
      dialogs_.end());
  // While a message box the robot answered is still on screen, steps on the windows under it wait: the box
  // may not be modal to the page it is about.
  boxAnswering_ =
      std::any_of(handled_.begin(), handled_.end(), [](HWND w) { return IsWindowVisible(w) && IsMessageBox(w); });
  for (HWND window : context.found) {
    // Message boxes and editors are skipped once answered. Other dialogs are not in this list and
    // come back each sweep, which lets later steps reach them.
    if (std::find(handled_.begin(), handled_.end(), window) != handled_.end()) continue;
    const std::wstring className = ClassOf(window);
    if (className == L"#32770" && IsMessageBox(window)) {
      // Message boxes and other dialogs share the class #32770, so IsMessageBox has to tell them
      // apart before the next branch.
      handled_.push_back(window);
      HandleMessageBox(window);
    } else if (className == L"#32770") {
      auto seen =
          std::find_if(dialogs_.begin(), dialogs_.end(), [&](const SeenWindow& s) { return s.window == window; });
      const bool firstSight = seen == dialogs_.end();
      if (firstSight) {
        // Pages fill in their controls after they are shown.
        Sleep(settleMs_);
        // A dialog that vanished during the wait is not remembered, so it counts as new if it
        // shows again.
        if (!IsWindowVisible(window)) continue;
        dialogs_.push_back({window});
        // Adding an entry may move the vector's storage, so the iterator is taken afresh.
        seen = dialogs_.end() - 1;
      }
      HandleDialog(window, *seen, firstSight);
    } else if (className == L"Notepad") {
      // Give the editor a moment to load its file.
      Sleep(300);
      handled_.push_back(window);
      HandleNotepad(window);
    }
  }
  return changed;
}

void Robot::NotePendingSteps() {
  for (const Step& step : steps_) AddLine(L"pending step: " + step.Describe());
}

bool Robot::Watch(HANDLE process, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  // Each sweep costs processor time the watched program could use (milliseconds where 32-bit code is emulated).
  // With steps to take, or just after the windows changed, the robot looks every 50 ms; otherwise (a silent run,
  // a page waiting for the program) less often, up to every 200 ms.
  DWORD interval = kQuickSweepMs;
  // The wait doubles as the pause between sweeps and ends at once when the process does. With no
  // steps and no changes, the interval goes 50, 100, 200 and stays there.
  while (WaitForSingleObject(process, interval) == WAIT_TIMEOUT) {
    const bool changed = Sweep(false);
    interval = changed || !steps_.empty() ? kQuickSweepMs : std::min<DWORD>(interval * 2, kSlowSweepMs);
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 is
    // 0x200, or 512 ms.
    if (GetTickCount() - start > timeoutMs) {
      TerminateProcess(process, 9999);
      NotePendingSteps();
      return false;
    }
  }
  NotePendingSteps();
  return true;
}

DWORD WINAPI Robot::ThreadMain(LPVOID self) {
  auto* robot = static_cast<Robot*>(self);
  // The flag is read between sweeps, so one under way is finished first.
  while (!robot->stop_) {
    robot->Sweep(true);
    Sleep(kQuickSweepMs);
  }
  return 0;
}

void Robot::StartInProcess() {
  // The lock is made before the thread that needs it, and kept for a later start after Stop.
  if (!lockReady_) {
    InitializeCriticalSection(&lock_);
    lockReady_ = true;
  }
  stop_ = 0;
  thread_ = CreateThread(nullptr, 0, ThreadMain, this, 0, nullptr);
}

void Robot::Stop() {
  // Makes a second call harmless, such as the destructor's after an explicit Stop.
  if (!thread_) return;
  InterlockedExchange(&stop_, 1);
  // Once this returns, no sweep is running and the results can be read without the lock. It must
  // not be called from onShown on the robot's thread, which would then wait for itself.
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  thread_ = nullptr;
  NotePendingSteps();
}

int RunWatched(const std::wstring& commandLine, Robot& robot, DWORD timeoutMs, const wchar_t* workingFolder) {
  // CreateProcessW may write to the command line, so it gets a copy of its own that ends in a
  // null.
  std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
  writable.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, workingFolder, &startup, &info))
    return -1;
  CloseHandle(info.hThread);
  const bool finished = robot.Watch(info.hProcess, timeoutMs);
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hProcess);
  // After a time-out the code is the one given to TerminateProcess, so -1 is returned in its
  // place.
  return finished ? static_cast<int>(code) : -1;
}

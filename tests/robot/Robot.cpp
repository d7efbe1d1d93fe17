#include "Robot.h"

#include <algorithm>
#include <memory>

namespace {

std::wstring WindowText(HWND window) {
  wchar_t buffer[8192];
  const LRESULT length = SendMessageW(window, WM_GETTEXT, 8192, reinterpret_cast<LPARAM>(buffer));
  return std::wstring(buffer, length > 0 ? static_cast<size_t>(length) : 0);
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// Renders an icon to 32x32 pixels so icons of different processes can be compared.
std::vector<DWORD> IconPixels(HICON icon) {
  std::vector<DWORD> pixels(32 * 32);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 32;
  info.bmiHeader.biHeight = 32;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  PatBlt(dc, 0, 0, 32, 32, WHITENESS);
  DrawIconEx(dc, 0, 0, icon, 32, 32, 0, nullptr, DI_NORMAL);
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
  name.erase(std::remove(name.begin(), name.end(), L'&'), name.end());
  list->names += name;
  return TRUE;
}

struct SweepContext {
  DWORD ownProcess;
  bool wantOwn;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectTopLevel(HWND window, LPARAM param) {
  auto* context = reinterpret_cast<SweepContext*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if ((process == context->ownProcess) != context->wantOwn || !IsWindowVisible(window)) return TRUE;
  context->found.push_back(window);
  return TRUE;
}

std::wstring Escaped(const std::wstring& text) {
  std::wstring out;
  for (wchar_t ch : text) {
    if (ch == L'\n') out += L"\\n";
    else if (ch == L'\r') out += L"\\r";
    else out += ch;
  }
  return out;
}

}  // namespace

std::wstring ShownWindow::Describe() const {
  return kind + L"|" + Escaped(title) + L"|" + Escaped(text) + L"|" + icon + L"|" + buttons + L"|" +
         (topmost ? L"topmost" : L"normal");
}

void Robot::AnswerWith(const std::wstring& titleContains, int buttonId) {
  answers_.push_back({titleContains, buttonId});
}

void Robot::PressOnDialog(int markerId, int buttonId) { dialogPresses_.push_back({markerId, buttonId}); }

void Robot::HandleDialog(HWND window, int buttonId) {
  ShownWindow record;
  record.kind = L"DIALOG";
  record.title = WindowText(window);
  if (lockReady_) EnterCriticalSection(&lock_);
  shown_.push_back(record);
  if (lockReady_) LeaveCriticalSection(&lock_);
  if (onShown) onShown(record);
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(window, buttonId)));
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

  int press = 0;
  for (const Answer& answer : answers_)
    if (record.title.find(answer.titleContains) != std::wstring::npos) press = answer.buttonId;
  if (!press) {
    for (int preferred : {IDOK, IDYES})
      if (std::find(buttons.ids.begin(), buttons.ids.end(), preferred) != buttons.ids.end()) {
        press = preferred;
        break;
      }
  }
  if (!press && !buttons.ids.empty()) press = buttons.ids.front();
  if (lockReady_) EnterCriticalSection(&lock_);
  shown_.push_back(record);
  if (lockReady_) LeaveCriticalSection(&lock_);
  if (onShown) onShown(record);
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(press, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, press)));
}

void Robot::HandleNotepad(HWND window) {
  ShownWindow record;
  record.kind = L"NOTEPAD";
  record.title = WindowText(window);
  HWND edit = FindWindowExW(window, nullptr, L"Edit", nullptr);
  if (edit) record.text = WindowText(edit);
  // The title names the file it opened, which lies in the temporary folder.
  std::wstring name = record.title;
  const size_t dash = name.rfind(L" - ");
  if (dash != std::wstring::npos) name.resize(dash);
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  HANDLE file = CreateFileW((std::wstring(folder) + name).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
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
  if (lockReady_) LeaveCriticalSection(&lock_);
  if (onShown) onShown(record);
  PostMessageW(window, WM_CLOSE, 0, 0);
}

void Robot::Sweep(bool ownProcess) {
  SweepContext context{GetCurrentProcessId(), ownProcess, {}};
  EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&context));
  for (HWND window : context.found) {
    if (std::find(handled_.begin(), handled_.end(), window) != handled_.end()) continue;
    const std::wstring className = ClassOf(window);
    if (className == L"#32770" && GetDlgItem(window, 0xFFFF)) {
      handled_.push_back(window);
      HandleMessageBox(window);
    } else if (className == L"#32770") {
      for (const DialogPress& press : dialogPresses_) {
        if (!GetDlgItem(window, press.markerId) || !IsWindowVisible(window)) continue;
        handled_.push_back(window);
        HandleDialog(window, press.buttonId);
        break;
      }
    } else if (className == L"Notepad") {
      // Give the editor a moment to load its file.
      Sleep(300);
      handled_.push_back(window);
      HandleNotepad(window);
    }
  }
}

bool Robot::Watch(HANDLE process, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (WaitForSingleObject(process, 50) == WAIT_TIMEOUT) {
    Sweep(false);
    if (GetTickCount() - start > timeoutMs) {
      TerminateProcess(process, 9999);
      return false;
    }
  }
  return true;
}

DWORD WINAPI Robot::ThreadMain(LPVOID self) {
  auto* robot = static_cast<Robot*>(self);
  while (!robot->stop_) {
    robot->Sweep(true);
    Sleep(50);
  }
  return 0;
}

void Robot::StartInProcess() {
  if (!lockReady_) {
    InitializeCriticalSection(&lock_);
    lockReady_ = true;
  }
  stop_ = 0;
  thread_ = CreateThread(nullptr, 0, ThreadMain, this, 0, nullptr);
}

void Robot::Stop() {
  if (!thread_) return;
  InterlockedExchange(&stop_, 1);
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  thread_ = nullptr;
}

int RunWatched(const std::wstring& commandLine, Robot& robot, DWORD timeoutMs, const wchar_t* workingFolder) {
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
  return finished ? static_cast<int>(code) : -1;
}

#include "ProgressWindow.h"

#include <commctrl.h>

#include "foundation/Handles.h"
#include "foundation/TextLayer.h"

namespace {

constexpr wchar_t kWindowClass[] = L"QSUninstallProgress";
constexpr UINT kStepMessage = WM_APP + 1;
constexpr UINT kDoneMessage = WM_APP + 2;
constexpr int kWidth = 420;
constexpr int kHeight = 130;

}  // namespace

ProgressWindow::~ProgressWindow() {
  if (window_) DestroyWindow(window_);
}

LRESULT CALLBACK ProgressWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The records are undone to the end once started: closing the window does not stop the removal half-way.
  if (message == WM_CLOSE) return 0;
  return DefWindowProcW(window, message, wParam, lParam);
}

bool ProgressWindow::Show(HINSTANCE instance, const wchar_t* title, const wchar_t* text, int steps) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kWindowClass;
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(128));
  RegisterClassExW(&windowClass);

  const int x = (GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - kHeight) / 2;
  window_ = CreateWindowExW(WS_EX_DLGMODALFRAME, kWindowClass, title, WS_POPUP | WS_CAPTION | WS_SYSMENU, x, y,
                            kWidth, kHeight, nullptr, nullptr, instance, nullptr);
  if (!window_) return false;
  RECT client;
  GetClientRect(window_, &client);
  const int inner = client.right - 32;
  HWND label = CreateWindowExW(0, L"STATIC", text, WS_CHILD | WS_VISIBLE | SS_LEFT, 16, 14, inner, 20, window_,
                               nullptr, instance, nullptr);
  bar_ = CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD | WS_VISIBLE, 16, 44, inner, 20, window_, nullptr,
                         instance, nullptr);
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  if (label) SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  if (bar_) {
    SendMessageW(bar_, PBM_SETRANGE32, 0, steps > 0 ? steps : 1);
    SendMessageW(bar_, PBM_SETSTEP, 1, 0);
  }
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
  return true;
}

DWORD WINAPI ProgressWindow::WorkerMain(LPVOID self) {
  auto* progress = static_cast<ProgressWindow*>(self);
  progress->work_(progress->workContext_);
  PostMessageW(progress->window_, kDoneMessage, 0, 0);
  return 0;
}

void ProgressWindow::RunWork(void (*work)(void* context), void* context) {
  work_ = work;
  workContext_ = context;
  UniqueHandle worker(window_ ? CreateThread(nullptr, 0, WorkerMain, this, 0, nullptr) : nullptr);
  if (!worker) {
    // Without a window or a thread the work still runs, only without a moving bar.
    work(context);
    return;
  }
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.hwnd == window_ && message.message == kDoneMessage) break;
    if (message.hwnd == window_ && message.message == kStepMessage) {
      if (bar_) SendMessageW(bar_, PBM_STEPIT, 0, 0);
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  WaitForSingleObject(worker.Get(), INFINITE);
}

void ProgressWindow::Step() {
  if (window_) PostMessageW(window_, kStepMessage, 0, 0);
}

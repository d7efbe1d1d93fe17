#include "ProgressWindow.h"

#include <commctrl.h>

#include "foundation/Handles.h"
#include "foundation/TextLayer.h"
#include "resources/resource.h"
#include "platform/ComCtl32Dll.h"

namespace {

constexpr wchar_t kWindowClass[] = L"QSUninstallProgress";
constexpr UINT kStepMessage = WM_APP + 1;
constexpr UINT kDoneMessage = WM_APP + 2;
constexpr int kWidth = 420;
constexpr int kHeight = 130;

}  // namespace

ProgressWindow::~ProgressWindow() {
  // Destroying the window takes its label and bar with it. Windows allows this only on the thread
  // that created the window.
  if (window_) DestroyWindow(window_);
}

LRESULT CALLBACK ProgressWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The records are undone to the end once started: closing the window does not stop the removal half-way.
  if (message == WM_CLOSE) return 0;
  return Sys::DefWindowProcW(window, message, wParam, lParam);
}

bool ProgressWindow::Show(HINSTANCE instance, const wchar_t* title, const wchar_t* text, int steps) {
  InitCommonControlsFor(ICC_PROGRESS_CLASS);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kWindowClass;
  windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_UNINSTALL_ICON));
  // The result is not checked: a class left registered by an earlier call still serves, and
  // otherwise the window creation below fails.
  Sys::RegisterClassExW(&windowClass);

  // Centred on the primary screen: a width of 1024 gives x = (1024 - 420) / 2 = 302.
  const int x = (GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - kHeight) / 2;
  window_ = Sys::CreateWindowExW(WS_EX_DLGMODALFRAME, kWindowClass, title, WS_POPUP | WS_CAPTION | WS_SYSMENU, x, y,
                            kWidth, kHeight, nullptr, nullptr, instance, nullptr);
  if (!window_) return false;
  RECT client;
  GetClientRect(window_, &client);
  const int inner = client.right - 32;
  HWND label = Sys::CreateWindowExW(0, L"STATIC", text, WS_CHILD | WS_VISIBLE | SS_LEFT, 16, 14, inner, 20, window_,
                               nullptr, instance, nullptr);
  bar_ = Sys::CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD | WS_VISIBLE, 16, 44, inner, 20, window_, nullptr,
                         instance, nullptr);
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  if (label) Sys::SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  if (bar_) {
    // A count of zero or less becomes 1, so the range is never empty. With 12 steps, twelve calls
    // of Step fill the bar.
    Sys::SendMessageW(bar_, PBM_SETRANGE32, 0, steps > 0 ? steps : 1);
    Sys::SendMessageW(bar_, PBM_SETSTEP, 1, 0);
  }
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
  return true;
}

DWORD WINAPI ProgressWindow::WorkerMain(LPVOID self) {
  auto* progress = static_cast<ProgressWindow*>(self);
  progress->work_(progress->workContext_);
  // Posted after the work returns, so it queues behind the steps the work posted from this thread.
  PostMessageA(progress->window_, kDoneMessage, 0, 0);
  return 0;
}

void ProgressWindow::RunWork(void (*work)(void* context), void* context) {
  // Both fields must be set before the thread starts, since WorkerMain reads them at once.
  work_ = work;
  workContext_ = context;
  UniqueHandle worker(window_ ? CreateThread(nullptr, 0, WorkerMain, this, 0, nullptr) : nullptr);
  if (!worker) {
    // Without a window or a thread the work still runs, only without a moving bar.
    work(context);
    return;
  }
  MSG message;
  // The narrow calls carry no text here and exist on every Windows generation.
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (message.hwnd == window_ && message.message == kDoneMessage) break;
    if (message.hwnd == window_ && message.message == kStepMessage) {
      if (bar_) Sys::SendMessageW(bar_, PBM_STEPIT, 0, 0);
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  // The loop also ends on WM_QUIT or an error, perhaps with the work still running; the worker
  // uses this object and the context until it finishes.
  WaitForSingleObject(worker.Get(), INFINITE);
}

void ProgressWindow::Step() {
  // Posted rather than sent, so the work does not wait for the bar to be redrawn.
  if (window_) PostMessageA(window_, kStepMessage, 0, 0);
}

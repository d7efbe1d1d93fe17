/*
 * Registers a window class and creates one minimized top-level window of it, whose messages all
 * get default handling. Registration has to come first and with the same instance, because
 * creation looks the class up by name.
 */
#include "MainWindow.h"

#include "../foundation/TextLayer.h"
#include "../resources/resource.h"

const wchar_t kMainWindowClass[] = L"QSSetupWndClass";

namespace {

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Sys::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

bool RegisterMainWindowClass(HINSTANCE instance) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = 0;
  windowClass.lpfnWndProc = MainWindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_APPLICATION_ICON));
  // LoadIconW delivers only the system's standard icon size, so the 16 by 16 one is loaded
  // separately.
  windowClass.hIconSm = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(IDI_APPLICATION_ICON), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.lpszClassName = kMainWindowClass;
  return Sys::RegisterClassExW(&windowClass) != 0;
}

HWND CreateMainWindow(HINSTANCE instance, const wchar_t* title) {
  // WS_EX_APPWINDOW gives the window its taskbar button; it has no size of its own.
  HWND window = Sys::CreateWindowExW(WS_EX_APPWINDOW, kMainWindowClass, title, WS_MINIMIZE, 0, 0, 0, 0, nullptr,
                                     nullptr, instance, nullptr);
  if (window) ShowWindow(window, SW_SHOWMINIMIZED);
  return window;
}

#pragma once
// Screenshots of windows of this or another process, as PNG files.
//
// Under Wine with Xvfb and no window manager the only reliable source is the screen itself: PrintWindow and
// WM_PRINT leave a dialog's controls out (and draw nothing for another process's window), while BitBlt from
// the screen DC over the window rectangle shows exactly what is on the display. The window is brought to the
// top and repainted first. Without a window manager Wine draws a window's frame and caption only for windows
// it does not hand to one (X11 driver setting Managed=N); WineUnmanagedWindows asks for that, and must be in
// effect before a process makes its first window.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct Screenshot {
  int left = 0;  // where the picture's first pixel is on the screen
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows top to bottom
};

// The window as it is on screen, frame included; false when it has no area on screen.
bool CaptureWindow(HWND window, Screenshot& shot);
bool CaptureWindowToPng(HWND window, const std::wstring& path);

// While it lives, Wine keeps new processes' windows to itself instead of leaving them to a window manager
// (X11 driver setting Managed=N): it then draws their frames and captions, and hiding a window no longer
// waits 2 s for a window manager's answer that never comes under Xvfb. Applies to processes that start their
// window system from then on; restores the setting it found when it goes. Does nothing outside Wine.
class WineUnmanagedWindows {
 public:
  WineUnmanagedWindows();
  ~WineUnmanagedWindows();
  WineUnmanagedWindows(const WineUnmanagedWindows&) = delete;
  WineUnmanagedWindows& operator=(const WineUnmanagedWindows&) = delete;

 private:
  bool changed_ = false;
  bool createdKey_ = false;
  bool hadValue_ = false;
  std::wstring oldValue_;
};

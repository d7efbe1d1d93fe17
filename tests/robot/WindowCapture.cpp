/*
 * Copies a window's rectangle from the screen into a 32-bit bitmap and hands the pixels on as a
 * Screenshot or a PNG file. The window is raised, invalidated and given time to paint before the
 * copy, because the copy takes whatever the display shows at that moment. A separate scoped object
 * changes one per-user Wine setting in its constructor and undoes the change in its destructor,
 * using the flags it gathered in between.
 */
#include "WindowCapture.h"

#include "PngWriter.h"

namespace {

const wchar_t kX11DriverKey[] = L"Software\\Wine\\X11 Driver";

// Wine's ntdll exports this function and the one in Windows does not, so the lookup alone tells
// them apart.
bool RunningUnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// A 32-bit top-down DIB section selected into a memory DC, released with the object.
class PixelCanvas {
 public:
  PixelCanvas(int width, int height) : dc_(CreateCompatibleDC(nullptr)) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the first row in memory the top one, the order Screenshot::pixels
    // needs, so no flipping is required later.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    if (bitmap_) old_ = SelectObject(dc_, bitmap_);
  }
  ~PixelCanvas() {
    // A bitmap cannot be deleted while it is selected into a DC, so the DC gets its first bitmap
    // back before the deletion.
    if (old_) SelectObject(dc_, old_);
    if (bitmap_) DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  PixelCanvas(const PixelCanvas&) = delete;
  PixelCanvas& operator=(const PixelCanvas&) = delete;
  bool Ready() const { return bitmap_ && bits_; }
  HDC Dc() const { return dc_; }
  const uint32_t* Bits() const { return static_cast<const uint32_t*>(bits_); }

 private:
  HDC dc_;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  void* bits_ = nullptr;
};

}  // namespace

bool CaptureWindow(HWND window, Screenshot& shot) {
  // Cleared first, so each return of false leaves the caller an empty picture instead of an
  // earlier one.
  shot = Screenshot();
  RECT area;
  if (!IsWindow(window) || !GetWindowRect(window, &area)) return false;
  // Only the part on the screen can be read.
  RECT screen = {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN), 0, 0};
  screen.right = screen.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
  screen.bottom = screen.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
  // Clipping also moves the origin: on a screen starting at 0, a window from -20 to 300 gives left
  // 0 and width 300.
  if (!IntersectRect(&area, &area, &screen)) return false;

  // The asynchronous flag keeps a hung owner thread from blocking this call; the window may
  // therefore not be raised yet when it returns.
  SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  // The owner's thread paints once its queue is empty; a round trip through it and a moment let it finish.
  DWORD_PTR ignored = 0;
  // Each round trip waits one second at most, and its result is ignored: a window that does not
  // answer is still captured as it stands.
  SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &ignored);
  Sleep(100);
  SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &ignored);

  const int width = area.right - area.left, height = area.bottom - area.top;
  PixelCanvas canvas(width, height);
  if (!canvas.Ready()) return false;
  HDC screenDc = GetDC(nullptr);
  const BOOL copied = BitBlt(canvas.Dc(), 0, 0, width, height, screenDc, area.left, area.top, SRCCOPY);
  ReleaseDC(nullptr, screenDc);
  // GDI may batch drawing calls, so the batch is flushed before the bitmap's memory is read
  // directly.
  GdiFlush();
  if (!copied) return false;
  shot.left = area.left;
  shot.top = area.top;
  shot.width = width;
  shot.height = height;
  shot.pixels.assign(canvas.Bits(), canvas.Bits() + static_cast<size_t>(width) * height);
  // The top byte carries no colour and BitBlt does not promise its value.
  for (uint32_t& pixel : shot.pixels) pixel &= 0xFFFFFF;
  return true;
}

bool CaptureWindowToPng(HWND window, const std::wstring& path) {
  Screenshot shot;
  return CaptureWindow(window, shot) && WritePngFile(path, shot.width, shot.height, shot.pixels);
}

WineUnmanagedWindows::WineUnmanagedWindows() {
  if (!RunningUnderWine()) return;
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kX11DriverKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key,
                      &disposition) != ERROR_SUCCESS)
    return;
  // Remembered so that the destructor can remove the whole key instead of leaving an empty one.
  createdKey_ = disposition == REG_CREATED_NEW_KEY;
  wchar_t value[64] = {};
  // One character is held back from the query, so the zeroed array still ends in a NUL if the
  // stored string has none.
  DWORD size = sizeof value - sizeof(wchar_t), type = 0;
  hadValue_ =
      RegQueryValueExW(key, L"Managed", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
      type == REG_SZ;
  if (hadValue_) oldValue_ = value;
  changed_ = RegSetValueExW(key, L"Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"N"), 2 * sizeof(wchar_t)) ==
             ERROR_SUCCESS;
  RegCloseKey(key);
}

WineUnmanagedWindows::~WineUnmanagedWindows() {
  // Covers Windows as well as a failed write: nothing was set, so nothing is undone.
  if (!changed_) return;
  if (createdKey_) {
    RegDeleteKeyW(HKEY_CURRENT_USER, kX11DriverKey);
    return;
  }
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kX11DriverKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  if (hadValue_)
    RegSetValueExW(key, L"Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>(oldValue_.c_str()),
                   static_cast<DWORD>((oldValue_.size() + 1) * sizeof(wchar_t)));
  else
    RegDeleteValueW(key, L"Managed");
  RegCloseKey(key);
}

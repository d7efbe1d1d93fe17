// The platform call layer's window, dialog, menu, drawing and locale calls.
#include "TextConversion.h"
#include "TextLayer.h"

namespace Sys {

using namespace text;

// ---- Windows and dialogs ----

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsNarrowPlatform()) return ::SendMessageW(window, message, wParam, lParam);
  CountNarrowCall();
  // Text is converted only for the messages picked out from here on. Others pass with lParam
  // unchanged, so support for a further message that carries text needs its own branch.
  if (IsTextSettingMessage(message)) {
    NarrowArg text(reinterpret_cast<LPCWSTR>(lParam));
    return ::SendMessageA(window, message, wParam, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(text)));
  }
  if (message == WM_GETTEXT) {
    const int capacity = static_cast<int>(wParam);
    NarrowOut narrow(capacity);
    // The window is told the capacity of the narrow buffer, while ToWide below is bounded by the
    // caller's own count from wParam.
    const LRESULT length = ::SendMessageA(window, WM_GETTEXT, narrow.Capacity(), reinterpret_cast<LPARAM>(narrow.Data()));
    if (length <= 0) return length;
    return ToWide(narrow.Data(), reinterpret_cast<LPWSTR>(lParam), capacity);
  }
  if (message == LB_GETTEXT || message == CB_GETLBTEXT) {
    // The caller's buffer is sized for the item's length in wide characters.
    const UINT lengthMessage = message == LB_GETTEXT ? LB_GETTEXTLEN : CB_GETLBTEXTLEN;
    // These messages carry no capacity, so the item's length is asked for first and the temporary
    // buffer made to fit, with one byte more for the NUL.
    const LRESULT narrowLength = ::SendMessageA(window, lengthMessage, wParam, 0);
    if (narrowLength < 0) return narrowLength;
    std::unique_ptr<char[]> narrow(new (std::nothrow) char[narrowLength + 1]());
    // -1 equals both LB_ERR and CB_ERR, so callers see a failed allocation as an ordinary list
    // error.
    if (!narrow) return -1;
    const LRESULT length = ::SendMessageA(window, message, wParam, reinterpret_cast<LPARAM>(narrow.get()));
    if (length < 0) return length;
    // The byte length serves as the limit because it is at least the number of wide characters:
    // three double-byte characters give 6 + 1, enough for the 3 + 1 that are written.
    return ToWide(narrow.get(), reinterpret_cast<LPWSTR>(lParam), static_cast<int>(narrowLength + 1));
  }
  return ::SendMessageA(window, message, wParam, lParam);
}

BOOL SetWindowTextW(HWND window, LPCWSTR text) {
  if (!IsNarrowPlatform()) return ::SetWindowTextW(window, text);
  CountNarrowCall();
  return ::SetWindowTextA(window, NarrowArg(text));
}

int GetWindowTextW(HWND window, LPWSTR buffer, int capacity) {
  if (!IsNarrowPlatform()) return ::GetWindowTextW(window, buffer, capacity);
  CountNarrowCall();
  NarrowOut narrow(capacity);
  if (::GetWindowTextA(window, narrow.Data(), narrow.Capacity()) <= 0) return 0;
  return ToWide(narrow.Data(), buffer, capacity);
}

int GetWindowTextLengthW(HWND window) {
  if (!IsNarrowPlatform()) return ::GetWindowTextLengthW(window);
  CountNarrowCall();
  // In a double-byte code page three characters may report 6, so use the result to size a buffer,
  // not as an exact text length.
  return ::GetWindowTextLengthA(window);  // bytes: never fewer than the characters
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  if (!IsNarrowPlatform()) return ::SetDlgItemTextW(dialog, id, text);
  CountNarrowCall();
  return ::SetDlgItemTextA(dialog, id, NarrowArg(text));
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int capacity) {
  if (!IsNarrowPlatform()) return ::GetDlgItemTextW(dialog, id, buffer, capacity);
  CountNarrowCall();
  NarrowOut narrow(capacity);
  if (::GetDlgItemTextA(dialog, id, narrow.Data(), narrow.Capacity()) == 0) return 0;
  return static_cast<UINT>(ToWide(narrow.Data(), buffer, capacity));
}

LONG SetWindowLongW(HWND window, int index, LONG value) {
  if (!IsNarrowPlatform()) return ::SetWindowLongW(window, index, value);
  CountNarrowCall();
  // The value is not converted, whatever the index. A window procedure set this way is installed
  // through the narrow call, so the system hands it messages with narrow text.
  return ::SetWindowLongA(window, index, value);
}

LONG GetWindowLongW(HWND window, int index) {
  if (!IsNarrowPlatform()) return ::GetWindowLongW(window, index);
  CountNarrowCall();
  return ::GetWindowLongA(window, index);
}

LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsNarrowPlatform()) return ::CallWindowProcW(proc, window, message, wParam, lParam);
  CountNarrowCall();
  // Unlike SendMessageW, this converts nothing: a procedure passing on a message it received here
  // already holds narrow text, and a second conversion would read it as wide. The call is still
  // needed because the value saved from GetWindowLongW may be a handle that only CallWindowProc
  // can resolve.
  return ::CallWindowProcA(proc, window, message, wParam, lParam);
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsNarrowPlatform()) return ::DefWindowProcW(window, message, wParam, lParam);
  CountNarrowCall();
  // As in CallWindowProcW, the message comes from a narrow window procedure, so any text in lParam
  // is already in the ANSI code page.
  return ::DefWindowProcA(window, message, wParam, lParam);
}

ATOM RegisterClassExW(const WNDCLASSEXW* windowClass) {
  if (!IsNarrowPlatform()) return ::RegisterClassExW(windowClass);
  CountNarrowCall();
  // Both fields may hold a small integer in place of a pointer, a menu resource id or a class
  // atom, and true is passed for such parameters throughout this layer. The locals must outlive
  // RegisterClassExA, since the structure points into them.
  NarrowArg menu(windowClass->lpszMenuName, true), name(windowClass->lpszClassName, true);
  WNDCLASSEXA narrow{};
  narrow.cbSize = sizeof narrow;
  narrow.style = windowClass->style;
  narrow.lpfnWndProc = windowClass->lpfnWndProc;
  narrow.cbClsExtra = windowClass->cbClsExtra;
  narrow.cbWndExtra = windowClass->cbWndExtra;
  narrow.hInstance = windowClass->hInstance;
  narrow.hIcon = windowClass->hIcon;
  narrow.hCursor = windowClass->hCursor;
  narrow.hbrBackground = windowClass->hbrBackground;
  narrow.lpszMenuName = menu;
  narrow.lpszClassName = name;
  narrow.hIconSm = windowClass->hIconSm;
  return ::RegisterClassExA(&narrow);
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  if (!IsNarrowPlatform())
    return ::CreateWindowExW(exStyle, className, title, style, x, y, width, height, parent, menu, instance, param);
  CountNarrowCall();
  // The temporary conversions last until the end of the full expression, so their text is still
  // valid while the window procedure handles the creation messages. param is passed through
  // unchanged.
  return ::CreateWindowExA(exStyle, NarrowArg(className, true), NarrowArg(title), style, x, y, width, height, parent,
                           menu, instance, param);
}

HWND FindWindowW(LPCWSTR className, LPCWSTR title) {
  if (!IsNarrowPlatform()) return ::FindWindowW(className, title);
  CountNarrowCall();
  return ::FindWindowA(NarrowArg(className, true), NarrowArg(title));
}

LRESULT DispatchMessageW(const MSG* message) {
  if (!IsNarrowPlatform()) return ::DispatchMessageW(message);
  CountNarrowCall();
  return ::DispatchMessageA(message);
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR title, UINT flags) {
  if (!IsNarrowPlatform()) return ::MessageBoxW(owner, text, title, flags);
  CountNarrowCall();
  return ::MessageBoxA(owner, NarrowArg(text), NarrowArg(title), flags);
}

namespace {

// Length of a list of NUL-terminated texts ended by an empty one, both NULs included.
int DoubleNulLength(LPCWSTR list) {
  // For A, NUL, B, NUL, NUL the loop stops at i = 3 and the result is 5. An empty list gives 2,
  // and its second NUL must be there too, because list[i + 1] is read even when the first
  // character is NUL.
  int i = 0;
  while (list[i] || list[i + 1]) ++i;
  return i + 2;
}

BOOL FileDialogNarrow(LPOPENFILENAMEW request, bool save) {
  CountNarrowCall();
  OPENFILENAMEA narrow{};
  narrow.lStructSize = sizeof narrow;
  narrow.hwndOwner = request->hwndOwner;
  narrow.hInstance = request->hInstance;
  // The filter is a list with NULs inside, so its whole length is measured; a conversion that
  // stopped at the first NUL would keep just the first description.
  NarrowArg filter(request->lpstrFilter, false, request->lpstrFilter ? DoubleNulLength(request->lpstrFilter) : -1);
  narrow.lpstrFilter = filter;
  narrow.nFilterIndex = request->nFilterIndex;
  NarrowOut file(static_cast<int>(request->nMaxFile));
  // The file buffer works both ways: the name in it on entry is the dialog's initial choice, so it
  // has to be converted before the call.
  if (request->lpstrFile && file.Data()) {
    WideCharToMultiByte(CP_ACP, 0, request->lpstrFile, -1, file.Data(), file.Capacity(), nullptr, nullptr);
    // WideCharToMultiByte leaves no NUL when the name does not fit, so the last byte is forced to
    // one before the dialog reads the buffer.
    file.Data()[file.Capacity() - 1] = '\0';
  }
  narrow.lpstrFile = file.Data();
  narrow.nMaxFile = static_cast<DWORD>(file.Capacity());
  NarrowOut fileTitle(static_cast<int>(request->nMaxFileTitle));
  narrow.lpstrFileTitle = request->lpstrFileTitle ? fileTitle.Data() : nullptr;
  narrow.nMaxFileTitle = request->lpstrFileTitle ? static_cast<DWORD>(fileTitle.Capacity()) : 0;
  NarrowArg initialDir(request->lpstrInitialDir), title(request->lpstrTitle), defExt(request->lpstrDefExt);
  narrow.lpstrInitialDir = initialDir;
  narrow.lpstrTitle = title;
  narrow.lpstrDefExt = defExt;
  narrow.Flags = request->Flags;
  narrow.lCustData = request->lCustData;
  const BOOL chosen = save ? ::GetSaveFileNameA(&narrow) : ::GetOpenFileNameA(&narrow);
  // A cancelled or failed dialog returns here, before anything is written to the caller's request.
  if (!chosen) return FALSE;
  if (request->lpstrFile) ToWide(narrow.lpstrFile, request->lpstrFile, static_cast<int>(request->nMaxFile));
  if (request->lpstrFileTitle)
    ToWide(narrow.lpstrFileTitle, request->lpstrFileTitle, static_cast<int>(request->nMaxFileTitle));
  request->nFilterIndex = narrow.nFilterIndex;
  request->nFileOffset = narrow.nFileOffset;
  request->nFileExtension = narrow.nFileExtension;
  request->Flags = narrow.Flags;
  return TRUE;
}

}  // namespace

BOOL GetOpenFileNameW(LPOPENFILENAMEW request) {
  if (!IsNarrowPlatform()) return ::GetOpenFileNameW(request);
  return FileDialogNarrow(request, false);
}

BOOL GetSaveFileNameW(LPOPENFILENAMEW request) {
  if (!IsNarrowPlatform()) return ::GetSaveFileNameW(request);
  return FileDialogNarrow(request, true);
}

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  if (!IsNarrowPlatform()) return ::FindResourceW(module, name, type);
  CountNarrowCall();
  return ::FindResourceA(module, NarrowArg(name, true), NarrowArg(type, true));
}

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int capacity) {
  if (!IsNarrowPlatform()) return ::LoadStringW(instance, id, buffer, capacity);
  CountNarrowCall();
  NarrowOut narrow(capacity);
  if (::LoadStringA(instance, id, narrow.Data(), narrow.Capacity()) <= 0) return 0;
  return ToWide(narrow.Data(), buffer, capacity);
}

// ---- Menus and drawing ----

BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idNew, LPCWSTR item) {
  if (!IsNarrowPlatform()) return ::ModifyMenuW(menu, position, flags, idNew, item);
  CountNarrowCall();
  // MF_STRING is zero and cannot be tested for, so an item counts as text when neither other kind
  // is set. With those flags item is a bitmap handle or the owner's data, and converting it would
  // read through a value that is not a text pointer.
  const bool isText = (flags & (MF_BITMAP | MF_OWNERDRAW)) == 0;
  if (!isText) return ::ModifyMenuA(menu, position, flags, idNew, reinterpret_cast<LPCSTR>(item));
  return ::ModifyMenuA(menu, position, flags, idNew, NarrowArg(item));
}

BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info) {
  if (!IsNarrowPlatform()) return ::GetMenuItemInfoW(menu, item, byPosition, info);
  CountNarrowCall();
  MENUITEMINFOA narrow{};
  // The narrow and wide structures have the same layout and differ only in what dwTypeData points
  // to, so the fields can be copied as a block in both directions.
  CopyMemory(&narrow, info, sizeof narrow);
  narrow.cbSize = sizeof narrow;
  const bool wantsText = (info->fMask & (MIIM_STRING | MIIM_TYPE)) != 0 && info->dwTypeData && info->cch > 0;
  NarrowOut text(wantsText ? static_cast<int>(info->cch) : 0);
  if (wantsText) {
    narrow.dwTypeData = text.Data();
    narrow.cch = static_cast<UINT>(text.Capacity());
  }
  if (!::GetMenuItemInfoA(menu, item, byPosition, &narrow)) return FALSE;
  // The block copy below would leave the caller's structure pointing at the local narrow buffer,
  // which is gone after the return. The caller's pointer and capacity are therefore saved first.
  LPWSTR callerText = info->dwTypeData;
  const UINT callerChars = info->cch;
  CopyMemory(info, &narrow, sizeof narrow);
  info->cbSize = sizeof *info;
  info->dwTypeData = callerText;
  if (wantsText && (narrow.fType & (MFT_BITMAP | MFT_OWNERDRAW)) == 0) {
    info->cch = static_cast<UINT>(ToWide(narrow.dwTypeData, callerText, static_cast<int>(callerChars)));
  } else {
    info->cch = callerChars;
  }
  return TRUE;
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int length, LPSIZE size) {
  if (!IsNarrowPlatform()) return ::GetTextExtentPoint32W(dc, text, length, size);
  CountNarrowCall();
  NarrowArg narrow(text, false, length);
  // The byte count of the converted text is passed, not length: three double-byte characters need
  // 6, and with 3 only half of the text would be measured.
  return ::GetTextExtentPoint32A(dc, narrow, narrow.Size(), size);
}

int DrawTextW(HDC dc, LPCWSTR text, int length, LPRECT rect, UINT format) {
  if (!IsNarrowPlatform()) return ::DrawTextW(dc, text, length, rect, format);
  CountNarrowCall();
  NarrowArg narrow(text, false, length);
  // DT_MODIFYSTRING lets DrawText write the shortened text back, possibly adding characters. Here
  // it would write into the temporary copy, so the flag is removed and the caller's text stays as
  // it was.
  return ::DrawTextA(dc, narrow, narrow.Size(), rect, format & ~DT_MODIFYSTRING);
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int length) {
  if (!IsNarrowPlatform()) return ::TextOutW(dc, x, y, text, length);
  CountNarrowCall();
  NarrowArg narrow(text, false, length);
  return ::TextOutA(dc, x, y, narrow, narrow.Size());
}

// ---- Locale ----

int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR buffer, int capacity) {
  if (!IsNarrowPlatform()) return ::GetDateFormatW(locale, flags, date, format, buffer, capacity);
  CountNarrowCall();
  // A capacity of 0 asks only for the needed size. The text is then formatted into a temporary
  // buffer requested with 80, and the byte count is returned without touching the caller's buffer.
  NarrowOut narrow(capacity > 0 ? capacity : 80);
  const int length = ::GetDateFormatA(locale, flags, date, NarrowArg(format), narrow.Data(), narrow.Capacity());
  if (length == 0) return 0;
  if (capacity == 0) return length;
  // The system's result includes the NUL while ToWide's does not, hence the 1 added: 12/31 gives 5
  // + 1 = 6.
  return ToWide(narrow.Data(), buffer, capacity) + 1;
}

int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR buffer, int capacity) {
  if (!IsNarrowPlatform()) return ::GetTimeFormatW(locale, flags, time, format, buffer, capacity);
  CountNarrowCall();
  // The capacity rules match GetDateFormatW, including the size request and the NUL in the result,
  // so a change to one belongs in the other too.
  NarrowOut narrow(capacity > 0 ? capacity : 80);
  const int length = ::GetTimeFormatA(locale, flags, time, NarrowArg(format), narrow.Data(), narrow.Capacity());
  if (length == 0) return 0;
  if (capacity == 0) return length;
  return ToWide(narrow.Data(), buffer, capacity) + 1;
}

}  // namespace Sys

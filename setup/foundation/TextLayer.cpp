#include "TextLayer.h"

#include <memory>

namespace Sys {
namespace {

long g_narrowCalls = 0;

void CountNarrowCall() { InterlockedIncrement(&g_narrowCalls); }

// A wide input as ANSI text: a 260-byte stack buffer, a heap buffer for longer texts so that
// nothing is ever cut. Resource ids and atoms pass through unchanged when allowed.
class NarrowArg {
 public:
  explicit NarrowArg(LPCWSTR text, bool allowAtom = false, int length = -1) {
    if (!text) return;
    if (allowAtom && IS_INTRESOURCE(text)) {
      value_ = reinterpret_cast<LPCSTR>(text);
      return;
    }
    int needed = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (length >= 0) ++needed;
    char* target = inline_;
    if (needed > static_cast<int>(sizeof inline_)) {
      heap_.reset(new (std::nothrow) char[needed]);
      target = heap_.get();
      if (!target) return;
    }
    const int written = WideCharToMultiByte(CP_ACP, 0, text, length, target, needed, nullptr, nullptr);
    target[length >= 0 ? written : (written > 0 ? written - 1 : 0)] = '\0';
    value_ = target;
    size_ = length >= 0 ? written : (written > 0 ? written - 1 : 0);
  }
  operator LPCSTR() const { return value_; }
  LPSTR Mutable() { return const_cast<LPSTR>(value_); }
  int Size() const { return size_; }  // bytes without the NUL

 private:
  char inline_[MAX_PATH];
  std::unique_ptr<char[]> heap_;
  LPCSTR value_ = nullptr;
  int size_ = 0;
};

// A narrow output buffer sized for capacity wide characters (two bytes each covers DBCS).
class NarrowOut {
 public:
  explicit NarrowOut(int wideCapacity) : capacity_(wideCapacity > 0 ? wideCapacity * 2 : 0) {
    if (capacity_ > 0) data_.reset(new (std::nothrow) char[capacity_]());
    if (!data_) capacity_ = 0;
  }
  char* Data() { return data_.get(); }
  int Capacity() const { return capacity_; }

 private:
  std::unique_ptr<char[]> data_;
  int capacity_;
};

// Converts ANSI text into the caller's buffer, never more than capacity characters with the NUL.
int ToWide(const char* text, wchar_t* buffer, int capacity, int length = -1) {
  if (!buffer || capacity <= 0) return 0;
  if (!text) {
    buffer[0] = L'\0';
    return 0;
  }
  int written = MultiByteToWideChar(CP_ACP, 0, text, length, buffer, capacity);
  if (written == 0 && capacity > 0) {
    // Too long for the caller: convert what fits.
    const int full = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
    std::unique_ptr<wchar_t[]> whole(new (std::nothrow) wchar_t[full + 1]);
    if (!whole) {
      buffer[0] = L'\0';
      return 0;
    }
    written = MultiByteToWideChar(CP_ACP, 0, text, length, whole.get(), full);
    const int keep = written < capacity - 1 ? written : capacity - 1;
    CopyMemory(buffer, whole.get(), keep * sizeof(wchar_t));
    buffer[keep] = L'\0';
    return keep;
  }
  if (length < 0) return written > 0 ? written - 1 : 0;
  if (written >= capacity) written = capacity - 1;
  buffer[written] = L'\0';
  return written;
}

void FindDataToWide(const WIN32_FIND_DATAA& from, WIN32_FIND_DATAW* to) {
  to->dwFileAttributes = from.dwFileAttributes;
  to->ftCreationTime = from.ftCreationTime;
  to->ftLastAccessTime = from.ftLastAccessTime;
  to->ftLastWriteTime = from.ftLastWriteTime;
  to->nFileSizeHigh = from.nFileSizeHigh;
  to->nFileSizeLow = from.nFileSizeLow;
  to->dwReserved0 = from.dwReserved0;
  to->dwReserved1 = from.dwReserved1;
  ToWide(from.cFileName, to->cFileName, MAX_PATH);
  ToWide(from.cAlternateFileName, to->cAlternateFileName, 14);
}

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Registry string data read through the narrow call, returned to the caller as UTF-16.
LONG NarrowValueToWide(const char* data, DWORD dataSize, LPBYTE wideData, LPDWORD wideSize) {
  const int chars = MultiByteToWideChar(CP_ACP, 0, data, static_cast<int>(dataSize), nullptr, 0);
  const DWORD needed = static_cast<DWORD>(chars) * sizeof(wchar_t);
  if (!wideData) {
    if (wideSize) *wideSize = needed;
    return ERROR_SUCCESS;
  }
  if (!wideSize || *wideSize < needed) {
    if (wideSize) *wideSize = needed;
    return ERROR_MORE_DATA;
  }
  MultiByteToWideChar(CP_ACP, 0, data, static_cast<int>(dataSize), reinterpret_cast<wchar_t*>(wideData), chars);
  *wideSize = needed;
  return ERROR_SUCCESS;
}

bool IsTextSettingMessage(UINT message) {
  switch (message) {
    case WM_SETTEXT:
    case EM_REPLACESEL:
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
    case LB_SELECTSTRING:
    case CB_ADDSTRING:
    case CB_INSERTSTRING:
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
    case CB_SELECTSTRING:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool IsNarrowPlatform() {
  static const bool narrow = GetVersion() >= 0x80000000u;
  return narrow;
}

long NarrowCallCount() { return g_narrowCalls; }

// ---- Files and folders ----

HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                   DWORD flags, HANDLE templateFile) {
  if (!IsNarrowPlatform()) return ::CreateFileW(name, access, share, security, disposition, flags, templateFile);
  CountNarrowCall();
  return ::CreateFileA(NarrowArg(name), access, share, security, disposition, flags, templateFile);
}

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security) {
  if (!IsNarrowPlatform()) return ::CreateDirectoryW(path, security);
  CountNarrowCall();
  return ::CreateDirectoryA(NarrowArg(path), security);
}

DWORD GetFileAttributesW(LPCWSTR path) {
  if (!IsNarrowPlatform()) return ::GetFileAttributesW(path);
  CountNarrowCall();
  return ::GetFileAttributesA(NarrowArg(path));
}

BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes) {
  if (!IsNarrowPlatform()) return ::SetFileAttributesW(path, attributes);
  CountNarrowCall();
  return ::SetFileAttributesA(NarrowArg(path), attributes);
}

void AttributeDataFromFindData(const WIN32_FIND_DATAW& entry, WIN32_FILE_ATTRIBUTE_DATA* data) {
  data->dwFileAttributes = entry.dwFileAttributes;
  data->ftCreationTime = entry.ftCreationTime;
  data->ftLastAccessTime = entry.ftLastAccessTime;
  data->ftLastWriteTime = entry.ftLastWriteTime;
  data->nFileSizeHigh = entry.nFileSizeHigh;
  data->nFileSizeLow = entry.nFileSizeLow;
}

BOOL GetFileAttributesExW(LPCWSTR path, WIN32_FILE_ATTRIBUTE_DATA* data) {
  if (!IsNarrowPlatform()) return ::GetFileAttributesExW(path, GetFileExInfoStandard, data);
  // Windows 95 lacks GetFileAttributesExA; a search for the one name answers on every version.
  CountNarrowCall();
  WIN32_FIND_DATAA narrow{};
  HANDLE find = ::FindFirstFileA(NarrowArg(path), &narrow);
  if (find == INVALID_HANDLE_VALUE) return FALSE;
  ::FindClose(find);
  WIN32_FIND_DATAW entry{};
  FindDataToWide(narrow, &entry);
  AttributeDataFromFindData(entry, data);
  return TRUE;
}

HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data) {
  if (!IsNarrowPlatform()) return ::FindFirstFileW(pattern, data);
  CountNarrowCall();
  WIN32_FIND_DATAA narrow{};
  HANDLE find = ::FindFirstFileA(NarrowArg(pattern), &narrow);
  if (find != INVALID_HANDLE_VALUE) FindDataToWide(narrow, data);
  return find;
}

BOOL FindNextFileW(HANDLE find, WIN32_FIND_DATAW* data) {
  if (!IsNarrowPlatform()) return ::FindNextFileW(find, data);
  CountNarrowCall();
  WIN32_FIND_DATAA narrow{};
  const BOOL found = ::FindNextFileA(find, &narrow);
  if (found) FindDataToWide(narrow, data);
  return found;
}

BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists) {
  if (!IsNarrowPlatform()) return ::CopyFileW(from, to, failIfExists);
  CountNarrowCall();
  return ::CopyFileA(NarrowArg(from), NarrowArg(to), failIfExists);
}

BOOL DeleteFileW(LPCWSTR path) {
  if (!IsNarrowPlatform()) return ::DeleteFileW(path);
  CountNarrowCall();
  return ::DeleteFileA(NarrowArg(path));
}

BOOL RemoveDirectoryW(LPCWSTR path) {
  if (!IsNarrowPlatform()) return ::RemoveDirectoryW(path);
  CountNarrowCall();
  return ::RemoveDirectoryA(NarrowArg(path));
}

BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
  if (!IsNarrowPlatform()) return ::MoveFileExW(from, to, flags);
  // The 95/98/Me family has no MoveFileEx: a plain move, replacing by hand when asked.
  if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
  }
  CountNarrowCall();
  NarrowArg source(from), target(to);
  if (!to) return ::DeleteFileA(source);
  if ((flags & MOVEFILE_REPLACE_EXISTING) && ::GetFileAttributesA(target) != INVALID_FILE_ATTRIBUTES) {
    if (!::DeleteFileA(target)) return FALSE;
  }
  return ::MoveFileA(source, target);
}

UINT GetWindowsDirectoryW(LPWSTR buffer, UINT capacity) {
  if (!IsNarrowPlatform()) return ::GetWindowsDirectoryW(buffer, capacity);
  CountNarrowCall();
  char narrow[MAX_PATH];
  const UINT length = ::GetWindowsDirectoryA(narrow, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return length;
  return static_cast<UINT>(ToWide(narrow, buffer, static_cast<int>(capacity)));
}

UINT GetSystemDirectoryW(LPWSTR buffer, UINT capacity) {
  if (!IsNarrowPlatform()) return ::GetSystemDirectoryW(buffer, capacity);
  CountNarrowCall();
  char narrow[MAX_PATH];
  const UINT length = ::GetSystemDirectoryA(narrow, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return length;
  return static_cast<UINT>(ToWide(narrow, buffer, static_cast<int>(capacity)));
}

DWORD GetTempPathW(DWORD capacity, LPWSTR buffer) {
  DWORD length;
  if (!IsNarrowPlatform()) {
    length = ::GetTempPathW(capacity, buffer);
  } else {
    CountNarrowCall();
    char narrow[MAX_PATH];
    length = ::GetTempPathA(MAX_PATH, narrow);
    if (length == 0 || length >= MAX_PATH) return length;
    length = static_cast<DWORD>(ToWide(narrow, buffer, static_cast<int>(capacity)));
  }
  if (length > 0 && length < capacity && GetFileAttributesW(buffer) == INVALID_FILE_ATTRIBUTES) {
    CreateDirectoryW(buffer, nullptr);
  }
  return length;
}

UINT GetTempFileNameW(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR buffer) {
  if (!IsNarrowPlatform()) return ::GetTempFileNameW(folder, prefix, unique, buffer);
  CountNarrowCall();
  char narrow[MAX_PATH];
  const UINT result = ::GetTempFileNameA(NarrowArg(folder), NarrowArg(prefix), unique, narrow);
  if (result) ToWide(narrow, buffer, MAX_PATH);
  return result;
}

DWORD GetShortPathNameW(LPCWSTR longPath, LPWSTR buffer, DWORD capacity) {
  if (!IsNarrowPlatform()) return ::GetShortPathNameW(longPath, buffer, capacity);
  CountNarrowCall();
  char narrow[MAX_PATH];
  const DWORD length = ::GetShortPathNameA(NarrowArg(longPath), narrow, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return length;
  return static_cast<DWORD>(ToWide(narrow, buffer, static_cast<int>(capacity)));
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD capacity) {
  if (!IsNarrowPlatform()) return ::GetModuleFileNameW(module, buffer, capacity);
  CountNarrowCall();
  char narrow[MAX_PATH];
  const DWORD length = ::GetModuleFileNameA(module, narrow, MAX_PATH);
  if (length == 0) return 0;
  return static_cast<DWORD>(ToWide(narrow, buffer, static_cast<int>(capacity)));
}

DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD capacity) {
  if (!IsNarrowPlatform()) return ::GetEnvironmentVariableW(name, buffer, capacity);
  CountNarrowCall();
  NarrowOut narrow(static_cast<int>(capacity));
  const DWORD length = ::GetEnvironmentVariableA(NarrowArg(name), narrow.Data(), narrow.Capacity());
  if (length == 0) return 0;
  if (length >= static_cast<DWORD>(narrow.Capacity())) return length;  // size needed
  return static_cast<DWORD>(ToWide(narrow.Data(), buffer, static_cast<int>(capacity)));
}

HANDLE OpenSemaphoreW(DWORD access, BOOL inherit, LPCWSTR name) {
  if (!IsNarrowPlatform()) return ::OpenSemaphoreW(access, inherit, name);
  CountNarrowCall();
  return ::OpenSemaphoreA(access, inherit, NarrowArg(name));
}

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES security, LONG initial, LONG maximum, LPCWSTR name) {
  if (!IsNarrowPlatform()) return ::CreateSemaphoreW(security, initial, maximum, name);
  CountNarrowCall();
  return ::CreateSemaphoreA(security, initial, maximum, NarrowArg(name));
}

// ---- Registry ----

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR className, DWORD options, REGSAM access,
                     LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition) {
  if (!IsNarrowPlatform())
    return ::RegCreateKeyExW(key, subKey, reserved, className, options, access, security, result, disposition);
  CountNarrowCall();
  NarrowArg narrowClass(className);
  return ::RegCreateKeyExA(key, NarrowArg(subKey), reserved, narrowClass.Mutable(), options, access, security,
                           result, disposition);
}

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result) {
  if (!IsNarrowPlatform()) return ::RegOpenKeyExW(key, subKey, options, access, result);
  CountNarrowCall();
  return ::RegOpenKeyExA(key, NarrowArg(subKey), options, access, result);
}

LONG RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
  if (!IsNarrowPlatform()) return ::RegQueryValueExW(key, name, reserved, type, data, size);
  CountNarrowCall();
  NarrowArg narrowName(name);
  DWORD valueType = 0, narrowSize = 0;
  LONG status = ::RegQueryValueExA(key, narrowName, reserved, &valueType, nullptr, &narrowSize);
  if (status != ERROR_SUCCESS) return status;
  if (type) *type = valueType;
  if (!IsStringType(valueType)) return ::RegQueryValueExA(key, narrowName, reserved, nullptr, data, size);
  std::unique_ptr<char[]> narrow(new (std::nothrow) char[narrowSize + 1]());
  if (!narrow) return ERROR_NOT_ENOUGH_MEMORY;
  status = ::RegQueryValueExA(key, narrowName, reserved, nullptr, reinterpret_cast<LPBYTE>(narrow.get()),
                              &narrowSize);
  if (status != ERROR_SUCCESS) return status;
  return NarrowValueToWide(narrow.get(), narrowSize, data, size);
}

LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
  if (!IsNarrowPlatform()) return ::RegSetValueExW(key, name, reserved, type, data, size);
  CountNarrowCall();
  if (!IsStringType(type) || !data) return ::RegSetValueExA(key, NarrowArg(name), reserved, type, data, size);
  NarrowArg text(reinterpret_cast<LPCWSTR>(data), false, static_cast<int>(size / sizeof(wchar_t)));
  return ::RegSetValueExA(key, NarrowArg(name), reserved, type, reinterpret_cast<const BYTE*>(text.Mutable()),
                          static_cast<DWORD>(text.Size()));
}

LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
  if (!IsNarrowPlatform()) return ::RegDeleteKeyW(key, subKey);
  CountNarrowCall();
  return ::RegDeleteKeyA(key, NarrowArg(subKey));
}

LONG RegDeleteValueW(HKEY key, LPCWSTR name) {
  if (!IsNarrowPlatform()) return ::RegDeleteValueW(key, name);
  CountNarrowCall();
  return ::RegDeleteValueA(key, NarrowArg(name));
}

LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD reserved, LPWSTR className,
                   LPDWORD classChars, PFILETIME lastWrite) {
  if (!IsNarrowPlatform())
    return ::RegEnumKeyExW(key, index, name, nameChars, reserved, className, classChars, lastWrite);
  CountNarrowCall();
  NarrowOut narrowName(static_cast<int>(*nameChars));
  DWORD narrowChars = static_cast<DWORD>(narrowName.Capacity());
  const LONG status =
      ::RegEnumKeyExA(key, index, narrowName.Data(), &narrowChars, reserved, nullptr, nullptr, lastWrite);
  if (status != ERROR_SUCCESS) return status;
  const int length = ToWide(narrowName.Data(), name, static_cast<int>(*nameChars));
  *nameChars = static_cast<DWORD>(length);
  if (className && classChars && *classChars) className[0] = L'\0';
  if (classChars) *classChars = 0;
  return ERROR_SUCCESS;
}

LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD reserved, LPDWORD type,
                   LPBYTE data, LPDWORD size) {
  if (!IsNarrowPlatform()) return ::RegEnumValueW(key, index, name, nameChars, reserved, type, data, size);
  CountNarrowCall();
  NarrowOut narrowName(static_cast<int>(*nameChars));
  DWORD narrowChars = static_cast<DWORD>(narrowName.Capacity());
  DWORD valueType = 0, narrowSize = 0;
  LONG status = ::RegEnumValueA(key, index, narrowName.Data(), &narrowChars, reserved, &valueType, nullptr,
                                &narrowSize);
  if (status != ERROR_SUCCESS) return status;
  const int length = ToWide(narrowName.Data(), name, static_cast<int>(*nameChars));
  *nameChars = static_cast<DWORD>(length);
  if (type) *type = valueType;
  if (!data && !size) return ERROR_SUCCESS;
  std::unique_ptr<char[]> narrow(new (std::nothrow) char[narrowSize + 1]());
  if (!narrow) return ERROR_NOT_ENOUGH_MEMORY;
  narrowChars = static_cast<DWORD>(narrowName.Capacity());
  status = ::RegEnumValueA(key, index, narrowName.Data(), &narrowChars, reserved, nullptr,
                           reinterpret_cast<LPBYTE>(narrow.get()), &narrowSize);
  if (status != ERROR_SUCCESS) return status;
  if (IsStringType(valueType)) return NarrowValueToWide(narrow.get(), narrowSize, data, size);
  if (data && (!size || *size < narrowSize)) {
    if (size) *size = narrowSize;
    return ERROR_MORE_DATA;
  }
  if (data) CopyMemory(data, narrow.get(), narrowSize);
  if (size) *size = narrowSize;
  return ERROR_SUCCESS;
}

// ---- Processes and shell ----

BOOL CreateProcessW(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processSecurity,
                    LPSECURITY_ATTRIBUTES threadSecurity, BOOL inherit, DWORD flags, LPVOID environment,
                    LPCWSTR folder, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION info) {
  if (!IsNarrowPlatform())
    return ::CreateProcessW(application, commandLine, processSecurity, threadSecurity, inherit, flags, environment,
                            folder, startup, info);
  CountNarrowCall();
  STARTUPINFOA narrowStartup{};
  CopyMemory(&narrowStartup, startup, sizeof narrowStartup);  // same layout, text pointers replaced below
  narrowStartup.cb = sizeof narrowStartup;
  NarrowArg desktop(startup->lpDesktop), title(startup->lpTitle);
  narrowStartup.lpDesktop = desktop.Mutable();
  narrowStartup.lpTitle = title.Mutable();
  NarrowArg command(commandLine);
  return ::CreateProcessA(NarrowArg(application), command.Mutable(), processSecurity, threadSecurity, inherit, flags,
                          environment, NarrowArg(folder), &narrowStartup, info);
}

HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR folder, INT show) {
  if (!IsNarrowPlatform()) return ::ShellExecuteW(owner, verb, file, parameters, folder, show);
  CountNarrowCall();
  return ::ShellExecuteA(owner, NarrowArg(verb), NarrowArg(file), NarrowArg(parameters), NarrowArg(folder), show);
}

LPCWSTR GetCommandLineW() {
  if (!IsNarrowPlatform()) return ::GetCommandLineW();
  CountNarrowCall();
  // Converted once; the process command line does not change.
  static wchar_t* converted = nullptr;
  if (!converted) {
    const char* narrow = ::GetCommandLineA();
    const int chars = MultiByteToWideChar(CP_ACP, 0, narrow, -1, nullptr, 0);
    auto* buffer = static_cast<wchar_t*>(GlobalAlloc(GPTR, (chars + 1) * sizeof(wchar_t)));
    if (!buffer) return L"";
    MultiByteToWideChar(CP_ACP, 0, narrow, -1, buffer, chars);
    converted = buffer;
  }
  return converted;
}

LPCWSTR CommandLineArguments() {
  const wchar_t* p = GetCommandLineW();
  if (*p == L'"') {
    ++p;
    while (*p && *p != L'"') ++p;
    if (*p) ++p;
  } else {
    while (*p && *p != L' ' && *p != L'\t') ++p;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  return p;
}

BOOL GetComputerNameW(LPWSTR buffer, LPDWORD capacity) {
  if (!IsNarrowPlatform()) return ::GetComputerNameW(buffer, capacity);
  CountNarrowCall();
  char narrow[MAX_COMPUTERNAME_LENGTH * 2 + 2];
  DWORD narrowSize = sizeof narrow;
  if (!::GetComputerNameA(narrow, &narrowSize)) return FALSE;
  *capacity = static_cast<DWORD>(ToWide(narrow, buffer, static_cast<int>(*capacity)));
  return TRUE;
}

// ---- Windows and dialogs ----

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsNarrowPlatform()) return ::SendMessageW(window, message, wParam, lParam);
  CountNarrowCall();
  if (IsTextSettingMessage(message)) {
    NarrowArg text(reinterpret_cast<LPCWSTR>(lParam));
    return ::SendMessageA(window, message, wParam, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(text)));
  }
  if (message == WM_GETTEXT) {
    const int capacity = static_cast<int>(wParam);
    NarrowOut narrow(capacity);
    const LRESULT length = ::SendMessageA(window, WM_GETTEXT, narrow.Capacity(), reinterpret_cast<LPARAM>(narrow.Data()));
    if (length <= 0) return length;
    return ToWide(narrow.Data(), reinterpret_cast<LPWSTR>(lParam), capacity);
  }
  if (message == LB_GETTEXT || message == CB_GETLBTEXT) {
    // The caller's buffer is sized for the item's length in wide characters.
    const UINT lengthMessage = message == LB_GETTEXT ? LB_GETTEXTLEN : CB_GETLBTEXTLEN;
    const LRESULT narrowLength = ::SendMessageA(window, lengthMessage, wParam, 0);
    if (narrowLength < 0) return narrowLength;
    std::unique_ptr<char[]> narrow(new (std::nothrow) char[narrowLength + 1]());
    if (!narrow) return -1;
    const LRESULT length = ::SendMessageA(window, message, wParam, reinterpret_cast<LPARAM>(narrow.get()));
    if (length < 0) return length;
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
  return ::CallWindowProcA(proc, window, message, wParam, lParam);
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsNarrowPlatform()) return ::DefWindowProcW(window, message, wParam, lParam);
  CountNarrowCall();
  return ::DefWindowProcA(window, message, wParam, lParam);
}

ATOM RegisterClassExW(const WNDCLASSEXW* windowClass) {
  if (!IsNarrowPlatform()) return ::RegisterClassExW(windowClass);
  CountNarrowCall();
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
  NarrowArg filter(request->lpstrFilter, false, request->lpstrFilter ? DoubleNulLength(request->lpstrFilter) : -1);
  narrow.lpstrFilter = filter;
  narrow.nFilterIndex = request->nFilterIndex;
  NarrowOut file(static_cast<int>(request->nMaxFile));
  if (request->lpstrFile && file.Data()) {
    WideCharToMultiByte(CP_ACP, 0, request->lpstrFile, -1, file.Data(), file.Capacity(), nullptr, nullptr);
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
  const bool isText = (flags & (MF_BITMAP | MF_OWNERDRAW)) == 0;
  if (!isText) return ::ModifyMenuA(menu, position, flags, idNew, reinterpret_cast<LPCSTR>(item));
  return ::ModifyMenuA(menu, position, flags, idNew, NarrowArg(item));
}

BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info) {
  if (!IsNarrowPlatform()) return ::GetMenuItemInfoW(menu, item, byPosition, info);
  CountNarrowCall();
  MENUITEMINFOA narrow{};
  CopyMemory(&narrow, info, sizeof narrow);
  narrow.cbSize = sizeof narrow;
  const bool wantsText = (info->fMask & (MIIM_STRING | MIIM_TYPE)) != 0 && info->dwTypeData && info->cch > 0;
  NarrowOut text(wantsText ? static_cast<int>(info->cch) : 0);
  if (wantsText) {
    narrow.dwTypeData = text.Data();
    narrow.cch = static_cast<UINT>(text.Capacity());
  }
  if (!::GetMenuItemInfoA(menu, item, byPosition, &narrow)) return FALSE;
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
  return ::GetTextExtentPoint32A(dc, narrow, narrow.Size(), size);
}

int DrawTextW(HDC dc, LPCWSTR text, int length, LPRECT rect, UINT format) {
  if (!IsNarrowPlatform()) return ::DrawTextW(dc, text, length, rect, format);
  CountNarrowCall();
  NarrowArg narrow(text, false, length);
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
  NarrowOut narrow(capacity > 0 ? capacity : 80);
  const int length = ::GetDateFormatA(locale, flags, date, NarrowArg(format), narrow.Data(), narrow.Capacity());
  if (length == 0) return 0;
  if (capacity == 0) return length;
  return ToWide(narrow.Data(), buffer, capacity) + 1;
}

int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR buffer, int capacity) {
  if (!IsNarrowPlatform()) return ::GetTimeFormatW(locale, flags, time, format, buffer, capacity);
  CountNarrowCall();
  NarrowOut narrow(capacity > 0 ? capacity : 80);
  const int length = ::GetTimeFormatA(locale, flags, time, NarrowArg(format), narrow.Data(), narrow.Capacity());
  if (length == 0) return 0;
  if (capacity == 0) return length;
  return ToWide(narrow.Data(), buffer, capacity) + 1;
}

}  // namespace Sys

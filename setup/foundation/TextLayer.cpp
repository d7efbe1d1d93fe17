#include "TextLayer.h"

#include <memory>

#include "TextConversion.h"

namespace Sys {
namespace {

// Narrow calls made by this process, for the tests that the NT family makes none.
long& NarrowCalls() {
  static long count = 0;
  return count;
}

}  // namespace

namespace text {

void CountNarrowCall() { InterlockedIncrement(&NarrowCalls()); }

}  // namespace text

using namespace text;

bool IsNarrowPlatform() {
  // GetVersion sets its top bit on the 95/98/Me family, so this unsigned comparison tests just
  // that bit. The static keeps the first answer, as the platform cannot change while the process
  // runs.
  static const bool narrow = GetVersion() >= 0x80000000u;
  return narrow;
}

long NarrowCallCount() { return NarrowCalls(); }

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
  // The size stays split in two 32-bit halves, and readers must join them: a 5 GB file has 1 in
  // the high half and 0x40000000 in the low one.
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
  // The entry is widened because AttributeDataFromFindData takes the wide form. The names in it go
  // no further; attributes, times and size are what reach the caller. A failed search has already
  // returned, leaving data unwritten.
  FindDataToWide(narrow, &entry);
  AttributeDataFromFindData(entry, data);
  return TRUE;
}

HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data) {
  if (!IsNarrowPlatform()) return ::FindFirstFileW(pattern, data);
  CountNarrowCall();
  WIN32_FIND_DATAA narrow{};
  HANDLE find = ::FindFirstFileA(NarrowArg(pattern), &narrow);
  // Data is written only when the search succeeds. The handle is the system's own, so the caller
  // passes it to FindNextFileW, which makes the same platform choice, and closes it with
  // FindClose.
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
    // This refusal comes before the count and before any file call, so a delayed request leaves
    // both files as they were and GetLastError tells the caller why.
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
  }
  CountNarrowCall();
  NarrowArg source(from), target(to);
  // Without a target the source is deleted. The test uses the caller's wide pointer and has to
  // precede the lines below, which need a real target name.
  if (!to) return ::DeleteFileA(source);
  // MoveFileA fails when the target exists, so a requested replacement has to remove it first.
  // Without the flag the existing target stays and MoveFileA reports the failure.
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
  // The narrow call returns the length without the NUL when the path fits, and the size it needs
  // when it does not. Zero or a value of MAX_PATH and above therefore means there is no path to
  // convert, and the number is passed on as it is. C:\WINDOWS gives 10 and goes on to ToWide.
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
    // GetTempPath takes the capacity first and the buffer second, the reverse of the two folder
    // calls above.
    length = ::GetTempPathA(MAX_PATH, narrow);
    if (length == 0 || length >= MAX_PATH) return length;
    length = static_cast<DWORD>(ToWide(narrow, buffer, static_cast<int>(capacity)));
  }
  // This step serves both platforms. A length below capacity shows that buffer really holds the
  // path; a larger value is a needed size. The unqualified calls go through this layer's wrappers,
  // so they count themselves when narrow. The result of CreateDirectoryW is not looked at: the
  // path is returned either way.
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
  // The result is the unique number used in the name, not a length, so it cannot bound the
  // conversion. The function has no capacity parameter; by the system's contract the caller's
  // buffer holds MAX_PATH characters.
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
  // The needed size is in bytes and includes the NUL. A character takes one byte or more in the
  // ANSI code page, so a caller that allocates this many wide characters and asks again has enough
  // room.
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
  // The first query fetches type and size without data, because the type decides whether
  // conversion is needed. The caller receives the type even if its buffer later proves too small.
  LONG status = ::RegQueryValueExA(key, narrowName, reserved, &valueType, nullptr, &narrowSize);
  if (status != ERROR_SUCCESS) return status;
  if (type) *type = valueType;
  // Binary and numeric values need no conversion, so the caller's own data and size pointers go
  // straight to the system, which also reports a short buffer itself.
  if (!IsStringType(valueType)) return ::RegQueryValueExA(key, narrowName, reserved, nullptr, data, size);
  // Registry text may be stored without a NUL. The extra byte and the zero fill by the trailing ()
  // make sure the narrow copy ends in one.
  std::unique_ptr<char[]> narrow(new (std::nothrow) char[narrowSize + 1]());
  if (!narrow) return ERROR_NOT_ENOUGH_MEMORY;
  status = ::RegQueryValueExA(key, narrowName, reserved, nullptr, reinterpret_cast<LPBYTE>(narrow.get()),
                              &narrowSize);
  if (status != ERROR_SUCCESS) return status;
  // Sizes are in bytes on both sides, so they change with the conversion: "abc" with its NUL is 4
  // narrow bytes but 8 wide ones. That is why even a size request has to read the text first.
  return NarrowValueToWide(narrow.get(), narrowSize, data, size);
}

LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
  if (!IsNarrowPlatform()) return ::RegSetValueExW(key, name, reserved, type, data, size);
  CountNarrowCall();
  if (!IsStringType(type) || !data) return ::RegSetValueExA(key, NarrowArg(name), reserved, type, data, size);
  // The character count is taken from size rather than found by searching for a NUL, so text with
  // NULs inside keeps its full length. A size of 8 bytes gives 4 characters.
  NarrowArg text(reinterpret_cast<LPCWSTR>(data), false, static_cast<int>(size / sizeof(wchar_t)));
  return ::RegSetValueExA(key, NarrowArg(name), reserved, type, reinterpret_cast<const BYTE*>(text.Mutable()),
                          static_cast<DWORD>(text.Size()));
}

LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
  if (!IsNarrowPlatform()) return ::RegDeleteKeyW(key, subKey);
  CountNarrowCall();
  // The families differ here: on 95/98/Me the system deletes the key with everything below it,
  // while on NT it refuses a key that still has subkeys.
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
  // nameChars goes in as the capacity of name and comes out as the length without the NUL, so an
  // enumeration loop must set it again before each index.
  NarrowOut narrowName(static_cast<int>(*nameChars));
  DWORD narrowChars = static_cast<DWORD>(narrowName.Capacity());
  const LONG status =
      ::RegEnumKeyExA(key, index, narrowName.Data(), &narrowChars, reserved, nullptr, nullptr, lastWrite);
  if (status != ERROR_SUCCESS) return status;
  const int length = ToWide(narrowName.Data(), name, static_cast<int>(*nameChars));
  *nameChars = static_cast<DWORD>(length);
  // The class name is not requested from the system; a caller that asked for it gets an empty text
  // of length 0.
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
  // The first call replaced narrowChars with the length of the name. The capacity has to be
  // restored, or the second call would find its name buffer too small.
  narrowChars = static_cast<DWORD>(narrowName.Capacity());
  status = ::RegEnumValueA(key, index, narrowName.Data(), &narrowChars, reserved, nullptr,
                           reinterpret_cast<LPBYTE>(narrow.get()), &narrowSize);
  if (status != ERROR_SUCCESS) return status;
  if (IsStringType(valueType)) return NarrowValueToWide(narrow.get(), narrowSize, data, size);
  // Non-text data is copied only if it fits whole. Otherwise the caller learns the needed size,
  // and a buffer passed without a size is refused because its capacity is unknown.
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
  // These conversions are named locals because narrowStartup keeps pointers into them, and they
  // must live until CreateProcessA returns. The copied structure still holds wide pointers until
  // the next two assignments.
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
    // A failed allocation leaves converted null, so the next call tries again. On success the
    // block is kept for the life of the process, and callers must not free it.
    if (!buffer) return L"";
    MultiByteToWideChar(CP_ACP, 0, narrow, -1, buffer, chars);
    converted = buffer;
  }
  return converted;
}

LPCWSTR CommandLineArguments() {
  const wchar_t* p = GetCommandLineW();
  // For "C:\My App\setup.exe" /q the quoted branch passes the blank inside the path, stops after
  // the closing quote, and the final loop leaves p at /q. A missing closing quote ends at the NUL
  // and yields an empty text. The result points into the command line itself, not into a copy.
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
  // Two bytes are allowed for each character, as a double-byte code page may need them: 15 * 2 + 2
  // gives 32 bytes.
  char narrow[MAX_COMPUTERNAME_LENGTH * 2 + 2];
  DWORD narrowSize = sizeof narrow;
  if (!::GetComputerNameA(narrow, &narrowSize)) return FALSE;
  *capacity = static_cast<DWORD>(ToWide(narrow, buffer, static_cast<int>(*capacity)));
  return TRUE;
}

}  // namespace Sys

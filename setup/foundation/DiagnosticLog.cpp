#include "DiagnosticLog.h"

#include <cstdarg>

#include "FormatW.h"
#include "Handles.h"
#include "PathLinks.h"
#include "SystemErrorText.h"
#include "TextLayer.h"

namespace {

const wchar_t kLogName[] = L"Quellsafe Setup.log";
const wchar_t kPreviousLogName[] = L"Quellsafe Setup.1.log";
constexpr int kLineChars = 2048;
// Each wide character becomes at most three UTF-8 bytes (a surrogate pair, two characters, four).
constexpr int kLineBytes = 3 * kLineChars + 64;

struct LogState {
  CRITICAL_SECTION lock;
  bool lockReady = false;
  HANDLE file = INVALID_HANDLE_VALUE;
  bool seekBeforeWrite = false;  // 95/98/Me know no append-only access
  wchar_t path[MAX_PATH] = {};
  DWORD runStart = 0;  // where this run's lines begin in the file
};
// The one diagnostic log of the process.
LogState& TheLog() {
  static LogState log;
  return log;
}

// UTF-8 of the wide text, without a terminating zero; an unpaired surrogate becomes U+FFFD.
int ToUtf8(const wchar_t* text, char* out, int capacity) {
  int used = 0;
  for (const wchar_t* p = text; *p; ++p) {
    unsigned long code = static_cast<unsigned short>(*p);
    if (code >= 0xD800 && code <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<unsigned short>(p[1]) - 0xDC00);
      ++p;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = 0xFFFD;
    }
    char bytes[4];
    int count;
    if (code < 0x80) {
      bytes[0] = static_cast<char>(code);
      count = 1;
    } else if (code < 0x800) {
      bytes[0] = static_cast<char>(0xC0 | (code >> 6));
      bytes[1] = static_cast<char>(0x80 | (code & 0x3F));
      count = 2;
    } else if (code < 0x10000) {
      bytes[0] = static_cast<char>(0xE0 | (code >> 12));
      bytes[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | (code & 0x3F));
      count = 3;
    } else {
      bytes[0] = static_cast<char>(0xF0 | (code >> 18));
      bytes[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      bytes[3] = static_cast<char>(0x80 | (code & 0x3F));
      count = 4;
    }
    if (used + count > capacity) break;
    for (int i = 0; i < count; ++i) out[used++] = bytes[i];
  }
  return used;
}

void WriteBytes(const char* bytes, DWORD count) {
  LogState& log = TheLog();
  if (log.seekBeforeWrite) SetFilePointer(log.file, 0, nullptr, FILE_END);
  DWORD written = 0;
  WriteFile(log.file, bytes, count, &written, nullptr);
}

// A link in the file's place or in a folder on the way to it, looked for before the file is opened, so that no new
// file is made at the end of a link.
bool LinkOnTheWay(const wchar_t* path) {
  wchar_t link[MAX_PATH];
  return FindLinkOnPath(path, link);
}

// The handle reaches the file named, itself: not a link in its place, not a second name of another file, and no
// link on the way to it (the system's final path is the name given). The log's folder may be the user's, the writer
// an administrator: through a link the lines would go into a file of the user's choice.
bool IsOpenedAsItself(HANDLE file, const wchar_t* path) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || information.nNumberOfLinks > 1) {
    return false;
  }
  return OpenedAsNamed(file, path) && !LinkOnTheWay(path);
}

// An empty file, or one that begins as this product's logs do: the byte-order mark and a time-stamped line
// ("2027-01-05 02:26:24.123 [..."). Anything else is someone's file, never emptied to make room for a log.
bool IsEmptyOrDiagnosticLog(HANDLE file) {
  char head[28] = {};
  DWORD read = 0;
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  if (!ReadFile(file, head, sizeof head, &read, nullptr)) return false;
  if (read == 0) return true;
  if (read < 3 || static_cast<unsigned char>(head[0]) != 0xEF || static_cast<unsigned char>(head[1]) != 0xBB ||
      static_cast<unsigned char>(head[2]) != 0xBF) {
    return false;
  }
  if (read == 3) return true;
  static const char kShape[] = "0000-00-00 00:00:00.000 [";  // 0: a digit
  if (read < 3 + sizeof kShape - 1) return false;
  for (size_t i = 0; i + 1 < sizeof kShape; ++i) {
    const char c = head[3 + i];
    if (kShape[i] == '0' ? (c < '0' || c > '9') : c != kShape[i]) return false;
  }
  return true;
}

HANDLE OpenForAppending(const wchar_t* path, DWORD* error) {
  if (Sys::IsNarrowPlatform()) {
    TheLog().seekBeforeWrite = true;
    HANDLE file = Sys::CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) *error = GetLastError();
    return file;
  }
  if (LinkOnTheWay(path)) {
    *error = Diag::kLogReachedThroughLink;
    return INVALID_HANDLE_VALUE;
  }
  // Append-only access: the setup and the uninstaller it starts for a rollback may both write, and each line
  // lands whole at the end.
  UniqueHandle file(Sys::CreateFileW(path, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) {
    *error = GetLastError();
    return INVALID_HANDLE_VALUE;
  }
  if (!IsOpenedAsItself(file.Get(), path)) {
    *error = Diag::kLogReachedThroughLink;
    return INVALID_HANDLE_VALUE;
  }
  return file.Release();
}

// Empties the file at `path` when it is a log of this product (or empty, or new), opened as itself; false, with the
// error code, when it cannot or may not.
bool EmptyFile(const wchar_t* path, DWORD* error) {
  const bool narrow = Sys::IsNarrowPlatform();
  if (!narrow && LinkOnTheWay(path)) {
    *error = Diag::kLogReachedThroughLink;
    return false;
  }
  const DWORD flags = narrow ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
  UniqueHandle file(Sys::CreateFileW(path, GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                     flags, nullptr));
  if (!file) {
    *error = GetLastError();
    return false;
  }
  if (!narrow && !IsOpenedAsItself(file.Get(), path)) {
    *error = Diag::kLogReachedThroughLink;
    return false;
  }
  if (!IsEmptyOrDiagnosticLog(file.Get())) {
    *error = Diag::kLogFileNotALog;
    return false;
  }
  SetFilePointer(file.Get(), 0, nullptr, FILE_BEGIN);
  if (!SetEndOfFile(file.Get())) {
    *error = GetLastError();
    return false;
  }
  return true;
}

// Opens the log file at `path` for this run's lines, emptied first with `replace`.
HANDLE OpenLogFile(const wchar_t* path, bool replace, DWORD* error) {
  if (replace && !EmptyFile(path, error)) return INVALID_HANDLE_VALUE;
  return OpenForAppending(path, error);
}

// Makes `file` the log; called with the lock held.
void Adopt(HANDLE file, const wchar_t* path) {
  LogState& log = TheLog();
  log.file = file;
  lstrcpynW(log.path, path, MAX_PATH);
  log.runStart = GetFileSize(file, nullptr);
  if (log.runStart == 0) {
    WriteBytes("\xEF\xBB\xBF", 3);
    log.runStart = 3;
  }
}

// Writes the lines this run has written to the current log into `target`; called with the lock held.
void CopyRunSoFar(HANDLE target) {
  LogState& log = TheLog();
  UniqueHandle source(Sys::CreateFileW(log.path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  WriteFile(target, "\xEF\xBB\xBF", 3, &written, nullptr);
  if (!source || SetFilePointer(source.Get(), static_cast<LONG>(log.runStart), nullptr, FILE_BEGIN) ==
                     INVALID_SET_FILE_POINTER)
    return;
  char block[8192];
  DWORD read = 0;
  while (ReadFile(source.Get(), block, sizeof block, &read, nullptr) && read > 0) {
    if (log.seekBeforeWrite) SetFilePointer(target, 0, nullptr, FILE_END);
    WriteFile(target, block, read, &written, nullptr);
  }
}

// Appends `message` at `out` (room for `capacity` characters with the zero) on one line: line breaks of message
// texts become " | ", other control characters blanks.
void AppendFlattened(wchar_t* out, int capacity, const wchar_t* message) {
  int used = 0;
  for (const wchar_t* in = message; *in && used < capacity - 1; ++in) {
    if (*in == L'\r') continue;
    if (*in == L'\n') {
      for (const wchar_t* bar = L" | "; *bar && used < capacity - 1; ++bar) out[used++] = *bar;
      continue;
    }
    out[used++] = (*in < L' ') ? L' ' : *in;
  }
  out[used] = L'\0';
}

}  // namespace

namespace Diag {

bool LogPath(wchar_t (&path)[MAX_PATH], bool previous) {
  wchar_t folder[MAX_PATH];
  const DWORD length = Sys::GetTempPathW(MAX_PATH, folder);
  if (length == 0 || length >= MAX_PATH) return false;
  return FormatFits(path, MAX_PATH, L"%s%s%s", folder, folder[length - 1] == L'\\' ? L"" : L"\\",
                    previous ? kPreviousLogName : kLogName);
}

void Start(bool continueCurrent) {
  wchar_t path[MAX_PATH];
  if (!LogPath(path, false)) {
    Stop();
    return;
  }
  if (!continueCurrent) {
    Stop();
    wchar_t previous[MAX_PATH];
    if (LogPath(previous, true)) {
      Sys::DeleteFileW(previous);
      Sys::MoveFileExW(path, previous, MOVEFILE_REPLACE_EXISTING);
    }
  }
  DWORD error = 0;
  StartAt(path, true, &error);
}

bool StartAt(const wchar_t* path, bool continueCurrent, DWORD* error) {
  LogState& log = TheLog();
  if (!log.lockReady) {
    InitializeCriticalSection(&log.lock);
    log.lockReady = true;
  }
  Stop();
  HANDLE file = OpenLogFile(path, !continueCurrent, error);
  if (file == INVALID_HANDLE_VALUE) return false;
  EnterCriticalSection(&log.lock);
  Adopt(file, path);
  LeaveCriticalSection(&log.lock);
  return true;
}

bool MoveTo(const wchar_t* path, DWORD* error) {
  LogState& log = TheLog();
  if (!Active()) return StartAt(path, false, error);
  if (lstrcmpiW(path, log.path) == 0) return true;
  HANDLE file = OpenLogFile(path, true, error);
  if (file == INVALID_HANDLE_VALUE) return false;
  Line(L"The log of this run continues in %s", path);
  EnterCriticalSection(&log.lock);
  CopyRunSoFar(file);
  CloseHandle(log.file);
  log.file = INVALID_HANDLE_VALUE;
  Adopt(file, path);
  LeaveCriticalSection(&log.lock);
  return true;
}

void ErrorText(DWORD error, wchar_t* text, int capacity) {
  if (error == kLogReachedThroughLink) {
    lstrcpynW(text, L"it is reached through a link (a junction or symbolic link on its path or in its place) or is a "
                    L"second name of another file; the log is never written there", capacity);
  } else if (error == kLogFileNotALog) {
    lstrcpynW(text, L"the file is there and is not a diagnostic log of this setup; it is left as it is", capacity);
  } else {
    SystemErrorText(error, text, capacity);
  }
}

const wchar_t* CurrentPath() { return Active() ? TheLog().path : L""; }

void Stop() {
  LogState& log = TheLog();
  if (!log.lockReady) return;
  EnterCriticalSection(&log.lock);
  if (log.file != INVALID_HANDLE_VALUE) CloseHandle(log.file);
  log.file = INVALID_HANDLE_VALUE;
  log.path[0] = L'\0';
  LeaveCriticalSection(&log.lock);
}

bool Active() { return TheLog().lockReady && TheLog().file != INVALID_HANDLE_VALUE; }

void Line(const wchar_t* format, ...) {
  LogState& log = TheLog();
  if (!Active()) return;
  static_assert(kLineChars > 64, "room for the time stamp");
  wchar_t text[kLineChars];
  SYSTEMTIME now;
  GetLocalTime(&now);
  int used = FormatToBufferF(text, kLineChars, L"%04u-%02u-%02u %02u:%02u:%02u.%03u [%lu] ", now.wYear, now.wMonth,
                             now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds,
                             static_cast<unsigned long>(GetCurrentThreadId()));
  wchar_t message[kLineChars];
  va_list args;
  va_start(args, format);
  FormatToBuffer(message, kLineChars, format, args);
  va_end(args);
  AppendFlattened(text + used, kLineChars - used, message);
  char bytes[kLineBytes];
  int length = ToUtf8(text, bytes, kLineBytes - 2);
  bytes[length++] = '\r';
  bytes[length++] = '\n';
  EnterCriticalSection(&log.lock);
  if (log.file != INVALID_HANDLE_VALUE) WriteBytes(bytes, static_cast<DWORD>(length));
  LeaveCriticalSection(&log.lock);
}

void Failure(const wchar_t* what, const wchar_t* object, DWORD error) {
  if (!Active()) return;
  wchar_t reason[512];
  ErrorText(error, reason, 512);
  Line(L"FAILED: %s %s: %s (%lu)", what, object ? object : L"", reason, static_cast<unsigned long>(error));
}

Phase::Phase(const wchar_t* name) : name_(name), startTicks_(GetTickCount()) { Line(L"Phase %s: start", name_); }

Phase::~Phase() {
  Line(L"Phase %s: end (%s, %lu ms)", name_, succeeded_ ? L"succeeded" : L"failed",
       static_cast<unsigned long>(GetTickCount() - startTicks_));
}

}  // namespace Diag

#include "DiagnosticLog.h"

#include <cstdarg>

#include "FormatW.h"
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
};
LogState g_log;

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
  if (g_log.seekBeforeWrite) SetFilePointer(g_log.file, 0, nullptr, FILE_END);
  DWORD written = 0;
  WriteFile(g_log.file, bytes, count, &written, nullptr);
}

HANDLE OpenForAppending(const wchar_t* path) {
  if (Sys::IsNarrowPlatform()) {
    g_log.seekBeforeWrite = true;
    return Sys::CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  // Append-only access: the setup and the uninstaller it starts for a rollback may both write, and each line
  // lands whole at the end.
  return Sys::CreateFileW(path, FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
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
  return FormatToBufferF(path, MAX_PATH, L"%s%s%s", folder, folder[length - 1] == L'\\' ? L"" : L"\\",
                         previous ? kPreviousLogName : kLogName) < MAX_PATH - 1;
}

void Start(bool continueCurrent) {
  if (!g_log.lockReady) {
    InitializeCriticalSection(&g_log.lock);
    g_log.lockReady = true;
  }
  Stop();
  wchar_t path[MAX_PATH];
  if (!LogPath(path, false)) return;
  if (!continueCurrent) {
    wchar_t previous[MAX_PATH];
    if (LogPath(previous, true)) {
      Sys::DeleteFileW(previous);
      Sys::MoveFileExW(path, previous, MOVEFILE_REPLACE_EXISTING);
    }
  }
  HANDLE file = OpenForAppending(path);
  if (file == INVALID_HANDLE_VALUE) return;
  EnterCriticalSection(&g_log.lock);
  g_log.file = file;
  if (GetFileSize(file, nullptr) == 0) WriteBytes("\xEF\xBB\xBF", 3);
  LeaveCriticalSection(&g_log.lock);
}

void Stop() {
  if (!g_log.lockReady) return;
  EnterCriticalSection(&g_log.lock);
  if (g_log.file != INVALID_HANDLE_VALUE) CloseHandle(g_log.file);
  g_log.file = INVALID_HANDLE_VALUE;
  LeaveCriticalSection(&g_log.lock);
}

bool Active() { return g_log.lockReady && g_log.file != INVALID_HANDLE_VALUE; }

void Line(const wchar_t* format, ...) {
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
  EnterCriticalSection(&g_log.lock);
  if (g_log.file != INVALID_HANDLE_VALUE) WriteBytes(bytes, static_cast<DWORD>(length));
  LeaveCriticalSection(&g_log.lock);
}

void Failure(const wchar_t* what, const wchar_t* object, DWORD error) {
  if (!Active()) return;
  wchar_t reason[512];
  SystemErrorText(error, reason, 512);
  Line(L"FAILED: %s %s: %s (%lu)", what, object ? object : L"", reason, static_cast<unsigned long>(error));
}

Phase::Phase(const wchar_t* name) : name_(name), startTicks_(GetTickCount()) { Line(L"Phase %s: start", name_); }

Phase::~Phase() {
  Line(L"Phase %s: end (%s, %lu ms)", name_, succeeded_ ? L"succeeded" : L"failed",
       static_cast<unsigned long>(GetTickCount() - startTicks_));
}

}  // namespace Diag

#include "LongPath.h"

#include "TextLayer.h"

namespace {

constexpr int kLongPathThreshold = 260;
constexpr wchar_t kLongPathPrefix[] = L"\\\\?\\";

// A path that the system may refuse for its length, and that the prefix form can reach.
bool NeedsPrefix(LPCWSTR path) {
  return path && path[0] && path[1] == L':' && path[2] == L'\\' && lstrlenW(path) >= kLongPathThreshold;
}

// "\\?\" + path, on the heap because such paths exceed every fixed buffer of the engine.
class PrefixedPath {
 public:
  explicit PrefixedPath(LPCWSTR path) {
    const int length = lstrlenW(path);
    text_ = static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, (length + 5) * sizeof(wchar_t)));
    if (!text_) return;
    lstrcpyW(text_, kLongPathPrefix);
    lstrcpyW(text_ + 4, path);
  }
  ~PrefixedPath() {
    if (text_) HeapFree(GetProcessHeap(), 0, text_);
  }
  PrefixedPath(const PrefixedPath&) = delete;
  PrefixedPath& operator=(const PrefixedPath&) = delete;
  LPCWSTR Get() const { return text_; }

 private:
  wchar_t* text_ = nullptr;
};

// Repeats a failed one-path call with the prefixed path when that could help.
template <typename Call>
auto RetryLong(LPCWSTR path, Call call, decltype(call(path)) failed) {
  auto result = call(path);
  if (result != failed || Sys::IsNarrowPlatform() || !NeedsPrefix(path)) return result;
  PrefixedPath longPath(path);
  return longPath.Get() ? call(longPath.Get()) : result;
}

}  // namespace

namespace LongPath {

HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  return RetryLong(
      name,
      [&](LPCWSTR path) { return Sys::CreateFileW(path, access, share, nullptr, disposition, flags, nullptr); },
      INVALID_HANDLE_VALUE);
}

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security) {
  return RetryLong(path, [security](LPCWSTR p) { return Sys::CreateDirectoryW(p, security); }, FALSE);
}

BOOL DeleteFileW(LPCWSTR path) {
  return RetryLong(path, [](LPCWSTR p) { return Sys::DeleteFileW(p); }, FALSE);
}

BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes) {
  return RetryLong(path, [&](LPCWSTR p) { return Sys::SetFileAttributesW(p, attributes); }, FALSE);
}

BOOL RemoveDirectoryW(LPCWSTR path) {
  return RetryLong(path, [](LPCWSTR p) { return Sys::RemoveDirectoryW(p); }, FALSE);
}

BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
  if (Sys::MoveFileExW(from, to, flags)) return TRUE;
  if (Sys::IsNarrowPlatform() || (!NeedsPrefix(from) && !NeedsPrefix(to))) return FALSE;
  PrefixedPath longFrom(NeedsPrefix(from) ? from : L"");
  PrefixedPath longTo(NeedsPrefix(to) ? to : L"");
  LPCWSTR retryFrom = NeedsPrefix(from) ? longFrom.Get() : from;
  LPCWSTR retryTo = NeedsPrefix(to) ? longTo.Get() : to;
  if (!retryFrom || (to && !retryTo)) return FALSE;
  return Sys::MoveFileExW(retryFrom, retryTo, flags);
}

}  // namespace LongPath

#pragma once
// The conversions the platform call layer shares between its files: wide arguments as ANSI text for the
// 95/98/Me family's narrow calls, and their results back as UTF-16.
#include <windows.h>

#include <memory>

namespace Sys {
namespace text {

// Counts one call that went through the narrow form.
void CountNarrowCall();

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
inline int ToWide(const char* text, wchar_t* buffer, int capacity, int length = -1) {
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

inline void FindDataToWide(const WIN32_FIND_DATAA& from, WIN32_FIND_DATAW* to) {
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

inline bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Registry string data read through the narrow call, returned to the caller as UTF-16.
inline LONG NarrowValueToWide(const char* data, DWORD dataSize, LPBYTE wideData, LPDWORD wideSize) {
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

inline bool IsTextSettingMessage(UINT message) {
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

}  // namespace text
}  // namespace Sys

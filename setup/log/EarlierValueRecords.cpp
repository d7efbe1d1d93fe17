#include "EarlierValueRecords.h"

#include <cwchar>

#include "UninstallLog.h"

namespace {

constexpr wchar_t kHexDigits[] = L"0123456789ABCDEF";

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  return -1;
}

// Appends the bytes a chunk's hexadecimal text stands for; false when it is not whole pairs of digits or too long.
bool AppendHex(const wchar_t* text, std::vector<BYTE>& bytes) {
  const size_t length = wcsnlen(text, kLogTextChars + 1);
  if (length % 2 != 0 || length / 2 > kValueDataChunkBytes) return false;
  for (size_t i = 0; i < length; i += 2) {
    const int high = HexDigit(text[i]);
    const int low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(static_cast<BYTE>(high * 16 + low));
  }
  return true;
}

}  // namespace

bool LogValueThereBefore(DWORD kind, const wchar_t* text, DWORD rootIndex, DWORD type, const BYTE* data, DWORD size) {
  const DWORD side = kind & kLogKind64BitSide;
  bool ok = true;
  if (size <= kValueDataMaxBytes && type <= 0xFFFF && (data || size == 0)) {
    // An empty value still gets one (empty) chunk, so that "no data" always means "not recorded".
    DWORD chunk = 0;
    for (DWORD offset = 0; offset < size || (offset == 0 && size == 0); offset += kValueDataChunkBytes, ++chunk) {
      wchar_t hex[2 * kValueDataChunkBytes + 1];
      DWORD used = 0;
      for (DWORD i = offset; i < size && i < offset + kValueDataChunkBytes; ++i) {
        hex[used++] = kHexDigits[data[i] >> 4];
        hex[used++] = kHexDigits[data[i] & 0xF];
      }
      hex[used] = L'\0';
      // Never skipped as present: two values may have had the same data.
      ok = LogAddRecord(kLogKindRegistryValueData | side, hex, (chunk << 16) | type, false) && ok;
      if (size == 0) break;
    }
  }
  return LogAddRecord(kLogKindRegistryValueThereBefore | side, text, rootIndex, true) && ok;
}

EarlierValueData EarlierValueCollector::Take(const LogRecord& record) {
  const DWORD kind = record.kind & ~kLogKind64BitSide;
  if (kind == kLogKindText) return {};  // a time line between two records
  if (kind == kLogKindRegistryValueData) {
    const DWORD chunk = record.value >> 16;
    const DWORD type = record.value & 0xFFFF;
    if (chunk == 0) {
      pending_ = EarlierValueData{};
      pending_.type = type;
      collecting_ = true;
      nextChunk_ = 0;
    }
    if (collecting_ && chunk == nextChunk_ && type == pending_.type && nextChunk_ * kValueDataChunkBytes < kValueDataMaxBytes &&
        AppendHex(record.text, pending_.bytes)) {
      ++nextChunk_;
    } else {
      collecting_ = false;
    }
    return {};
  }
  EarlierValueData taken;
  if (kind == kLogKindRegistryValueThereBefore && collecting_ && nextChunk_ > 0) {
    taken = pending_;
    taken.whole = true;
  }
  pending_ = EarlierValueData{};
  collecting_ = false;
  nextChunk_ = 0;
  return taken;
}

#include "ModuleHeaders.h"

#include <cstring>
#include <memory>

#include "../log/EngineContext.h"
#include "../log/EngineMessages.h"
#include "../foundation/FormatW.h"
#include "../foundation/Handles.h"
#include "../foundation/TextLayer.h"

namespace {

// Module files are read in blocks of this size: one call per byte would be thousands of calls per driver.
constexpr DWORD kScanBlockBytes = 64 * 1024;

bool SameIgnoringCase(const char* text, const char* listed) {
  return lstrcmpiA(text, listed) == 0;
}

// Reads exactly `count` bytes, taking first what the block still holds.
class BlockReader {
 public:
  explicit BlockReader(HANDLE file) : file_(file) {}
  // The next byte; false at the end of the file or on a read error.
  bool Next(char* byte) {
    if (position_ == filled_ && !Refill()) return false;
    *byte = block_[position_++];
    return true;
  }
  // Moves to the next byte equal to c, without taking it; false at the end of the file.
  bool SkipTo(char c) {
    for (;;) {
      if (position_ == filled_ && !Refill()) return false;
      const void* found = memchr(block_ + position_, c, filled_ - position_);
      if (found) {
        position_ = static_cast<DWORD>(static_cast<const char*>(found) - block_);
        return true;
      }
      position_ = filled_;
    }
  }
  bool Read(char* out, DWORD count) {
    while (count > 0) {
      if (position_ == filled_ && !Refill()) return false;
      const DWORD take = filled_ - position_ < count ? filled_ - position_ : count;
      memcpy(out, block_ + position_, take);
      position_ += take;
      out += take;
      count -= take;
    }
    return true;
  }

 private:
  bool Refill() {
    DWORD read = 0;
    if (!ReadFile(file_, block_, kScanBlockBytes, &read, nullptr) || read == 0) return false;
    filled_ = read;
    position_ = 0;
    return true;
  }
  HANDLE file_;
  char block_[kScanBlockBytes];
  DWORD filled_ = 0;
  DWORD position_ = 0;
};

}  // namespace

bool FindModuleHeader(const wchar_t* path, const char* marker, void* buffer, DWORD headerSize) {
  UniqueHandle file(Sys::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    WString text;
    ShowMessage(Shared().mainWindow, FormatW(text, L"%s %s", L"Error in openig file", path), L"QSSetup Add Algorithms",
                kErrorBoxFlags);
    return false;
  }
  const DWORD markerBytes = static_cast<DWORD>(strlen(marker)) + 1;
  if (headerSize < markerBytes) return false;
  char* out = static_cast<char*>(buffer);
  // The reader's block lives on the heap: 64 KB is more than a worker thread's stack should carry.
  auto reader = std::make_unique<BlockReader>(file.Get());
  DWORD matched = 0;
  char byte = 0;
  for (;;) {
    // Outside a partial match only the marker's first byte matters: the block is searched for it at once.
    if (matched == 0 && !reader->SkipTo(marker[0])) break;
    if (!reader->Next(&byte)) break;
    if (byte != marker[matched]) {
      matched = 0;
      continue;
    }
    out[matched++] = byte;
    if (matched == markerBytes) return reader->Read(out + markerBytes, headerSize - markerBytes);
  }
  return false;
}

bool IsOldTypeAlgorithm(const char* displayName) {
  return SameIgnoringCase(displayName, "DES") || SameIgnoringCase(displayName, "BLOWFISH-128") ||
         SameIgnoringCase(displayName, "BLOWFISH");
}

bool IsOldTypeKeyGenerator(const char* displayName) {
  return SameIgnoringCase(displayName, "GOST (Quellsafe v2-5)") || SameIgnoringCase(displayName, "SHA-1");
}

#pragma once
// What the fuzz targets share: a deterministic generator, byte mutations, a buffer whose end touches an
// inaccessible page, a scratch folder, and the way a failed invariant is reported.
#include <windows.h>

#include <string>
#include <vector>

#include "TestSupport.h"  // RemoveTree, WriteWholeFile

using Bytes = std::vector<BYTE>;

// A small deterministic generator. Each input gets its own, made from the run's seed and the input's number, so
// that one input can be made again alone.
struct Random {
  unsigned long long state;
  static Random ForInput(unsigned long long seed, unsigned long long input);
  unsigned Next();
  unsigned Below(unsigned limit) { return limit ? Next() % limit : 0; }
  bool OneIn(unsigned n) { return Below(n) == 0; }
};

// A few random edits: bit flips, interesting bytes put in or over, a token from `tokens` put in, bytes removed, a
// cut, a repeated stretch. `unit` is 2 for UTF-16 text, so that most edits keep its character grid.
void Mutate(Bytes& bytes, Random& random, const std::vector<std::string>& tokens, unsigned unit = 1);

// Bytes of a wide text without its terminator (UTF-16LE), and back.
Bytes WideBytes(const std::wstring& text);
std::wstring BytesAsWide(const Bytes& bytes);

// Memory for one input at a time, placed so that its last byte is the last of a page and the page after it is
// PAGE_NOACCESS: a read or write one byte past the input faults.
class GuardedBuffer {
 public:
  explicit GuardedBuffer(size_t capacity);
  ~GuardedBuffer();
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;
  // Copies the bytes in and returns where they now lie (nullptr when they do not fit).
  BYTE* Place(const void* bytes, size_t size);
  // A wide text with its terminator, as the last characters before the guard page.
  const wchar_t* PlaceText(const std::wstring& text);

 private:
  BYTE* base_ = nullptr;
  BYTE* guard_ = nullptr;
  size_t capacity_ = 0;
};

// A folder of its own in the temporary folder, removed with everything in it.
class FuzzFolder {
 public:
  FuzzFolder();
  ~FuzzFolder();
  const std::wstring& Path() const { return path_; }  // with a closing backslash
 private:
  std::wstring path_;
};
Bytes ReadBytesFromFile(const std::wstring& path);

// The input being tried, for the crash and failure reports.
struct FuzzRun {
  const char* target = "";
  unsigned long long seed = 0;
  unsigned long long input = 0;
};
FuzzRun& CurrentRun();
// Reports a failed invariant of the current input (printf-style) and ends the process with 1. `input`, when
// given, is saved in the working folder as fuzz-failure.bin.
[[noreturn]] void FuzzFail(const Bytes* input, const char* format, ...);
#define FUZZ_CHECK(condition, input, ...) \
  do {                                    \
    if (!(condition)) FuzzFail(input, __VA_ARGS__); \
  } while (0)

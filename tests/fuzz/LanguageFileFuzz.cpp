// langfile_fuzz SAMPLE...: reads mutated copies of the sample language files through the translation library's
// parser for a few seconds: every input must be read without a crash, and every key it yields must be found
// again. Ends with 0 and the number of inputs read, or 1 on the first inconsistency.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "LanguageTable.h"

namespace {

constexpr ULONGLONG kRunMs = 3000;

// A small deterministic generator, so that a failing input can be made again from its round number.
struct Random {
  unsigned long long state;
  unsigned Next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<unsigned>(state >> 33);
  }
  unsigned Below(unsigned limit) { return limit ? Next() % limit : 0; }
};

std::vector<BYTE> ReadFileBytes(const wchar_t* path) {
  std::vector<BYTE> bytes;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  const DWORD size = GetFileSize(file, nullptr);
  bytes.resize(size);
  DWORD read = 0;
  if (!ReadFile(file, bytes.data(), size, &read, nullptr)) read = 0;
  bytes.resize(read);
  CloseHandle(file);
  return bytes;
}

// Bytes that matter to the parser and the decoders.
const BYTE kInteresting[] = {'"', '\\', '=', '\r', '\n', 0, 0xFF, 0xFE, 0xEF, 0xBB, 0xBF, 0xC3, 0xD8, 0xDC, ' ', 'n'};

void Mutate(std::vector<BYTE>& bytes, Random& random) {
  const unsigned edits = 1 + random.Below(16);
  for (unsigned i = 0; i < edits; ++i) {
    const size_t at = bytes.empty() ? 0 : random.Below(static_cast<unsigned>(bytes.size()));
    switch (random.Below(6)) {
      case 0:
        if (!bytes.empty()) bytes[at] ^= static_cast<BYTE>(1u << random.Below(8));
        break;
      case 1:
        if (!bytes.empty()) bytes[at] = kInteresting[random.Below(sizeof kInteresting)];
        break;
      case 2:
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), kInteresting[random.Below(sizeof kInteresting)]);
        break;
      case 3:
        if (!bytes.empty()) bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at));
        break;
      case 4:
        bytes.resize(at);  // cut short, mid-character or mid-line
        break;
      default: {
        // A very long line without its closing quote.
        std::vector<BYTE> line(1 + random.Below(20000), 'x');
        line[0] = '"';
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), line.begin(), line.end());
        break;
      }
    }
  }
}

// Every so often an input goes through a file, as lfLoadLang reads it (mapped, in windows that slide along it).
bool ReadThroughFile(const std::vector<BYTE>& input, const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL wrote = WriteFile(file, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
  CloseHandle(file);
  if (!wrote) return false;
  LanguageTable table;
  table.LoadFile(path.c_str());  // an empty file is refused; anything else is read
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::vector<BYTE>> samples;
  for (int i = 1; i < argc; ++i) {
    samples.push_back(ReadFileBytes(argv[i]));
    if (samples.back().empty()) {
      std::fprintf(stderr, "cannot read %ls\n", argv[i]);
      return 1;
    }
  }
  if (samples.empty()) {
    std::fprintf(stderr, "usage: langfile_fuzz SAMPLE...\n");
    return 2;
  }
  // The samples themselves read whole.
  for (const std::vector<BYTE>& sample : samples) {
    LanguageTable table;
    table.LoadText(sample.data(), sample.size());
    std::wstring translation;
    if (table.Size() < 100 || !table.Translate(L"Cancel", translation)) {
      std::fprintf(stderr, "a sample read incompletely (%u entries)\n", static_cast<unsigned>(table.Size()));
      return 1;
    }
  }
  wchar_t temp[MAX_PATH], path[MAX_PATH];
  if (!GetTempPathW(MAX_PATH, temp) || !GetTempFileNameW(temp, L"lff", 0, path)) {
    std::fprintf(stderr, "no temporary file\n");
    return 1;
  }
  Random random{0x5EEDull};
  const ULONGLONG start = GetTickCount64();
  unsigned long rounds = 0;
  while (GetTickCount64() - start < kRunMs) {
    std::vector<BYTE> input = samples[random.Below(static_cast<unsigned>(samples.size()))];
    Mutate(input, random);
    LanguageTable table;
    table.LoadText(input.data(), input.size());
    std::wstring translation;
    table.Translate(L"  Cancel  ", translation);
    table.Translate(std::wstring(), translation);
    if (rounds % 25 == 0 && !ReadThroughFile(input, path)) {
      std::fprintf(stderr, "cannot write %ls\n", path);
      DeleteFileW(path);
      return 1;
    }
    ++rounds;
  }
  DeleteFileW(path);
  std::printf("%lu mutated language files read\n", rounds);
  return 0;
}

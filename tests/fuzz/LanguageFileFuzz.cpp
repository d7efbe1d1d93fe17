// langfile_fuzz COUNT SAMPLE... [--seed N] [--first N]: reads COUNT mutated copies of the sample language files
// through the translation library's parser, each placed against an inaccessible page so that a read past its end
// faults; every 25th also goes through a file. Every input must be read without a crash. Input N is made from the
// seed and N alone. Ends with 0 and the number of inputs read, or 1 on the first inconsistency.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "LanguageTable.h"

namespace {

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

LONG WINAPI ReportCrash(EXCEPTION_POINTERS* exception) {
  const FuzzRun& run = CurrentRun();
  std::fprintf(stderr, "langfile_fuzz: exception %08lx in input %llu of seed %llu\n",
               exception->ExceptionRecord->ExceptionCode, run.input, run.seed);
  std::fflush(stderr);
  ExitProcess(3);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const unsigned long long count = argc > 1 ? wcstoull(argv[1], nullptr, 10) : 0;
  FuzzRun& run = CurrentRun();
  run.target = "langfile";
  run.seed = 0x5EED;
  unsigned long long first = 0;
  std::vector<std::vector<BYTE>> samples;
  for (int i = 2; i < argc; ++i) {
    if (i + 1 < argc && std::wstring(argv[i]) == L"--seed") {
      run.seed = wcstoull(argv[++i], nullptr, 10);
      continue;
    }
    if (i + 1 < argc && std::wstring(argv[i]) == L"--first") {
      first = wcstoull(argv[++i], nullptr, 10);
      continue;
    }
    samples.push_back(ReadFileBytes(argv[i]));
    if (samples.back().empty()) {
      std::fprintf(stderr, "cannot read %ls\n", argv[i]);
      return 1;
    }
  }
  if (samples.empty() || count == 0) {
    std::fprintf(stderr, "usage: langfile_fuzz COUNT SAMPLE... [--seed N] [--first N]\n");
    return 2;
  }
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(ReportCrash);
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
  GuardedBuffer guarded(4 * 1024 * 1024);
  const ULONGLONG start = GetTickCount64();
  for (unsigned long long i = 0; i < count; ++i) {
    run.input = first + i;
    Random random = Random::ForInput(run.seed, run.input);
    std::vector<BYTE> input = samples[random.Below(static_cast<unsigned>(samples.size()))];
    Mutate(input, random);
    const BYTE* placed = guarded.Place(input.data(), input.size());
    if (!placed) continue;  // larger than the guarded buffer: cannot come from the mutations
    LanguageTable table;
    table.LoadText(placed, input.size());
    std::wstring translation;
    table.Translate(L"  Cancel  ", translation);
    table.Translate(std::wstring(), translation);
    if (run.input % 25 == 0 && !ReadThroughFile(input, path)) {
      std::fprintf(stderr, "cannot write %ls\n", path);
      DeleteFileW(path);
      return 1;
    }
  }
  const ULONGLONG elapsed = GetTickCount64() - start;
  DeleteFileW(path);
  std::printf("%llu mutated language files read in %llu.%03llu s\n", count, elapsed / 1000, elapsed % 1000);
  return 0;
}

/*
 * Makes, alters and places the inputs of the fuzz programs, and reports the one that breaks a
 * rule. The random choices come from a single 64-bit state derived from seed and input number, so
 * the same state, bytes and tokens lead Mutate to the same edits. GuardedBuffer then lays the
 * result against an inaccessible page. CurrentRun holds the record FuzzFail prints from, so a
 * program has to fill it in before trying each input.
 */
#include "FuzzSupport.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Bytes that matter to text readers and record parsers.
const BYTE kInteresting[] = {0,    '\r', '\n', ' ',  '\t', '"',  '\\', '/',  ':',  '.',  '[',  ']',  '=',
                             '0',  'x',  'F',  0x7F, 0x80, 0xBF, 0xC3, 0xE0, 0xED, 0xEF, 0xBB, 0xF0, 0xF4,
                             0xFE, 0xFF, 0xD8, 0xDC, 0x81, 0x1A};

}  // namespace

Random Random::ForInput(unsigned long long seed, unsigned long long input) {
  // splitmix64 of the pair: neighbouring inputs get unrelated streams.
  unsigned long long z = seed * 0x9E3779B97F4A7C15ull + input + 1;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return Random{z ^ (z >> 31)};
}

unsigned Random::Next() {
  // The low bits of such a generator repeat after short periods, so only the top 31 are returned,
  // giving 0 to 2^31 - 1.
  state = state * 6364136223846793005ull + 1442695040888963407ull;
  return static_cast<unsigned>(state >> 33);
}

void Mutate(Bytes& bytes, Random& random, const std::vector<std::string>& tokens, unsigned unit) {
  // Usually 1 to 6 edits, and in about one run of four 1 to 32.
  const unsigned edits = 1 + random.Below(random.OneIn(4) ? 32 : 6);
  for (unsigned e = 0; e < edits; ++e) {
    // The position may equal the size, so insertions can also append; the cases that overwrite a
    // byte check for this first.
    size_t at = bytes.empty() ? 0 : random.Below(static_cast<unsigned>(bytes.size() + 1));
    // Three times in four a wide text is edited at an even offset, 7 becoming 6; the rest may
    // split a character.
    if (unit == 2 && random.Below(4)) at &= ~static_cast<size_t>(1);
    const auto where = bytes.begin() + static_cast<std::ptrdiff_t>(at);
    switch (random.Below(8)) {
      case 0:
        if (at < bytes.size()) bytes[at] ^= static_cast<BYTE>(1u << random.Below(8));
        break;
      case 1:
        if (at < bytes.size()) bytes[at] = kInteresting[random.Below(sizeof kInteresting)];
        break;
      case 2: {
        const BYTE b = kInteresting[random.Below(sizeof kInteresting)];
        if (unit == 2) {
          // The zero high byte makes a whole UTF-16 unit, so what follows keeps its alignment.
          const BYTE pair[2] = {b, 0};
          bytes.insert(where, pair, pair + 2);
        } else {
          bytes.insert(where, b);
        }
        break;
      }
      case 3: {
        if (tokens.empty()) break;
        const std::string& token = tokens[random.Below(static_cast<unsigned>(tokens.size()))];
        Bytes piece;
        for (char c : token) {
          piece.push_back(static_cast<BYTE>(c));
          if (unit == 2) piece.push_back(0);
        }
        bytes.insert(where, piece.begin(), piece.end());
        break;
      }
      case 4: {
        const size_t count = 1 + random.Below(random.OneIn(8) ? 300 : 8);
        // Clamped to the end: at 10 of 12 bytes, a count of 8 removes only two.
        const size_t end = at + count < bytes.size() ? at + count : bytes.size();
        bytes.erase(where, bytes.begin() + static_cast<std::ptrdiff_t>(end));
        break;
      }
      case 5:
        if (random.OneIn(3)) bytes.resize(at);  // cut short: mid-character, mid-line, mid-record
        break;
      case 6: {
        // A stretch repeated, which makes long lines and many records.
        if (bytes.empty()) break;
        const size_t start = random.Below(static_cast<unsigned>(bytes.size()));
        // Between 1 and 64 bytes, never past the end: from offset 90 of 100, at most 10.
        const size_t length = 1 + random.Below(static_cast<unsigned>(bytes.size() - start < 64 ? bytes.size() - start : 64));
        // Copied out first, because a vector's insert may not take a range from the vector itself.
        const Bytes piece(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                          bytes.begin() + static_cast<std::ptrdiff_t>(start + length));
        const unsigned times = 1 + random.Below(random.OneIn(10) ? 200 : 4);
        // The iterator is made anew each time, as the previous insertion may have moved the
        // storage.
        for (unsigned t = 0; t < times; ++t) bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(start), piece.begin(), piece.end());
        break;
      }
      default:
        if (at < bytes.size()) bytes[at] = static_cast<BYTE>(random.Next());
        break;
    }
  }
}

Bytes WideBytes(const std::wstring& text) {
  Bytes bytes;
  bytes.reserve(text.size() * 2);
  for (wchar_t c : text) {
    bytes.push_back(static_cast<BYTE>(c & 0xFF));
    bytes.push_back(static_cast<BYTE>(c >> 8));
  }
  return bytes;
}

std::wstring BytesAsWide(const Bytes& bytes) {
  std::wstring text;
  // An odd last byte is dropped, and an empty input gives an empty text.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) text.push_back(static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8)));
  return text;
}

GuardedBuffer::GuardedBuffer(size_t capacity) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const size_t page = info.dwPageSize;
  // Protection works on whole pages, so the capacity is rounded up to end where the guard page
  // begins; with 4096-byte pages, 5000 becomes 8192.
  capacity_ = (capacity + page - 1) / page * page;
  base_ = static_cast<BYTE*>(VirtualAlloc(nullptr, capacity_ + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  // Without memory base_ stays null, and Place then returns nullptr for every input.
  if (!base_) return;
  guard_ = base_ + capacity_;
  DWORD old = 0;
  VirtualProtect(guard_, page, PAGE_NOACCESS, &old);
}

GuardedBuffer::~GuardedBuffer() {
  if (base_) VirtualFree(base_, 0, MEM_RELEASE);
}

BYTE* GuardedBuffer::Place(const void* bytes, size_t size) {
  if (!base_ || size > capacity_) return nullptr;
  // Aligned by its end, so the start can fall on any address. An empty input yields the guard
  // page's own address, where any read faults. Each call overwrites the previous input.
  BYTE* at = guard_ - size;
  if (size) memcpy(at, bytes, size);
  return at;
}

const wchar_t* GuardedBuffer::PlaceText(const std::wstring& text) {
  // The terminator is counted in, so reading beyond it faults.
  return reinterpret_cast<const wchar_t*>(Place(text.c_str(), (text.size() + 1) * sizeof(wchar_t)));
}

FuzzFolder::FuzzFolder() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  for (unsigned n = 0;; ++n) {
    wchar_t name[64];
    wsprintfW(name, L"qs-fuzz-%lu-%u\\", GetCurrentProcessId(), n);
    path_ = std::wstring(temp) + name;
    // Creation fails if the name exists, so success means the folder is new and the destructor
    // removes nothing of another run.
    if (CreateDirectoryW(path_.c_str(), nullptr)) break;
  }
}

FuzzFolder::~FuzzFolder() { RemoveTree(path_); }

Bytes ReadBytesFromFile(const std::wstring& path) {
  Bytes bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  bytes.resize(GetFileSize(file, nullptr));
  DWORD read = 0;
  // A failed read counts as zero bytes, so the caller gets an empty result, as for a file that
  // cannot be opened.
  if (!bytes.empty() && !ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) read = 0;
  bytes.resize(read);
  CloseHandle(file);
  return bytes;
}

FuzzRun& CurrentRun() {
  static FuzzRun run;
  return run;
}

void FuzzFail(const Bytes* input, const char* format, ...) {
  const FuzzRun& run = CurrentRun();
  std::fprintf(stderr, "%s: input %llu of seed %llu: ", run.target, run.input, run.seed);
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
  std::fprintf(stderr, "\nagain: qs_fuzz %s 1 %llu %llu\n", run.target, run.seed, run.input);
  if (input) {
    WriteWholeFile(L"fuzz-failure.bin", input->data(), input->size());
    std::fprintf(stderr, "input saved as fuzz-failure.bin (%u bytes)\n", static_cast<unsigned>(input->size()));
  }
  std::fflush(stderr);
  // Ends the process without unwinding, so destructors of objects on the stack do not run.
  ExitProcess(1);
}

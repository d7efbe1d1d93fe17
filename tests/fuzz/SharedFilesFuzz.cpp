// "sharedFiles.txt" through the text-file classes: mutated lists in every encoding the line reader knows, some
// larger than two mapped windows. The map must hold exactly what a plain in-memory reading of the same bytes
// gives, and the file read window by window must give the same lines as the bytes read at once.
#include <cwchar>
#include <set>

#include "FuzzTargets.h"
#include "components/SharedFileMap.h"
#include "foundation/StringFile.h"

namespace {

const char kSample[] =
    "[Swap file encryption]\r\nProgram Files\\Pagecloak\r\n[Wipe utilities]\r\nProgram Files\\QSWipe.exe\r\n"
    "Program Files\\QSWipeTM.exe\r\nProgram files XP\\QSWipeSvc.exe\r\nShared\\i386\\QSWipe.dll\r\n"
    "Drivers2000\\MftWipeFilter.sys\r\n[Encrypted Archive]\r\nProgram Files\\QSArchive\r\n[Volume encryption]\r\n"
    "Program Files\\QS_VE\r\nProgram files XP_amd64\\QS_VE\r\n";

const std::vector<std::string> kTokens = {"[", "]", "[]", "[x]", "\r\n", "\r", "\n", "\xEF\xBB\xBF", "\xFF\xFE",
                                          "\xFE\xFF", "[Wipe utilities]", "[WIPE UTILITIES]", "program files\\qswipe.exe",
                                          "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xED\xA0\x80"};

// The sample in one of the encodings, with its mark or without.
Bytes Encode(const std::string& text, Random& random, unsigned* unit) {
  *unit = 1;
  std::wstring wide(text.begin(), text.end());
  switch (random.Below(5)) {
    case 0:
      return Bytes(text.begin(), text.end());  // ANSI
    case 1: {
      Bytes bytes = {0xEF, 0xBB, 0xBF};
      bytes.insert(bytes.end(), text.begin(), text.end());
      return bytes;
    }
    case 2: {
      *unit = 2;
      Bytes bytes = {0xFF, 0xFE};
      const Bytes body = WideBytes(wide);
      bytes.insert(bytes.end(), body.begin(), body.end());
      return bytes;
    }
    case 3: {
      *unit = 2;
      Bytes bytes = {0xFE, 0xFF};
      for (wchar_t c : wide) bytes.insert(bytes.end(), {static_cast<BYTE>(c >> 8), static_cast<BYTE>(c & 0xFF)});
      return bytes;
    }
    default:
      *unit = 2;
      return WideBytes(wide);  // UTF-16 without a mark
  }
}

std::vector<std::wstring> ReadAllLines(cStringBuffer& reader, int capacity) {
  std::vector<std::wstring> lines;
  std::vector<wchar_t> line(capacity);
  int length = 0;
  while (reader.ReadLine(line.data(), capacity, &length)) lines.emplace_back(line.data(), length);
  return lines;
}

// A reader over a file that maps the least the file view allows (two granules), so that big files slide.
class SmallWindowFile : public cStringFile {
 public:
  SmallWindowFile() : cStringFile(1) {}
};

class SharedFilesTarget : public FuzzTargetBase {
 public:
  void Run(Random& random) override {
    std::string text = kSample;
    const bool big = random.OneIn(500);
    if (big) {
      // Past two windows: lines, long lines and characters of several bytes across the window edges.
      while (text.size() < 140 * 1024 + random.Below(200 * 1024)) {
        text += random.OneIn(3) ? std::string(1 + random.Below(600), 'p') + "\xC3\xA9\r\n" : std::string(kSample);
      }
    }
    // Twice per 10,000 inputs a long list of distinct paths: the map must read it in about linear time (a lookup
    // that compared each path with all before it took minutes here, caught by the test's time-out).
    if (CurrentRun().input % 5000 == 3) {
      text = "[Wipe utilities]\r\n";
      for (unsigned i = 0; i < 20000; ++i) text += "Program Files\\file" + std::to_string(i) + ".dll\r\n";
    }
    unsigned unit = 1;
    Bytes input = Encode(text, random, &unit);
    Mutate(input, random, kTokens, unit);
    const std::wstring path = folder_.Path() + L"sharedFiles.txt";
    FUZZ_CHECK(WriteWholeFile(path, input.data(), input.size()), nullptr, "cannot write the list");

    FUZZ_CHECK(LoadSharedFileMap(path.c_str()), &input, "the list was refused");
    const BYTE* placed = buffer_.Place(input.data(), input.size());
    FUZZ_CHECK(placed, nullptr, "an input of %u bytes is larger than the guarded buffer", static_cast<unsigned>(input.size()));
    // The same bytes in memory, read with the map's rules.
    cStringBuffer reader;
    reader.SetText(placed, input.size());
    const std::vector<std::wstring> lines = ReadAllLines(reader, 261);
    std::wstring section;
    bool inSection = false;
    std::set<std::pair<std::wstring, std::wstring>> checked;  // each (section, path) is looked up once
    for (const std::wstring& line : lines) {
      if (line.size() >= 260 || line.empty()) continue;
      if (line.size() >= 2 && line.front() == L'[' && line.back() == L']') {
        section = line.substr(1, line.size() - 2);
        inSection = true;
        ++sections_;
        if (!checked.insert({section, L"["}).second) continue;
        FUZZ_CHECK(FindFileSection(section.c_str()), &input, "section \"%ls\" missing", section.c_str());
      } else if (inSection) {
        ++paths_;
        if (!checked.insert({section, line}).second) continue;
        FileSection* found = FindFileSection(section.c_str());
        FUZZ_CHECK(found && FindListedFile(*found, line.c_str()), &input, "path \"%ls\" missing from \"%ls\"",
                   line.c_str(), section.c_str());
      }
    }
    for (const std::wstring& line : lines)
      FUZZ_CHECK(line.find_first_of(L"\r\n") == std::wstring::npos, &input, "a line holds a line end");

    // Window by window, the file gives the same lines as its bytes at once (big files only: small ones fit one).
    if (input.size() > 128 * 1024) {
      ++slid_;
      SmallWindowFile file;
      FUZZ_CHECK(file.Open(path.c_str(), false), &input, "the list did not open");
      reader.SetText(placed, input.size());
      const std::vector<std::wstring> whole = ReadAllLines(reader, 4096);
      const std::vector<std::wstring> windowed = ReadAllLines(file, 4096);
      FUZZ_CHECK(whole.size() == windowed.size(), &input, "%u lines at once, %u window by window",
                 static_cast<unsigned>(whole.size()), static_cast<unsigned>(windowed.size()));
      for (size_t i = 0; i < whole.size(); ++i)
        FUZZ_CHECK(whole[i] == windowed[i], &input, "line %u differs when read window by window", static_cast<unsigned>(i));
    }
    ClearSharedFileMap();
  }
  std::string Summary() const override {
    return ", " + std::to_string(sections_) + " section lines, " + std::to_string(paths_) + " path lines, " +
           std::to_string(slid_) + " read window by window";
  }

 private:
  FuzzFolder folder_;
  GuardedBuffer buffer_{4 * 1024 * 1024};
  unsigned long long sections_ = 0, paths_ = 0, slid_ = 0;
};

}  // namespace

std::unique_ptr<FuzzTargetBase> MakeSharedFilesTarget() { return std::make_unique<SharedFilesTarget>(); }

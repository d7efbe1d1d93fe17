// The downloaded "list.txt" (the language folders it offers and the file names of one folder's block) and the
// language files the language list reads a display name from. Every name a mutated list yields must be a plain
// file name that stays in the folder it is put in.
#include <cwchar>

#include "FuzzTargets.h"
#include "localization/DownloadNames.h"
#include "localization/LanguageDownload.h"
#include "localization/LanguageFiles.h"
#include "localization/LanguageList.h"
#include "localization/Localization.h"

namespace {

const std::vector<std::string> kListTokens = {
    "./", ":", "./..:", "./.:", "./../..:", "./German/../..:", "..", ".", "\\", "/", "..\\..\\Windows\\x.dll",
    "../../x.dll", "C:", "C:\\x", "\\\\server\\share", "CON", "con.txt", "NUL", "AUX.", "COM1", "LPT9.txt",
    "COM\xB9", "LPT\xC2\xB2", "CONIN$", "CLOCK$", "x.", "x ", " ", "a:b", "a*b", "a?b", "a\"b", "a<b>", "a|b",
    "\x01", "\x7F", "\t", "\r\n", "\n", "\r", "\xEF\xBB\xBF", "\xFF\xFE", "\xC0\xAE", "\xE2\x80\xAE", "setup.exe.txt"};

const char* const kNames[] = {"German", "Hebrew", "Deutsch", "Fran\xC3\xA7" "ais", "pt-BR", "setup.exe.txt",
                              "langFile.txt", "readme", "x"};

std::string GenerateList(Random& random) {
  std::vector<std::string> folders;
  const unsigned count = random.Below(6);
  for (unsigned i = 0; i < count; ++i) folders.push_back(kNames[random.Below(sizeof kNames / sizeof kNames[0])]);
  std::string list = ".:\n";
  for (const std::string& folder : folders) list += folder + "\n";
  for (const std::string& folder : folders) {
    list += "\n./" + folder + ":\n";
    const unsigned files = random.Below(4);
    for (unsigned f = 0; f < files; ++f) list += std::string(kNames[random.Below(sizeof kNames / sizeof kNames[0])]) + "\n";
  }
  return list;
}

bool IsReservedDevice(std::wstring base) {
  base = base.substr(0, base.find(L'.'));
  while (!base.empty() && base.back() == L' ') base.pop_back();
  for (wchar_t& c : base) c = static_cast<wchar_t>(towupper(c));
  for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$", L"CLOCK$"})
    if (base == device) return true;
  if (base.size() == 4 && (base.compare(0, 3, L"COM") == 0 || base.compare(0, 3, L"LPT") == 0)) {
    const wchar_t digit = base[3];
    // Windows takes the superscript digits as device numbers too.
    return (digit >= L'0' && digit <= L'9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
  }
  return false;
}

// Checked here on its own terms, not by the setup's check: a name that can only be one file in the folder it is
// put in.
const char* WhyNotPlain(const std::wstring& name) {
  if (name.empty()) return "empty";
  if (name == L"." || name == L"..") return "a dot name";
  for (wchar_t c : name) {
    if (c < 0x20 || c == 0x7F) return "a control character";
    if (wcschr(L"\\/:*?\"<>|", c)) return "a separator or wildcard";
  }
  if (name.back() == L'.' || name.back() == L' ') return "a closing dot or blank";
  if (IsReservedDevice(name)) return "a device name";
  // The system's own reading of the path must leave it as it is, one step below the folder.
  const std::wstring path = L"C:\\downloads\\" + name;
  wchar_t full[MAX_PATH * 2];
  const DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH * 2, full, nullptr);
  if (length == 0 || length >= MAX_PATH * 2 || path != full) return "changed by the system's path rules";
  return nullptr;
}

void CheckPlain(const wchar_t* name, const Bytes& input, const char* what) {
  const char* why = WhyNotPlain(name);
  FUZZ_CHECK(!why, &input, "%s \"%ls\" is not a plain name: %s", what, name, why);
}

const char kLanguageFile[] =
    "// NativeName = Deutsch\r\n\"LANGUAGE_NAME_NEUTRAL\" = \"German\"\r\n\"LANGUAGE_NAME_NATIVE\" = \"Deutsch\"\r\n"
    "\"LANGUAGE_LOCALE_NUMBER\" = \"0x0407\"\r\n\"Cancel\" = \"Abbrechen\"\r\n";
const std::vector<std::string> kLanguageTokens = {"// NativeName = ", "\"LANGUAGE_NAME_NEUTRAL\"", "\"", "=", "0x",
                                                  "\"LANGUAGE_LOCALE_NUMBER\"", "\r\n", "%s%n", "-1", "99999999999"};

class LanguageListTarget : public FuzzTargetBase {
 public:
  void Run(Random& random) override {
    std::string text = GenerateList(random);
    Bytes input(text.begin(), text.end());
    if (random.OneIn(6)) {
      Bytes wide = {0xFF, 0xFE};
      const Bytes body = WideBytes(std::wstring(text.begin(), text.end()));
      wide.insert(wide.end(), body.begin(), body.end());
      input = wide;
    }
    Mutate(input, random, kListTokens, 1);
    const BYTE* list = buffer_.Place(input.data(), input.size());

    auto downloads = std::make_unique<DownloadList>();
    ReadLanguageFolders(list, input.size(), *downloads);
    FUZZ_CHECK(downloads->count >= 0 && downloads->count <= DownloadList::kMaxNames, &input, "%d folders offered",
               downloads->count);
    std::vector<std::wstring> languages;
    for (int i = 0; i < downloads->count; ++i) {
      CheckPlain(downloads->names[i].c_str(), input, "offered folder");
      languages.push_back(downloads->names[i].c_str());
      ++offered_;
    }
    // Blocks the list may hold even though no folder line offers them: the block is found by the line's name.
    languages.push_back(L"..");
    languages.push_back(L"German");
    for (const std::wstring& language : languages) {
      const int capacity = 1 + static_cast<int>(random.Below(random.OneIn(2) ? 4 : 300));
      std::vector<WString> names(capacity + 1);
      names[capacity].Assign(L"untouched");
      int count = -1;
      if (!ReadFolderFileNames(list, input.size(), language.c_str(), names.data(), capacity, &count)) continue;
      FUZZ_CHECK(count >= 0 && count <= capacity, &input, "%d names in room for %d", count, capacity);
      FUZZ_CHECK(wcscmp(names[capacity].c_str(), L"untouched") == 0, &input, "a name written past the room");
      for (int i = 0; i < count; ++i) CheckPlain(names[i].c_str(), input, "file name");
      fileNames_ += count;
    }

    // Now and then a mutated language file in a folder of its own, as the language list scans it.
    if (random.OneIn(8)) ScanMutatedLanguage(random);
  }
  std::string Summary() const override {
    return ", " + std::to_string(offered_) + " folders offered, " + std::to_string(fileNames_) + " file names taken, " +
           std::to_string(named_) + " language files named";
  }

 private:
  void ScanMutatedLanguage(Random& random) {
    Bytes file(kLanguageFile, kLanguageFile + sizeof kLanguageFile - 1);
    Mutate(file, random, kLanguageTokens, 1);
    if (random.OneIn(20)) file.insert(file.begin() + (file.size() < 16 ? file.size() : 16), 3000, 'n');  // a long name
    const std::wstring folder = folder_.Path() + L"German\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    FUZZ_CHECK(WriteWholeFile(folder + L"setup.exe.txt", file.data(), file.size()), nullptr, "cannot write");
    LanguageList list;
    ScanLanguageFolder(list, folder_.Path().c_str(), L"setup.exe");
    FUZZ_CHECK(list.Count() <= 1, &file, "%d languages from one file", list.Count());
    if (list.Count() == 1) {
      const size_t length = wcsnlen(list.At(0).name, kLanguageNameChars + 1);
      FUZZ_CHECK(length > 0 && length <= kLanguageNameChars, &file, "a display name of %u characters",
                 static_cast<unsigned>(length));
      FUZZ_CHECK(wcscmp(list.At(0).relativeFolder, L"German\\") == 0, &file, "the language's folder is \"%ls\"",
                 list.At(0).relativeFolder);
      ++named_;
    }
    unsigned number = 0;
    ReadLocaleNumber((folder + L"setup.exe.txt").c_str(), &number);
  }

  FuzzFolder folder_;
  GuardedBuffer buffer_{256 * 1024};
  unsigned long long offered_ = 0, fileNames_ = 0, named_ = 0;
};

}  // namespace

std::unique_ptr<FuzzTargetBase> MakeLanguageListTarget() { return std::make_unique<LanguageListTarget>(); }

/*
 * Reads one named string from a file's version resource and orders dotted version texts by number.
 * GetFileVersionString loads the resource block, walks its translation table and asks for the name
 * under each accepted language and code page until one gives text. The calls go through
 * version.dll entry points bound on first use and kept for the process; a missing library or entry
 * makes the lookup fail. On 95/98/Me the narrow entry points serve, with text converted on the way
 * in and out.
 */
#include "FileVersion.h"

#include <cstdio>
#include <memory>

#include "../foundation/FormatW.h"
#include "../foundation/SystemLibrary.h"
#include "../foundation/TextLayer.h"

namespace {

// version.dll is not always loaded from the system folder, so it is bound by full path.
struct VersionLibrary {
  using SizeW = DWORD(WINAPI*)(LPCWSTR, LPDWORD);
  using InfoW = BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, LPVOID);
  using QueryW = BOOL(WINAPI*)(LPCVOID, LPCWSTR, LPVOID*, PUINT);
  using SizeA = DWORD(WINAPI*)(LPCSTR, LPDWORD);
  using InfoA = BOOL(WINAPI*)(LPCSTR, DWORD, DWORD, LPVOID);
  using QueryA = BOOL(WINAPI*)(LPCVOID, LPCSTR, LPVOID*, PUINT);

  // Held as long as the pointers below, which lead into this module and would dangle once it is
  // unloaded.
  UniqueModule module;
  SizeW sizeW = nullptr;
  InfoW infoW = nullptr;
  QueryW queryW = nullptr;
  SizeA sizeA = nullptr;
  InfoA infoA = nullptr;
  QueryA queryA = nullptr;

  VersionLibrary() : module(LoadSystemLibrary(L"version.dll")) {
    if (!module) return;
    sizeW = Bind<SizeW>("GetFileVersionInfoSizeW");
    infoW = Bind<InfoW>("GetFileVersionInfoW");
    queryW = Bind<QueryW>("VerQueryValueW");
    sizeA = Bind<SizeA>("GetFileVersionInfoSizeA");
    infoA = Bind<InfoA>("GetFileVersionInfoA");
    queryA = Bind<QueryA>("VerQueryValueA");
  }
  template <typename Fn>
  Fn Bind(const char* name) {
    return LibraryEntry<Fn>(module.Get(), name);
  }
};

VersionLibrary& Library() {
  static VersionLibrary library;
  return library;
}

// The resource block of a file, read with the narrow calls on the 95/98/Me family.
std::unique_ptr<BYTE[]> ReadVersionBlock(const wchar_t* file) {
  VersionLibrary& lib = Library();
  DWORD handle = 0, size = 0;
  const bool narrow = Sys::IsNarrowPlatform();
  char narrowPath[MAX_PATH];
  if (narrow) {
    if (!lib.sizeA || !lib.infoA) return nullptr;
    // Fails too when the path needs more than 260 bytes, terminator included, in the ANSI code
    // page.
    if (!WideCharToMultiByte(CP_ACP, 0, file, -1, narrowPath, MAX_PATH, nullptr, nullptr)) return nullptr;
    size = lib.sizeA(narrowPath, &handle);
  } else {
    if (!lib.sizeW || !lib.infoW) return nullptr;
    size = lib.sizeW(file, &handle);
  }
  if (size == 0) return nullptr;
  std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[size]);
  if (!block) return nullptr;
  const BOOL read = narrow ? lib.infoA(narrowPath, 0, size, block.get()) : lib.infoW(file, 0, size, block.get());
  return read ? std::move(block) : nullptr;
}

// One value of the block as wide text; empty when missing.
bool QueryText(const BYTE* block, const wchar_t* query, WString& value) {
  VersionLibrary& lib = Library();
  void* data = nullptr;
  UINT length = 0;
  if (Sys::IsNarrowPlatform()) {
    char narrowQuery[MAX_PATH];
    if (!lib.queryA || !WideCharToMultiByte(CP_ACP, 0, query, -1, narrowQuery, MAX_PATH, nullptr, nullptr))
      return false;
    if (!lib.queryA(block, narrowQuery, &data, &length) || !data || length == 0) return false;
    wchar_t wide[MAX_PATH];
    const int chars = MultiByteToWideChar(CP_ACP, 0, static_cast<const char*>(data), -1, wide, MAX_PATH);
    // The count includes the terminator: 0 is a failed conversion, for instance of a text too long
    // for the buffer, and 1 an empty text. "8.0" gives 4 and is stored with length 3.
    if (chars <= 1) return false;
    return value.Assign(wide, chars - 1);
  }
  if (!lib.queryW || !lib.queryW(block, query, &data, &length) || !data || length == 0) return false;
  return value.Assign(static_cast<const wchar_t*>(data)) && !value.Empty();
}

}  // namespace

bool GetFileVersionString(const wchar_t* file, wchar_t* out, DWORD* capacity, const wchar_t* valueName,
                          WORD language) {
  if (!file || !out || !capacity || Sys::GetFileAttributesW(file) == INVALID_FILE_ATTRIBUTES) return false;
  std::unique_ptr<BYTE[]> block = ReadVersionBlock(file);
  if (!block) return false;

  struct Translation {
    WORD language;
    WORD codePage;
  };
  // Will point into the block, which therefore has to outlive the loop below.
  void* data = nullptr;
  UINT length = 0;
  VersionLibrary& lib = Library();
  BOOL found;
  if (Sys::IsNarrowPlatform()) found = lib.queryA && lib.queryA(block.get(), "\\VarFileInfo\\Translation", &data, &length);
  else found = lib.queryW && lib.queryW(block.get(), L"\\VarFileInfo\\Translation", &data, &length);
  if (!found || !data) return false;

  const auto* translations = static_cast<const Translation*>(data);
  // Each pair takes 4 bytes, so a length of 8 gives two translations; leftover bytes are ignored.
  const UINT count = length / sizeof(Translation);
  WString query, value;
  for (UINT i = 0; i < count; ++i) {
    // Language 0 accepts every translation, so the first in table order with a non-empty value
    // wins.
    if (language != 0 && translations[i].language != language) continue;
    // Language 0x0409 with code page 0x04b0 and the name ProductVersion gives
    // "\StringFileInfo\040904b0\ProductVersion".
    FormatW(query, L"\\StringFileInfo\\%04x%04x\\%s", translations[i].language, translations[i].codePage, valueName);
    if (QueryText(block.get(), query.c_str(), value)) break;
    // Keeps a failed lookup from leaving text behind: after the loop, an empty value is the sign
    // that nothing was found.
    value.Clear();
  }
  // The text and its terminator must fit: a value that fills the buffer exactly would leave it unterminated.
  if (value.Empty() || static_cast<DWORD>(value.Length()) >= *capacity) return false;
  // On entry the capacity counts the terminator, on success it becomes the length without it:
  // "8.0" needs 4 and reports 3. On failure it stays as it was.
  CopyMemory(out, value.c_str(), (value.Length() + 1) * sizeof(wchar_t));
  *capacity = static_cast<DWORD>(value.Length());
  return true;
}

// Compares the first three parts as numbers, so "8.10" is above "8.9"; a fourth part is ignored.
// Parts that are absent or unreadable stay 0, which makes "8.0" equal to "8.0.0" and a null text
// equal to "0.0.0".
int CompareVersionStrings(const wchar_t* a, const wchar_t* b) {
  int numbersA[3] = {};
  int numbersB[3] = {};
  char narrow[128];
  if (a && WideCharToMultiByte(CP_ACP, 0, a, -1, narrow, sizeof narrow, nullptr, nullptr)) {
    sscanf(narrow, "%d.%d.%d", &numbersA[0], &numbersA[1], &numbersA[2]);
  }
  if (b && WideCharToMultiByte(CP_ACP, 0, b, -1, narrow, sizeof narrow, nullptr, nullptr)) {
    sscanf(narrow, "%d.%d.%d", &numbersB[0], &numbersB[1], &numbersB[2]);
  }
  for (int i = 0; i < 3; ++i) {
    if (numbersA[i] != numbersB[i]) return numbersA[i] < numbersB[i] ? -1 : 1;
  }
  return 0;
}

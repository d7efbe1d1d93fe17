/*
 * Builds the list of available languages by walking a folder tree and taking at most one language
 * file from each folder. ScanLanguageFolder appends to the list it is given, so distribution and
 * downloaded languages can share one list, and a caller wanting a fresh one clears it first.
 */
#include "LanguageList.h"

#include <new>

#include "../engine/Folders.h"
#include "../foundation/FormatW.h"
#include "../foundation/Handles.h"
#include "../foundation/TextLayer.h"

namespace {

// The scanned folder has depth 0, so folders down to 16 levels below it are read. This also bounds
// the stack, as each level holds several path buffers.
constexpr int kMaxDepth = 16;

bool FileExists(const wchar_t* path) {
  const DWORD attributes = Sys::GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void ScanFolder(LanguageList& list, const wchar_t* folder, const wchar_t* relative, const wchar_t* programName,
                int depth) {
  if (list.Full() || depth > kMaxDepth) return;
  wchar_t base[kPathChars];
  const int length = lstrlenW(folder);
  const wchar_t* separator = length > 0 && folder[length - 1] != L'\\' ? L"\\" : L"";
  if (!FormatFits(base, kPathChars, L"%s%s", folder, separator)) return;
  wchar_t candidate[kPathChars];
  bool fits = FormatFits(candidate, kPathChars, L"%s%s.txt", base, programName);
  // langFile.txt is tried only when the program's own file is absent or its path too long. A
  // program file without a readable display name is not replaced by it.
  if (!fits || !FileExists(candidate))
    fits = FormatFits(candidate, kPathChars, L"%slangFile.txt", base);
  wchar_t name[kLanguageNameChars + 1];
  if (fits && FileExists(candidate) && ReadLanguageDisplayName(candidate, name))
    list.Add(candidate, name, relative);

  wchar_t pattern[kPathChars];
  if (!FormatFits(pattern, kPathChars, L"%s*", base)) return;
  WIN32_FIND_DATAW entry;
  UniqueFindHandle find(Sys::FindFirstFileW(pattern, &entry));
  if (!find) return;
  do {
    if (list.Full()) return;
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || IsDotEntry(entry.cFileName)) continue;
    wchar_t subFolder[kPathChars], subRelative[kPathChars];
    // A sub-folder whose path is too long is skipped while its neighbours are still read. Below
    // "German\" a folder "New" gets the relative folder "German\New\".
    if (!FormatFits(subFolder, kPathChars, L"%s%s\\", base, entry.cFileName) ||
        !FormatFits(subRelative, kPathChars, L"%s%s\\", relative, entry.cFileName))
      continue;
    ScanFolder(list, subFolder, subRelative, programName, depth + 1);
  } while (Sys::FindNextFileW(find.Get(), &entry));
}

}  // namespace

bool LanguageList::Add(const wchar_t* path, const wchar_t* name, const wchar_t* relativeFolder) {
  if (Full()) return false;
  // The array is allocated at its full size on the first entry and kept by Clear, so entries never
  // move while the list grows.
  if (!entries_) {
    entries_.reset(new (std::nothrow) LanguageEntry[kMaxEntries]);
    if (!entries_) return false;
  }
  LanguageEntry& entry = entries_[count_];
  lstrcpynW(entry.path, path, kPathChars);
  lstrcpynW(entry.name, name, kLanguageNameChars + 1);
  lstrcpynW(entry.relativeFolder, relativeFolder, kPathChars);
  ++count_;
  return true;
}

bool ScanLanguageFolder(LanguageList& list, const wchar_t* folder, const wchar_t* programName,
                        const wchar_t* relativePrefix) {
  if (folder && programName) ScanFolder(list, folder, relativePrefix ? relativePrefix : L"", programName, 0);
  return list.Count() > 0;
}

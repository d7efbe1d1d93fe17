#pragma once
// The languages the setup can show: language files found in the distribution or downloaded, each with its
// display name and the folder it lies in, relative to the folder that was scanned.
#include <windows.h>

#include <memory>

#include "LocalizedRun.h"
#include "LanguageFiles.h"

struct LanguageEntry {
  wchar_t path[kPathChars];                 // the language file
  wchar_t name[kLanguageNameChars + 1];     // its display name
  wchar_t relativeFolder[kPathChars];       // its folder below the scanned one, with a closing backslash
};

class LanguageList {
 public:
  static constexpr int kMaxEntries = 100;

  int Count() const { return count_; }
  // position 0 .. Count()-1
  const LanguageEntry& At(int position) const { return entries_[position]; }
  bool Full() const { return count_ >= kMaxEntries; }
  bool Add(const wchar_t* path, const wchar_t* name, const wchar_t* relativeFolder);
  void Clear() { count_ = 0; }

 private:
  std::unique_ptr<LanguageEntry[]> entries_;
  int count_ = 0;
};

// Lists the language file of `folder` for `programName` ("<program name>.txt", else "langFile.txt") and those of
// its sub-folders, depth first, until the list is full. The entries' relative folders begin with
// `relativePrefix`. True when the list holds any entry afterwards.
bool ScanLanguageFolder(LanguageList& list, const wchar_t* folder, const wchar_t* programName,
                        const wchar_t* relativePrefix = L"");

#pragma once
// Files shared with other products: reference counts and the decision to overwrite an existing copy.
#include <windows.h>

constexpr int kComparisonTextChars = 80;

// What the version-conflict question shows about one file.
struct FileDescription {
  wchar_t path[MAX_PATH] = {};
  wchar_t version[kComparisonTextChars] = {};
  wchar_t date[kComparisonTextChars] = {};
  wchar_t size[kComparisonTextChars] = {};
};

// Filled by each check that compares an existing file with the distribution's.
struct ComparisonRecord {
  FileDescription existing;
  FileDescription distribution;
};
ComparisonRecord& CurrentComparison();

// Choices made "for all files"; they hold for the rest of the run.
struct SharedFileChoices {
  bool overwriteAll = false;
  bool skipAll = false;
};
SharedFileChoices& SharedChoices();

// Answers of the version-conflict question: 2 when termination was confirmed, otherwise (choice << 16) | 1 with
// choice 1 overwrite, 2 overwrite all, 3 skip, 4 skip all.
constexpr int kConflictTerminate = 2;
enum ConflictChoice { kChoiceOverwrite = 1, kChoiceOverwriteAll = 2, kChoiceSkip = 3, kChoiceSkipAll = 4 };
constexpr int ConflictAnswer(int choice) { return (choice << 16) | 1; }

// Asks about CurrentComparison(). The dialog installs itself here; until then the recommended choice is taken.
using VersionConflictAsker = int (*)(HWND owner);
void SetVersionConflictAsker(VersionConflictAsker asker);
// The choice the question preselects: skip when the distribution's version is older, else overwrite.
int RecommendedConflictChoice();

// True: copy `distributionFile` over `existingFile`. Keeps the file's reference count and its log record.
// `terminate` is set when the user chose to end the installation.
bool CheckSharedFile(const wchar_t* distributionFile, const wchar_t* existingFile, bool* terminate, bool wow64);

// "12.5 KB": size divided by 1024 while 1024 or more, one rounded decimal when a division left a remainder.
void FormatSizeText(ULONGLONG size, wchar_t* out, int capacity);

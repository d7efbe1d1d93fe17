#include "UtilityCatalogue.h"

#include "../foundation/FormatW.h"

// Lookup keys as well as subfolder names in the program group, so they are not translated.
const wchar_t kSwapEncryptionName[] = L"Swap file encryption";
const wchar_t kWipeUtilitiesName[] = L"Wipe utilities";
const wchar_t kEncryptedArchiveName[] = L"Encrypted Archive";
const wchar_t kVolumeEncryptionName[] = L"Volume encryption";

namespace {

// Built-in texts, the product's row too: the rows are named in the code, not by the string table or a translation.
constexpr EmbeddedUtility kInitialRows[kUtilityCount] = {
    {1, 0, 0, 0, 0, 0, 139, nullptr, L"Quellsafe", L"Quellsafe.exe", nullptr},
    {0, 1, 0, 0, 0, 0, 140, nullptr, kSwapEncryptionName, L"Pagecloak\\Pagecloak.exe", L"Pagecloak"},
    {0, 1, 0, 0, 0, 0, 136, nullptr, kWipeUtilitiesName, L"QSWipeTM.exe", L"QSWipe"},
    {0, 1, 0, 0, 0, 0, 137, nullptr, kEncryptedArchiveName, L"QSArchive\\QSArchive.exe", L"QSArchive"},
    {0, 1, 0, 0, 0, 0, 141, nullptr, kVolumeEncryptionName, L"QS_VE\\QSFMGR.exe", L"Quellsafe Volume Encryption"},
};

const EmbeddedUtility* Named(const wchar_t* name) {
  const int index = FindUtility(name);
  return index == kUtilityNotFound ? nullptr : &UtilityTable()[index];
}

}  // namespace

// The run's rows: the setup runs one installation, and ResetUtilityTable starts them again.
EmbeddedUtility* UtilityTable() {
  static EmbeddedUtility rows[kUtilityCount] = {kInitialRows[0], kInitialRows[1], kInitialRows[2], kInitialRows[3],
                                                kInitialRows[4]};
  return rows;
}

void ResetUtilityTable() {
  EmbeddedUtility* rows = UtilityTable();
  for (int i = 0; i < kUtilityCount; ++i) rows[i] = kInitialRows[i];
}

int FindUtility(const wchar_t* name) {
  if (!name) return kUtilityNotFound;
  const EmbeddedUtility* rows = UtilityTable();
  for (int i = 0; i < kUtilityCount; ++i)
    if (lstrcmpW(rows[i].name, name) == 0) return i;
  return kUtilityNotFound;
}

const wchar_t* UtilityName(int index) {
  return index >= 0 && index < kUtilityCount ? UtilityTable()[index].name : nullptr;
}

const wchar_t* UtilityExecutable(const wchar_t* name) {
  const EmbeddedUtility* row = Named(name);
  return row ? row->executable : L"";
}

bool IsUtilityChecked(const wchar_t* name) {
  const EmbeddedUtility* row = Named(name);
  return row && row->isChecked;
}

bool IsUtilityEnabled(const wchar_t* name) {
  const EmbeddedUtility* row = Named(name);
  return row && row->enabled;
}

bool WasUtilityInstalled(const wchar_t* name) {
  const EmbeddedUtility* row = Named(name);
  return row && row->wasInstalled;
}

bool WasUtilitySeparatelyInstalled(const wchar_t* name) {
  const EmbeddedUtility* row = Named(name);
  return row && row->wasSeparatelyInstalled;
}

const wchar_t* DescribeUtilityFlags(int index, WString& out) {
  out.Clear();
  if (index < 0 || index >= kUtilityCount) return out.c_str();
  const EmbeddedUtility& row = UtilityTable()[index];
  return FormatW(out, L"isChecked %d, enabled %d, wasInstalled %d, wasSeparatelyInstalled %d, wasSilentDisabled %d",
                 row.isChecked, row.enabled, row.wasInstalled, row.wasSeparatelyInstalled, row.wasSilentDisabled);
}

bool ExcludeUtility(const wchar_t* name) {
  if (!name) return false;
  EmbeddedUtility* rows = UtilityTable();
  for (int i = kUtilityCount - 1; i >= 0; --i) {
    if (lstrcmpiW(rows[i].name, name) == 0) {
      rows[i].wasSilentDisabled = 1;
      return true;
    }
  }
  return false;
}

bool UtilityFolder(int index, const wchar_t* installFolder, wchar_t (&folder)[MAX_PATH]) {
  if (index < 0 || index >= kUtilityCount) return false;
  const wchar_t* executable = UtilityTable()[index].executable;
  const wchar_t* lastSlash = nullptr;
  for (const wchar_t* c = executable; *c; ++c)
    if (*c == L'\\') lastSlash = c;
  const int folderChars = lastSlash ? static_cast<int>(lastSlash - executable) + 1 : 0;
  const int installChars = lstrlenW(installFolder);
  if (installChars + folderChars >= MAX_PATH) return false;
  lstrcpyW(folder, installFolder);
  lstrcpynW(folder + installChars, executable, folderChars + 1);
  return true;
}

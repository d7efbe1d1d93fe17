#include "InstallTranslations.h"

#include "LocalizedRun.h"
#include "../engine/RecordedKeys.h"
#include "../engine/CopyEngine.h"
#include "../engine/Folders.h"
#include "../engine/RegistryOps.h"
#include "../log/UninstallLog.h"
#include "../foundation/FormatW.h"
#include "Localization.h"

namespace {

constexpr wchar_t kTranslationFolder[] = L"Translation";
constexpr wchar_t kValueName[] = L"TranslationFolder";
// The product family's programs read their language from these keys below SOFTWARE\<maker>.
constexpr wchar_t kSharedProgramsKey[] = L"DezUded";

// Writes the folder under SOFTWARE\<maker>\<name> of one root, the keys it makes recorded for removal.
bool WriteFolderValue(HKEY root, const wchar_t* name, const wchar_t* folder) {
  const LocalizedRun& app = Localized();
  wchar_t keyPath[kPathChars];
  if (!FormatFits(keyPath, kPathChars, L"SOFTWARE\\%s\\%s", app.makerName, name)) return false;
  // The family's key is shared with the maker's other products; the product's own is the product's.
  const bool shared = lstrcmpW(name, kSharedProgramsKey) == 0;
  return (shared ? CreateRecordedContainer : CreateRecordedKey)(root, kRegViewDefault, keyPath) &&
         Setup::SetValue(root, keyPath, kValueName, folder, false, true);
}

bool WriteFolderInRoot(HKEY root, const wchar_t* folder) {
  return WriteFolderValue(root, kSharedProgramsKey, folder) && WriteFolderValue(root, Localized().productName, folder);
}

bool CopyTranslationFolders(const LocalizedRun& app, const Localization& state) {
  wchar_t source[kPathChars], installed[kPathChars];
  if (!FormatFits(source, kPathChars, L"%s%s\\", app.sourceFolder, kTranslationFolder) ||
      !FormatFits(installed, kPathChars, L"%s%s\\", app.destinationFolder, kTranslationFolder))
    return false;
  // A distribution without this folder is not an error; a downloaded language can still be copied
  // below.
  if (FolderExists(source)) {
    if (!LFCreateDirectory(installed, kLogKindFolderCreated) ||
        !CopyTree(source, installed, false, false, L"*", MessageRule::NotWhenQuiet))
      return false;
  }
  if (!state.downloads.languageDownloaded) return true;
  wchar_t productFolder[kPathChars];
  // installed already ends in a backslash, so the product name follows directly. Downloaded files
  // land in the same product folder that the recorded path is built from.
  if (!FormatFits(productFolder, kPathChars, L"%s%s\\", installed, app.productName)) return false;
  return LFCreateDirectory(productFolder, kLogKindFolderCreated) &&
         CopyTree(state.downloads.folder, productFolder, false, false, L"*", MessageRule::NotWhenQuiet);
}

}  // namespace

bool InstallTranslations() {
  const LocalizedRun& app = Localized();
  const Localization& state = RunLocalization();
  if (!CopyTranslationFolders(app, state)) return false;
  const int index = app.languageIndex;
  wchar_t folder[kPathChars] = {};
  // The index counts from 1 and the list from 0: with three languages, index 3 reads At(2), and
  // index 4 records nothing yet still succeeds. Index 0 leaves the folder empty, and that empty
  // text is written.
  if (index >= 1 && index <= state.languages.Count()) {
    if (!FormatFits(folder, kPathChars, L"%s%s\\%s\\%s", app.destinationFolder, kTranslationFolder,
                    app.productName, state.languages.At(index - 1).relativeFolder))
      return false;
  } else if (index != 0) {
    return true;  // no language was offered: nothing to record
  }
  return WriteFolderInRoot(HKEY_LOCAL_MACHINE, folder) && WriteFolderInRoot(HKEY_CURRENT_USER, folder);
}

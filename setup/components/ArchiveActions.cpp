#include "ArchiveActions.h"

#include <initializer_list>

#include "../engine/AppPaths.h"
#include "../log/EngineContext.h"
#include "../log/EngineMessages.h"
#include "../log/RegistryLookups.h"
#include "../engine/RegistryOps.h"
#include "../foundation/FormatW.h"
#include "../localization/LocalizedRun.h"
#include "../resources/resource.h"
#include "../platform/Wow64.h"
#include "../engine/RecordedKeys.h"
#include "UtilityCatalogue.h"
#include "UtilityStepGuard.h"

// The header's extern declaration gives this constant external linkage; the component registry
// step builds the CLSID keys it records from the same text.
const wchar_t kShellExtensionClsid[] = L"{5e1f0c3a-9b27-4d6e-8a41-2c7d93b0f615}";

namespace {

constexpr wchar_t kArchiveType[] = L"QSArchive.Document";
constexpr wchar_t kArchiveExtension[] = L".qsa";

// Both registry views on 64-bit Windows, so that 64-bit programs see the file type too.
DWORD FileTypeView() { return IsNative64BitProcessor() ? kRegViewBoth : kRegViewDefault; }

bool WriteSettingsKeys(bool chosen) {
  const LocalizedRun& app = Localized();
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
    if (!Setup::SetValue(root, L"SOFTWARE\\Tarvel", L"", L"", true, false)) return false;
  wchar_t key[MAX_PATH];
  FormatToBufferF(key, MAX_PATH, L"SOFTWARE\\%s\\QSArchive", app.makerName);
  if (!chosen) {
    DeleteKeyTree(HKEY_LOCAL_MACHINE, key);
    DeleteKeyTree(HKEY_CURRENT_USER, key);
    return true;
  }
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
    if (!Setup::CreateKey(root, key, true)) return false;
  wchar_t version[MAX_PATH];
  FormatToBufferF(version, MAX_PATH, L"%s\\%s", key, kProductVersion);
  return Setup::SetValue(HKEY_LOCAL_MACHINE, version, L"", L"", false, false);
}

bool WriteFileType(const wchar_t* archiveExe) {
  const DWORD view = FileTypeView();
  wchar_t newCommand[MAX_PATH + 16], icon[MAX_PATH + 4], open[MAX_PATH + 16], key[MAX_PATH];
  FormatToBufferF(newCommand, MAX_PATH + 16, L"\"%s\" new \"%%1\"", archiveExe);
  FormatToBufferF(icon, MAX_PATH + 4, L"%s,1", archiveExe);
  FormatToBufferF(open, MAX_PATH + 16, L"\"%s\" open \"%%1\"", archiveExe);
  auto in = [&key](const wchar_t* sub) {
    FormatToBufferF(key, MAX_PATH, L"%s%s", kArchiveType, sub);
    return key;
  };
  const wchar_t* typeName = MessageText(IDS_ARCHIVE_TYPE, 0);
  // An extension key that was there keeps its own default value at removal, and loses the ShellNew key made in it.
  const bool extensionThere = KeyExistsInView(HKEY_CLASSES_ROOT, kRegViewDefault, kArchiveExtension);
  return Setup::CreateKey(HKEY_CLASSES_ROOT, view, kArchiveExtension, true) &&
         Setup::SetValue(HKEY_CLASSES_ROOT, view, kArchiveExtension, L"", kArchiveType, false, extensionThere) &&
         Setup::SetValue(HKEY_CLASSES_ROOT, view, L".qsa\\ShellNew", L"command", newCommand, true, false) &&
         Setup::SetValue(HKEY_CLASSES_ROOT, view, L".qsa\\ShellNew", L"NullFile", L"", false, false) &&
         Setup::CreateKey(HKEY_CLASSES_ROOT, view, kArchiveType, true) &&
         Setup::SetValue(HKEY_CLASSES_ROOT, view, kArchiveType, L"", typeName, false, false) &&
         Setup::SetValue(HKEY_CLASSES_ROOT, view, in(L"\\shellex\\DropHandler"), L"", kShellExtensionClsid, true, false) &&
         Setup::SetValue(HKEY_CLASSES_ROOT, view, in(L"\\shellex\\PropertySheetHandlers\\QSShellPage"), L"",
                         kShellExtensionClsid, true, false) &&
         Setup::SetValue(HKEY_CLASSES_ROOT, view, in(L"\\DefaultIcon"), L"", icon, false, false) &&
         Setup::SetValue(HKEY_CLASSES_ROOT, view, in(L"\\Shell\\Open"), L"", L"Open with &QSArchive", false, false) &&
         Setup::SetValue(HKEY_CLASSES_ROOT, view, in(L"\\Shell\\Open\\command"), L"", open, false, false);
}

void RemoveFileType() {
  for (DWORD view : {kRegViewDefault, kRegView64}) {
    // Without a 64-bit processor there is no second view, so the loop ends after the default one.
    if (view == kRegView64 && !IsNative64BitProcessor()) break;
    DeleteKeyTree(HKEY_CLASSES_ROOT, view, kArchiveType);
    DeleteKeyTree(HKEY_CLASSES_ROOT, view, kArchiveExtension);
  }
}

}  // namespace

bool EncryptedArchiveAction() {
  UtilityStepGuard guard(kEncryptedArchiveName);
  if (guard.SeparatelyInstalled()) return true;
  const bool chosen = guard.Chosen();
  wchar_t archiveExe[MAX_PATH];
  if (!FormatFits(archiveExe, MAX_PATH, L"%sQSArchive\\QSArchive.exe", Inputs().destinationFolder))
    return false;
  if (!RegisterAppPath(archiveExe, chosen) || !WriteSettingsKeys(chosen)) return false;
  if (!chosen) {
    RemoveFileType();
    return true;
  }
  return WriteFileType(archiveExe);
}

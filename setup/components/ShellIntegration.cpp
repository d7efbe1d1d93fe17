#include "ShellIntegration.h"

#include <initializer_list>

#include "../log/EngineContext.h"
#include "../log/EngineMessages.h"
#include "../log/RegistryLookups.h"
#include "../engine/RegistryOps.h"
#include "../foundation/FormatW.h"
#include "../foundation/Handles.h"
#include "../foundation/TextLayer.h"
#include "../foundation/WString.h"
#include "../localization/LocalizedRun.h"
#include "../resources/resource.h"
#include "../platform/Wow64.h"
#include "ArchiveActions.h"
#include "ComponentRun.h"
#include "../engine/RecordedKeys.h"

namespace {

constexpr wchar_t kExtensionName[] = L"Quellsafe Shell Extension";
constexpr wchar_t kApprovedKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";
constexpr wchar_t kContainerType[] = L"Quellsafe.Document";

// The shell's handler keys that name the extension.
constexpr const wchar_t* kHandlerKeys[] = {
    L"*\\shellex\\ContextMenuHandlers\\QSShellMenu",        L"Drive\\shellex\\ContextMenuHandlers\\QSShellMenu",
    L"Drive\\shellex\\PropertySheetHandlers\\QSShellPage",  L"Drive\\shellex\\DragDropHandlers\\QSShellMenu",
    L"Folder\\shellex\\ContextMenuHandlers\\QSShellMenu",   L"Directory\\shellex\\DragDropHandlers\\QSShellMenu",
};

// The folder of the shared libraries beside the install folder: "Shared\", or "Shared64\" for the 64-bit view.
bool SharedLibrary(wchar_t (&path)[MAX_PATH], DWORD view, const wchar_t* name) {
  wchar_t parent[MAX_PATH];
  lstrcpynW(parent, Inputs().destinationFolder, MAX_PATH);
  int end = lstrlenW(parent);
  while (end > 0 && parent[end - 1] == L'\\') --end;
  while (end > 0 && parent[end - 1] != L'\\') --end;
  if (end == 0) return false;
  parent[end] = L'\0';
  return FormatFits(path, MAX_PATH, L"%sShared%s\\%s", parent, view == kRegView64 ? L"64" : L"", name);
}

bool WriteShellExtension(DWORD view) {
  wchar_t classKey[MAX_PATH], serverKey[MAX_PATH], elevationKey[MAX_PATH], library[MAX_PATH];
  FormatToBufferF(classKey, MAX_PATH, L"CLSID\\%s", kShellExtensionClsid);
  FormatToBufferF(serverKey, MAX_PATH, L"%s\\InProcServer32", classKey);
  FormatToBufferF(elevationKey, MAX_PATH, L"%s\\Elevation", classKey);
  if (!SharedLibrary(library, view, L"QSShExt.dll")) return false;
  if (!Setup::SetValue(HKEY_LOCAL_MACHINE, view, kApprovedKey, kShellExtensionClsid, kExtensionName, false, true) ||
      !SetDefaultRecordingNewKeys(HKEY_CLASSES_ROOT, view, classKey, kExtensionName) ||
      !Setup::SetValue(HKEY_CLASSES_ROOT, view, serverKey, L"", library, false, true) ||
      !Setup::SetValue(HKEY_CLASSES_ROOT, view, serverKey, L"ThreadingModel", L"Apartment", false, true)) {
    return false;
  }
  if (Components().isVistaOrLater && !Setup::SetValueDW(HKEY_CLASSES_ROOT, view, elevationKey, L"Enabled", 1, false))
    return false;
  for (const wchar_t* handler : kHandlerKeys)
    if (!SetDefaultRecordingNewKeys(HKEY_CLASSES_ROOT, view, handler, kShellExtensionClsid)) return false;
  return true;
}

// "Quellsafe.Document" made again from nothing. It keeps the access it inherits from the classes: the commands
// under it are run by whoever opens a container, administrators included, so no other user may change them.
bool RecreateContainerType(DWORD view, const wchar_t* typeName) {
  // Asked before the deletion, because only a type that was not there yet gets a new record. The
  // old tree has to go: the delete verb's key is named by a translated text, so a run in another
  // language would otherwise leave the former verb beside the new one.
  const bool existed = KeyExistsInView(HKEY_CLASSES_ROOT, view, kContainerType);
  if (existed) DeleteKeyTree(HKEY_CLASSES_ROOT, view, kContainerType);
  else LogRegistryKey(HKEY_CLASSES_ROOT, view, kContainerType);  // recorded before it is made
  if (!Setup::CreateKey(HKEY_CLASSES_ROOT, view, kContainerType, false)) return false;
  return Setup::SetValue(HKEY_CLASSES_ROOT, view, kContainerType, L"", typeName, false, false);
}

// The main program as the shell shows its icons: its short form on 95/98/Me.
void IconPath(wchar_t (&path)[MAX_PATH], const wchar_t* mainProgram) {
  lstrcpynW(path, mainProgram, MAX_PATH);
  if (!Components().isWin9x) return;
  wchar_t shortPath[MAX_PATH];
  const DWORD length = Sys::GetShortPathNameW(mainProgram, shortPath, MAX_PATH);
  if (length > 0 && length < MAX_PATH) lstrcpyW(path, shortPath);
}

bool WriteContainerType(DWORD view) {
  const LocalizedRun& app = Localized();
  wchar_t mainProgram[MAX_PATH];
  if (!FormatFits(mainProgram, MAX_PATH, L"%s%s", app.destinationFolder, Components().mainProgramName))
    return false;
  // Key names are the built-in texts: a translation chooses only what a person reads.
  wchar_t extension[64];
  lstrcpynW(extension, BuiltInMessageText(IDS_CONTAINER_EXTENSION, 0), 64);
  wchar_t newCommand[MAX_PATH + 16], key[MAX_PATH];
  FormatToBufferF(newCommand, MAX_PATH + 16, L"\"%s\" new \"%%1\"", mainProgram);
  for (const wchar_t* name : {static_cast<const wchar_t*>(extension), L".tqc"}) {
    FormatToBufferF(key, MAX_PATH, L"%s\\ShellNew", name);
    if (!SetDefaultRecordingNewKeys(HKEY_CLASSES_ROOT, view, name, kContainerType) ||
        !Setup::SetValue(HKEY_CLASSES_ROOT, view, key, L"command", newCommand, true, false) ||  // in a key there before
        !Setup::SetValue(HKEY_CLASSES_ROOT, view, key, L"NullFile", L"", false, false)) {
      return false;
    }
  }
  if (!RecreateContainerType(view, MessageText(IDS_CONTAINER_TYPE, 0))) return false;

  auto in = [&key](const wchar_t* sub) {
    FormatToBufferF(key, MAX_PATH, L"%s%s", kContainerType, sub);
    return key;
  };
  if (!SetDefaultRecordingNewKeys(HKEY_CLASSES_ROOT, view, in(L"\\shellex\\DropHandler"), kShellExtensionClsid) ||
      !SetDefaultRecordingNewKeys(HKEY_CLASSES_ROOT, view, in(L"\\shellex\\PropertySheetHandlers\\QSShellPage"),
                                  kShellExtensionClsid)) {
    return false;
  }
  wchar_t icons[MAX_PATH], icon[MAX_PATH + 4];
  IconPath(icons, mainProgram);
  FormatToBufferF(icon, MAX_PATH + 4, L"%s,2", icons);
  if (!SetDefaultRecordingNewKeys(HKEY_CLASSES_ROOT, view, L".kbb\\DefaultIcon", icon)) return false;
  FormatToBufferF(icon, MAX_PATH + 4, L"%s,1", icons);
  if (!Setup::SetValue(HKEY_CLASSES_ROOT, view, in(L"\\DefaultIcon"), L"", icon, false, false)) return false;

  // The verb's key is named with the built-in text; the shell shows its default value, the translated one.
  wchar_t command[MAX_PATH + 32], verbKey[MAX_PATH], verbCommand[MAX_PATH], open[80];
  FormatToBufferF(verbKey, MAX_PATH, L"%s\\Shell\\%s", kContainerType,
                  BuiltInMessageText(IDS_DELETE_CONTAINER, 0));
  FormatToBufferF(verbCommand, MAX_PATH, L"%s\\command", verbKey);
  FormatToBufferF(command, MAX_PATH + 32, L"\"%s\" delete \"%%1\"", mainProgram);
  if (!Setup::SetValue(HKEY_CLASSES_ROOT, view, verbKey, L"",
                       MessageText(IDS_DELETE_CONTAINER, 0), false, false) ||
      !Setup::SetValue(HKEY_CLASSES_ROOT, view, verbCommand, L"", command, false, false)) {
    return false;
  }
  FormatToBufferF(open, 80, L"Open with &%s", app.productName);
  if (!Setup::SetValue(HKEY_CLASSES_ROOT, view, in(L"\\Shell\\Open"), L"", open, false, false)) return false;
  FormatToBufferF(command, MAX_PATH + 32, L"\"%s\" open \"%%1\"", mainProgram);
  return Setup::SetValue(HKEY_CLASSES_ROOT, view, in(L"\\Shell\\Open\\command"), L"", command, false, false);
}

}  // namespace

bool WriteProductShellIntegration(DWORD view) { return WriteShellExtension(view) && WriteContainerType(view); }

bool WriteProductShellIntegrationInEachView() {
  if (!WriteProductShellIntegration(kRegViewDefault)) return false;
  // Without a 64-bit processor the default view alone decides the result.
  return !IsNative64BitProcessor() || WriteProductShellIntegration(kRegView64);
}

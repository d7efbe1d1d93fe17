#include "ProgramGroupContent.h"

#include "../log/EngineContext.h"
#include "../log/EngineMessages.h"
#include "../foundation/FolderTree.h"
#include "../engine/Folders.h"
#include "../engine/ShellFolderValues.h"
#include "../engine/ShellLink.h"
#include "../log/UninstallLog.h"
#include "../log/records/FileRecords.h"
#include "../foundation/DiagnosticLog.h"
#include "../foundation/FormatW.h"
#include "../foundation/TextLayer.h"
#include "../localization/DownloadNames.h"
#include "../resources/resource.h"
#include "ComponentRun.h"
#include "UtilityCatalogue.h"

namespace {

using Path = wchar_t[MAX_PATH];

// One shortcut: the name's string, the target and its working folder relative to a base folder (nullptr: none).
struct Shortcut {
  UINT nameId;
  const wchar_t* target;
  const wchar_t* arguments;
  int iconIndex;
  const wchar_t* iconFile;  // relative to the install folder; nullptr: the target's icon
  // True: the link starts in the base folder that was put before the target; false: it gets no
  // working folder.
  bool workInBase;
};

// Puts no separator in between, so a folder passed as first must bring its own trailing backslash;
// this also lets it append ".lnk" to a name.
bool Join(Path& out, const wchar_t* first, const wchar_t* second) {
  return FormatFits(out, MAX_PATH, L"%s%s", first, second);
}

// folder + "\" (unless it ends with one) + name.
bool JoinInFolder(Path& out, const wchar_t* folder, const wchar_t* name) {
  const int length = lstrlenW(folder);
  // "C:\Menu" gets a backslash before the name, "C:\" does not get a second one. An empty folder
  // also gets one, giving "\name".
  const wchar_t* separator = length > 0 && folder[length - 1] == L'\\' ? L"" : L"\\";
  return FormatFits(out, MAX_PATH, L"%s%s%s", folder, separator, name);
}

// Asks for attributes alone, so a folder of that name counts as well.
bool FileExists(const wchar_t* path) { return Sys::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

bool ShortcutName(UINT nameId, wchar_t (&name)[kShortcutNameChars]) {
  lstrcpynW(name, MessageText(nameId, 0), kShortcutNameChars);
  if (IsPlainDownloadName(name)) return true;
  Diag::Line(L"Shortcut name \"%s\" of the translation is not a plain file name: the English name is used", name);
  const wchar_t* english = BuiltInMessageText(nameId, 0);
  if (lstrcmpW(english, kNullText) == 0) return false;
  lstrcpynW(name, english, kShortcutNameChars);
  return IsPlainDownloadName(name);
}

namespace {

// The link file of string nameId in folder: "<folder>\<name>.lnk".
bool LinkPath(Path& out, const wchar_t* folder, UINT nameId) {
  wchar_t shortcutName[kShortcutNameChars];
  Path name;
  return ShortcutName(nameId, shortcutName) && Join(name, shortcutName, L".lnk") && JoinInFolder(out, folder, name);
}

// The target is base + shortcut.target, but an icon file is looked up in installFolder even when
// base is a utility's folder. With base "C:\QS\QSArchive\" the row "QSArchive.exe" gives
// "C:\QS\QSArchive\QSArchive.exe". iconFile is filled, and handed on, only when the row names one.
bool MakeShortcut(const wchar_t* folder, const wchar_t* base, const wchar_t* installFolder, const Shortcut& shortcut) {
  Path link, target, iconFile;
  if (!LinkPath(link, folder, shortcut.nameId) || !Join(target, base, shortcut.target)) return false;
  if (shortcut.iconFile && !Join(iconFile, installFolder, shortcut.iconFile)) return false;
  return CreateFileLink(target, link, nullptr, shortcut.arguments, shortcut.iconIndex,
                        shortcut.workInBase ? base : nullptr, shortcut.iconFile ? iconFile : nullptr);
}

// Rebuilds the product's own group from nothing, or makes a missing one; both are recorded as the product's group.
// A folder that exists but was not made for the product (one the user picked among the existing folders of the
// programs menu) keeps what it holds and is not recorded: only the shortcuts put into it are.
bool PrepareGroupFolder(const wchar_t* groupFolder) {
  const bool exists = FolderExists(groupFolder);
  // (Judged all the same: shortcuts an administrator starts go into it.)
  if (exists && !LogFindRecord(kLogKindProgramGroup, groupFolder, nullptr, false))
    return LFCreateDirectory(groupFolder, kLogKindGroupFolder);
  if (!RecordProgramGroup(groupFolder)) return false;
  if (exists && !RemoveFolderTree(groupFolder, true)) return false;
  return LFCreateDirectory(groupFolder, kLogKindGroupFolder);
}

bool CreateProductShortcuts(const wchar_t* groupFolder, const wchar_t* installFolder) {
  const ComponentRun app = Components();
  Path help;
  lstrcpynW(help, app.mainProgramName, MAX_PATH);
  const int length = lstrlenW(help);
  if (length > 4 && lstrcmpiW(help + length - 4, L".exe") == 0) lstrcpyW(help + length - 4, L".chm");
  const Shortcut product[] = {
      {IDS_CONTROL_PANEL_SHORTCUT, app.mainProgramName, nullptr, 0, nullptr, true},
      {IDS_HELP_SHORTCUT, help, nullptr, 0, nullptr, false},
      {IDS_PLUGIN_MANAGER_SHORTCUT, L"QSSrvMan.exe", nullptr, 2, nullptr, true},
  };
  for (const Shortcut& shortcut : product)
    if (!MakeShortcut(groupFolder, installFolder, installFolder, shortcut)) return false;

  const Shortcut keyManager = {IDS_KEY_MANAGER_SHORTCUT, app.mainProgramName, L"ShowQSKeyMan", 5, L"QSKeyMan.dll",
                               true};
  if (!MakeShortcut(groupFolder, installFolder, installFolder, keyManager)) {
    Path link;
    LinkPath(link, groupFolder, IDS_KEY_MANAGER_SHORTCUT);
    ShowMessage(Shared().wizardOwner, link, L"CreateLink FALSE", MB_OK);
    return false;
  }
  const Shortcut update = {IDS_UPDATE_SHORTCUT, L"QSUpdt.exe", nullptr, 0, nullptr, true};
  return MakeShortcut(groupFolder, installFolder, installFolder, update);
}

// The folder holding the shared libraries: beside the install folder, "Shared\".
bool SharedFolder(Path& out, const wchar_t* installFolder) {
  Path parent;
  lstrcpynW(parent, installFolder, MAX_PATH);
  // "C:\Program Files\Quellsafe\" first loses its trailing backslash, then its last name, leaving
  // "C:\Program Files\" and so "C:\Program Files\Shared\". A drive root such as "C:\" has no
  // parent: end reaches 0 and the function fails.
  int end = lstrlenW(parent);
  while (end > 0 && parent[end - 1] == L'\\') --end;
  while (end > 0 && parent[end - 1] != L'\\') --end;
  if (end == 0) return false;
  parent[end] = L'\0';
  return Join(out, parent, L"Shared\\");
}

bool CreateWipeShortcuts(const wchar_t* folder, const wchar_t* utilityFolder, const wchar_t* installFolder) {
  const Shortcut shortcuts[] = {
      {IDS_WIPE_HELP_SHORTCUT, L"QSWipe.chm", nullptr, 0, nullptr, false},
      {IDS_WIPE_TASK_MANAGER_SHORTCUT, L"QSWipeTM.exe", nullptr, 0, nullptr, true},
  };
  for (const Shortcut& shortcut : shortcuts)
    if (!MakeShortcut(folder, utilityFolder, installFolder, shortcut)) return false;
  // Built without MakeShortcut because the link's name is fixed instead of coming from the string
  // table, and its icon lies in the shared folder, not in the install folder.
  Path link, target, shared, icon;
  return JoinInFolder(link, folder, L"QSWipe.lnk") && Join(target, utilityFolder, L"QSWipe.exe") &&
         SharedFolder(shared, installFolder) && Join(icon, shared, L"QSWipe.dll") &&
         CreateFileLink(target, link, nullptr, L"info", 2, nullptr, icon);
}

bool CreateVolumeEncryptionShortcuts(const wchar_t* folder, const wchar_t* utilityFolder, const wchar_t* installFolder) {
  const Shortcut shortcuts[] = {
      {IDS_VOLUME_HELP_SHORTCUT, L"QSVE.chm", nullptr, 0, nullptr, false},
      {IDS_VOLUME_MANAGER_SHORTCUT, L"QSFMgr.exe", nullptr, 0, nullptr, true},
  };
  for (const Shortcut& shortcut : shortcuts)
    if (!MakeShortcut(folder, utilityFolder, installFolder, shortcut)) return false;
  return true;
}

bool CreateArchiveShortcuts(const wchar_t* folder, const wchar_t* utilityFolder, const wchar_t* installFolder) {
  const Shortcut shortcuts[] = {
      {IDS_ARCHIVE_HELP_SHORTCUT, L"QSArchive.chm", nullptr, 0, nullptr, false},
      {IDS_ARCHIVE_SHORTCUT, L"QSArchive.exe", nullptr, 0, nullptr, true},
  };
  for (const Shortcut& shortcut : shortcuts)
    if (!MakeShortcut(folder, utilityFolder, installFolder, shortcut)) return false;
  return true;
}

// The swap-file encryption help: its own help file, else its page of the product's help through the HTML Help
// viewer, else none.
bool CreateSwapHelpShortcut(const wchar_t* folder, const wchar_t* utilityFolder, const wchar_t* installFolder) {
  Path link, ownHelp, productHelp;
  if (!LinkPath(link, folder, IDS_SWAP_HELP_SHORTCUT) || !Join(ownHelp, utilityFolder, L"Pagecloak.hlp") ||
      !Join(productHelp, installFolder, L"Quellsafe.chm")) {
    return false;
  }
  if (FileExists(ownHelp)) return CreateFileLink(ownHelp, link, nullptr, nullptr, 0, nullptr, nullptr);
  if (!FileExists(productHelp)) return true;
  // An old link goes before the viewer is looked for, so that none is left pointing at a former
  // help file when no viewer is found.
  Sys::DeleteFileW(link);
  Path windows, viewer;
  const UINT length = Sys::GetWindowsDirectoryW(windows, MAX_PATH);
  // GetWindowsDirectoryW returns the size it needs when the buffer is too small, hence the upper
  // test. A missing viewer costs the help link but counts as success, so the group is still
  // completed.
  if (length == 0 || length >= MAX_PATH || !Join(viewer, windows, L"\\HH.exe") || !FileExists(viewer)) return true;
  wchar_t arguments[1024];
  // The quotes enclose both the help file and the page after "::", so a path with blanks stays one
  // argument.
  if (FormatToBufferF(arguments, 1024, L"\"%s::/HTML_Help/html/14_Quellsafe_utilities/04_Pagecloak.htm\"",
                      productHelp) >= 1023) {
    return false;
  }
  return CreateFileLink(viewer, link, nullptr, arguments, 0, nullptr, nullptr);
}

bool CreateSwapShortcuts(const wchar_t* folder, const wchar_t* utilityFolder, const wchar_t* installFolder) {
  if (!CreateSwapHelpShortcut(folder, utilityFolder, installFolder)) return false;
  const Shortcut program = {IDS_SWAP_SHORTCUT, L"Pagecloak\\Pagecloak.exe", nullptr, 0, nullptr, false};
  // The target is joined to the install folder because its row already contains "Pagecloak\",
  // while the link starts in utilityFolder. MakeShortcut would take both from the same base.
  Path link, target;
  return LinkPath(link, folder, program.nameId) && Join(target, installFolder, program.target) &&
         CreateFileLink(target, link, nullptr, nullptr, 0, utilityFolder, nullptr);
}

using UtilityShortcuts = bool (*)(const wchar_t* folder, const wchar_t* utilityFolder, const wchar_t* installFolder);

// The utility's subfolder of the group, with its shortcuts when it is chosen, without it when not. A utility that
// came with a setup of its own keeps what it has.
bool ApplyUtilityShortcuts(const wchar_t* name, UtilityShortcuts create, const wchar_t* groupFolder,
                           const wchar_t* installFolder) {
  const int index = FindUtility(name);
  if (index == kUtilityNotFound) return true;
  const EmbeddedUtility& utility = UtilityTable()[index];
  if (utility.wasSeparatelyInstalled) return true;
  Path folder;
  if (!JoinInFolder(folder, groupFolder, name)) return false;
  // A utility this system cannot run (not enabled) gets no shortcuts even when a silent run chose it.
  if (!utility.isChecked || !utility.enabled) {
    // The result is not looked at: a subfolder that cannot be removed does not stop the rest of
    // the group.
    if (FolderExists(folder)) RemoveFolderTree(folder, true);
    return true;
  }
  Path utilityFolder;
  if (!UtilityFolder(index, installFolder, utilityFolder)) return false;
  if (!LFCreateDirectory(folder, kLogKindGroupFolder)) return false;
  return create(folder, utilityFolder, installFolder);
}

bool CreateStartupShortcut(const wchar_t* installFolder) {
  const ComponentRun app = Components();
  Path startup;
  if (!GetShellFolder(Inputs().isNT ? L"Common Startup" : L"Startup", startup)) return false;
  if (!FolderExists(startup) && !LFCreateDirectory(startup, kLogKindGroupFolder)) return false;
  const Shortcut autoOpen = {IDS_AUTO_OPEN_SHORTCUT, app.mainProgramName, L"AutoOpen", 1, nullptr, true};
  return MakeShortcut(startup, installFolder, installFolder, autoOpen);
}

}  // namespace

bool CreateProgramGroupContent(const wchar_t* groupFolder, const wchar_t* installFolder) {
  if (!groupFolder || !installFolder || !PrepareGroupFolder(groupFolder)) return false;
  if (!CreateProductShortcuts(groupFolder, installFolder)) return false;
  struct UtilitySet {
    const wchar_t* name;
    UtilityShortcuts create;
  };
  // Each name is both the key into the utility table and the name of the subfolder. These come
  // after PrepareGroupFolder, which may delete the whole group tree.
  static const UtilitySet kUtilities[] = {
      {kWipeUtilitiesName, CreateWipeShortcuts},
      {kVolumeEncryptionName, CreateVolumeEncryptionShortcuts},
      {kEncryptedArchiveName, CreateArchiveShortcuts},
      {kSwapEncryptionName, CreateSwapShortcuts},
  };
  for (const UtilitySet& set : kUtilities)
    if (!ApplyUtilityShortcuts(set.name, set.create, groupFolder, installFolder)) return false;
  return CreateStartupShortcut(installFolder);
}

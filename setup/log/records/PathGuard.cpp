#include "PathGuard.h"

#include <shlobj.h>

#include <cwchar>
#include <cwctype>
#include <initializer_list>

#include "log/FileReplacement.h"
#include "log/UninstallLog.h"
#include "foundation/FormatW.h"
#include "foundation/Handles.h"
#include "foundation/SystemLibrary.h"
#include "foundation/ShellFolders.h"
#include "foundation/TextLayer.h"
#include "ProductNames.h"

namespace {

constexpr int kMaxProtected = 48;

struct ProtectedFolders {
  bool ready = false;
  int count = 0;
  wchar_t paths[kMaxProtected][MAX_PATH] = {};
};

// The places the log may remove trees in and run programs from, fixed before anything is undone.
struct UndoPlaces {
  wchar_t installFolder[MAX_PATH] = {};  // empty when unknown: nothing below it is removed
  wchar_t sharedFolders[2][MAX_PATH] = {};  // "Shared" and "Shared64" beside the install folder
  wchar_t programsFolders[2][MAX_PATH] = {};  // all users' and this user's Programs folder of the Start menu
  wchar_t startupFolders[2][MAX_PATH] = {};   // all users' and this user's Startup folder
  wchar_t windowsFolder[MAX_PATH] = {};
  wchar_t systemFolders[2][MAX_PATH] = {};  // the system folder and, on a 64-bit Windows, the 32-bit one
};

UndoPlaces& Places() {
  static UndoPlaces places;
  return places;
}

ProtectedFolders& Folders() {
  static ProtectedFolders folders;
  return folders;
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The long form of an existing path, so that "C:\PROGRA~1" meets "C:\Program Files"; the text itself otherwise.
// Looked up at run time: Windows 95 and NT 4 lack the call.
void LongForm(const wchar_t* path, wchar_t (&out)[MAX_PATH]) {
  using GetLongPathNameFn = DWORD(WINAPI*)(LPCWSTR, LPWSTR, DWORD);
  static const auto longPathName =
      LibraryEntry<GetLongPathNameFn>(GetModuleHandleW(L"kernel32.dll"), "GetLongPathNameW");
  const DWORD length = longPathName && !Sys::IsNarrowPlatform() ? longPathName(path, out, MAX_PATH) : 0;
  if (length == 0 || length >= MAX_PATH) lstrcpynW(out, path, MAX_PATH);
  size_t end = wcslen(out);
  while (end > 3 && out[end - 1] == L'\\') out[--end] = L'\0';
}

void Add(ProtectedFolders& folders, const wchar_t* path) {
  if (!path || !*path || folders.count >= kMaxProtected) return;
  LongForm(path, folders.paths[folders.count]);
  ++folders.count;
}

void AddShellFolder(ProtectedFolders& folders, int csidl) {
  wchar_t path[MAX_PATH];
  if (GetShellFolderPath(csidl, path)) Add(folders, path);
}

void AddEnvironmentFolder(ProtectedFolders& folders, const wchar_t* name) {
  wchar_t path[MAX_PATH];
  const DWORD length = Sys::GetEnvironmentVariableW(name, path, MAX_PATH);
  if (length > 0 && length < MAX_PATH) Add(folders, path);
}

// Builds the list; false when the Windows or the system folder cannot be found, without which it means nothing.
bool BuildProtected(UndoPlaces& places) {
  ProtectedFolders& folders = Folders();
  folders = ProtectedFolders{};
  wchar_t path[MAX_PATH];
  UINT length = Sys::GetWindowsDirectoryW(path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  Add(folders, path);
  LongForm(path, places.windowsFolder);
  length = Sys::GetSystemDirectoryW(path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  Add(folders, path);
  LongForm(path, places.systemFolders[0]);
  // The 32-bit system folder of a 64-bit Windows; the call is missing before XP.
  using GetSystemWow64DirectoryFn = UINT(WINAPI*)(LPWSTR, UINT);
  auto wow64Directory =
      LibraryEntry<GetSystemWow64DirectoryFn>(GetModuleHandleW(L"kernel32.dll"), "GetSystemWow64DirectoryW");
  if (wow64Directory) {
    length = wow64Directory(path, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
      Add(folders, path);
      LongForm(path, places.systemFolders[1]);
    }
  }
  static const int kShellFolders[] = {
      CSIDL_PROGRAM_FILES,     CSIDL_PROGRAM_FILESX86,  CSIDL_PROGRAM_FILES_COMMON, CSIDL_PROGRAM_FILES_COMMONX86,
      CSIDL_COMMON_PROGRAMS,   CSIDL_PROGRAMS,          CSIDL_COMMON_STARTMENU,     CSIDL_STARTMENU,
      CSIDL_COMMON_STARTUP,    CSIDL_STARTUP,           CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_DESKTOPDIRECTORY,
      CSIDL_PROFILE,           CSIDL_COMMON_APPDATA,    CSIDL_APPDATA,              CSIDL_LOCAL_APPDATA,
      CSIDL_PERSONAL,          CSIDL_COMMON_DOCUMENTS,  CSIDL_FONTS,                CSIDL_WINDOWS,
      CSIDL_SYSTEM,            CSIDL_SYSTEMX86};
  for (int csidl : kShellFolders) AddShellFolder(folders, csidl);
  // The native Program Files of a 64-bit Windows, which a 32-bit process sees only here.
  AddEnvironmentFolder(folders, L"ProgramW6432");
  AddEnvironmentFolder(folders, L"ProgramFiles");
  AddEnvironmentFolder(folders, L"CommonProgramW6432");
  AddEnvironmentFolder(folders, L"TEMP");
  if (folders.count >= kMaxProtected) return false;  // the list may lack a folder
  folders.ready = true;
  return true;
}

bool IsShare(const wchar_t* path) { return path[0] == L'\\' && path[1] == L'\\'; }

// "CON", "nul.txt", "COM1": names the system takes for a device wherever they stand in a path.
bool IsDeviceName(const wchar_t* name, size_t length) {
  size_t base = 0;
  while (base < length && name[base] != L'.') ++base;
  wchar_t stem[8] = {};
  if (base > 4) return false;
  for (size_t i = 0; i < base; ++i) stem[i] = static_cast<wchar_t>(towupper(name[i]));
  for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
    if (wcscmp(stem, device) == 0) return true;
  return base == 4 && (wcsncmp(stem, L"COM", 3) == 0 || wcsncmp(stem, L"LPT", 3) == 0) && stem[3] >= L'1' &&
         stem[3] <= L'9';
}

// The folder that holds `path` (normalized), without the closing backslash.
bool ParentOf(const wchar_t* path, wchar_t (&parent)[MAX_PATH]) {
  lstrcpynW(parent, path, MAX_PATH);
  wchar_t* separator = wcsrchr(parent, L'\\');
  if (!separator || separator - parent < 2) return false;
  *separator = L'\0';
  return true;
}

// A program is run only from the install folder (or below it), or straight from the Windows or a system folder;
// their subfolders ("Temp") may be open to every user.
bool DirectlyIn(const wchar_t* path, const wchar_t* folder) {
  if (!folder[0] || !IsInsideFolder(path, folder)) return false;
  return !wcschr(path + wcslen(folder) + 1, L'\\');
}

bool IsProtectedPath(const wchar_t* folder) {
  wchar_t path[MAX_PATH];
  LongForm(folder, path);
  // Drive roots, and share roots "\\server\share".
  if (wcslen(path) <= 3) return true;
  if (path[0] == L'\\' && path[1] == L'\\') {
    const wchar_t* share = wcschr(path + 2, L'\\');
    if (!share || !wcschr(share + 1, L'\\')) return true;
  }
  const ProtectedFolders& folders = Folders();
  if (!folders.ready) return true;  // without the list every folder counts as the system's
  for (int i = 0; i < folders.count; ++i)
    if (IsSameOrInside(folders.paths[i], path)) return true;
  return false;
}

// Where the folder really is when a junction or link on its way leads elsewhere ("C:\link\System32" may be the
// system folder). False when the system cannot tell (before Vista, or a missing folder).
bool ResolvedPath(const wchar_t* folder, wchar_t (&out)[MAX_PATH]) {
  using GetFinalPathNameByHandleFn = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
  static const auto finalPath =
      LibraryEntry<GetFinalPathNameByHandleFn>(GetModuleHandleW(L"kernel32.dll"), "GetFinalPathNameByHandleW");
  if (!finalPath) return false;
  UniqueHandle handle(CreateFileW(folder, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle) return false;
  wchar_t resolved[MAX_PATH + 8];
  const DWORD length = finalPath(handle.Get(), resolved, MAX_PATH + 8, 0 /* FILE_NAME_NORMALIZED, VOLUME_NAME_DOS */);
  if (length == 0 || length >= MAX_PATH + 8) return false;
  const wchar_t* plain = resolved;
  if (wcsncmp(resolved, L"\\\\?\\UNC\\", 8) == 0) {
    out[0] = L'\\';
    lstrcpynW(out + 1, resolved + 7, MAX_PATH - 1);
    return true;
  }
  if (wcsncmp(resolved, L"\\\\?\\", 4) == 0) plain = resolved + 4;
  lstrcpynW(out, plain, MAX_PATH);
  return true;
}

}  // namespace

bool NormalizeLoggedPath(const wchar_t* text, wchar_t (&out)[MAX_PATH]) {
  out[0] = L'\0';
  if (!text) return false;
  size_t length = wcsnlen(text, MAX_PATH);
  if (length >= MAX_PATH) return false;
  while (length > 0 && IsSeparator(text[length - 1])) --length;

  size_t start;  // where the components below the root begin
  const bool drive = length >= 3 && iswalpha(text[0]) && text[1] == L':' && IsSeparator(text[2]);
  if (drive) {
    start = 3;
  } else if (length >= 2 && IsSeparator(text[0]) && IsSeparator(text[1])) {
    // "\\server\share": both names must be present; "\\?\" and "\\.\" are not plain paths.
    if (length >= 3 && (text[2] == L'?' || text[2] == L'.')) return false;
    start = 2;
  } else {
    return false;
  }
  if (length <= start) return false;  // a bare root is never named for removal

  size_t componentStart = start;
  for (size_t i = start; i <= length; ++i) {
    const wchar_t c = i < length ? text[i] : L'\\';
    if (c == L'*' || c == L'?' || c == L':' || c == L'"' || c == L'<' || c == L'>' || c == L'|' ||
        (c < 0x20 && i < length)) {
      return false;
    }
    if (IsSeparator(c)) {
      const size_t componentLength = i - componentStart;
      if (componentLength == 0) return false;
      if (text[componentStart] == L'.' && (componentLength == 1 || (componentLength == 2 && text[componentStart + 1] == L'.')))
        return false;
      // The system drops a closing dot or blank ("disk.sys." is "disk.sys"): such a name means another one.
      if (text[i - 1] == L'.' || text[i - 1] == L' ') return false;
      if (IsDeviceName(text + componentStart, componentLength)) return false;
      componentStart = i + 1;
    }
  }
  for (size_t i = 0; i < length; ++i) out[i] = text[i] == L'/' ? L'\\' : text[i];
  out[length] = L'\0';
  return true;
}

bool PreparePathGuard(const wchar_t* installFolder) {
  UndoPlaces& places = Places();
  places = UndoPlaces{};
  if (!BuildProtected(places)) return false;
  wchar_t path[MAX_PATH];
  if (GetShellFolderPath(CSIDL_COMMON_PROGRAMS, path)) LongForm(path, places.programsFolders[0]);
  if (GetShellFolderPath(CSIDL_PROGRAMS, path)) LongForm(path, places.programsFolders[1]);
  if (GetShellFolderPath(CSIDL_COMMON_STARTUP, path)) LongForm(path, places.startupFolders[0]);
  if (GetShellFolderPath(CSIDL_STARTUP, path)) LongForm(path, places.startupFolders[1]);
  if (!installFolder || !NormalizeLoggedPath(installFolder, path) || IsShare(path)) return true;
  LongForm(path, places.installFolder);
  // The shared folders lie beside the install folder: "<parent>\Shared" and "<parent>\Shared64".
  wchar_t* lastSeparator = wcsrchr(path, L'\\');
  if (!lastSeparator || lastSeparator - path < 3) return true;
  *lastSeparator = L'\0';
  wchar_t shared[MAX_PATH];
  if (FormatFits(shared, MAX_PATH, L"%s\\Shared", path)) LongForm(shared, places.sharedFolders[0]);
  if (FormatFits(shared, MAX_PATH, L"%s\\Shared64", path)) LongForm(shared, places.sharedFolders[1]);
  return true;
}

bool MayRemoveTree(const wchar_t* folder) {
  if (IsShare(folder) || IsProtectedFolder(folder)) return false;
  wchar_t path[MAX_PATH];
  LongForm(folder, path);
  const UndoPlaces& places = Places();
  if (places.installFolder[0] && IsSameOrInside(path, places.installFolder)) return true;
  for (const auto& shared : places.sharedFolders)
    if (shared[0] && IsSameOrInside(path, shared)) return true;
  // The program group lies inside a Programs folder of the Start menu, never is one.
  for (const auto& programs : places.programsFolders)
    if (programs[0] && IsInsideFolder(path, programs)) return true;
  return false;
}

bool MayRemoveEmptyFolder(const wchar_t* folder) {
  if (MayRemoveTree(folder)) return true;
  if (IsShare(folder) || IsProtectedFolder(folder)) return false;
  // The folders the setup made to hold the install folder.
  wchar_t path[MAX_PATH];
  LongForm(folder, path);
  const UndoPlaces& places = Places();
  return places.installFolder[0] && IsInsideFolder(places.installFolder, path);
}

bool MayRunProgramAt(const wchar_t* program) {
  if (IsShare(program)) return false;
  wchar_t path[MAX_PATH];
  LongForm(program, path);
  const UndoPlaces& places = Places();
  if (places.installFolder[0] && IsInsideFolder(path, places.installFolder)) return true;
  return DirectlyIn(path, places.windowsFolder) || DirectlyIn(path, places.systemFolders[0]) ||
         DirectlyIn(path, places.systemFolders[1]);
}

void LongPathForm(const wchar_t* path, wchar_t (&out)[MAX_PATH]) { LongForm(path, out); }

bool IsProtectedFolder(const wchar_t* folder) {
  if (IsProtectedPath(folder)) return true;
  wchar_t resolved[MAX_PATH];
  return ResolvedPath(folder, resolved) && IsProtectedPath(resolved);
}

bool IsSameOrInside(const wchar_t* path, const wchar_t* folder) {
  const size_t length = wcslen(folder);
  if (length == 0 || length >= kUndoPathChars || wcslen(path) < length) return false;
  // The start of path, as long as folder, compared as a whole.
  wchar_t start[kUndoPathChars];
  wmemcpy(start, path, length);
  start[length] = L'\0';
  if (lstrcmpiW(start, folder) != 0) return false;
  return path[length] == L'\0' || path[length] == L'\\' || folder[length - 1] == L'\\';
}

bool IsInsideFolder(const wchar_t* path, const wchar_t* folder) {
  return IsSameOrInside(path, folder) && wcslen(path) > wcslen(folder);
}

namespace {

// "QSS" and one to four hex digits, ".tmp": the names GetTempFileName gives the setup's staged replacements.
bool IsStagedReplacementName(const wchar_t* name) {
  if (_wcsnicmp(name, L"QSS", 3) != 0) return false;
  int digits = 0;
  for (name += 3; iswxdigit(*name); ++name) ++digits;
  return digits >= 1 && digits <= 4 && lstrcmpiW(name, L".tmp") == 0;
}

// The judgement of MayDeleteLoggedFile; `byName` false takes any name straight in a system or drivers folder.
bool IsLoggedFilePlace(DWORD kind, const wchar_t* file, bool byName, wchar_t (&root)[MAX_PATH]) {
  root[0] = L'\0';
  if (IsShare(file)) return false;
  wchar_t path[MAX_PATH];
  LongForm(file, path);
  wchar_t* name = wcsrchr(path, L'\\');
  if (!name) return false;
  ++name;
  // A replacement staged for the next restart has a name of the setup's making, wherever the product's files are.
  if (kind == kLogKindStagedReplacement) {
    if (!IsStagedReplacementName(name)) return false;
    byName = false;
  }
  // The temporary file of a replacement a setup did not finish is judged as the file it replaces.
  const size_t nameLength = wcslen(name);
  const size_t suffixLength = wcslen(kReplacementSuffix);
  if (nameLength > suffixLength && lstrcmpiW(name + nameLength - suffixLength, kReplacementSuffix) == 0) {
    name[nameLength - suffixLength] = L'\0';
  }
  const UndoPlaces& places = Places();
  auto under = [&path, &root](const wchar_t* folder) {
    if (!folder[0] || !IsInsideFolder(path, folder)) return false;
    lstrcpynW(root, folder, MAX_PATH);
    return true;
  };
  if (kind == kLogKindShortcut) {
    const size_t length = wcslen(name);
    if (length <= 4 || lstrcmpiW(name + length - 4, L".lnk") != 0) return false;
    for (const auto& folder : places.programsFolders)
      if (under(folder)) return true;
    for (const auto& folder : places.startupFolders)
      if (under(folder)) return true;
    return false;
  }
  // Files copied or counted: anything at or below the install folder and the shared folders beside it.
  if (under(places.installFolder) || under(places.sharedFolders[0]) || under(places.sharedFolders[1])) return true;
  // In the system and drivers folders only what the product puts there, straight into the folder.
  wchar_t parent[MAX_PATH];
  if (!ParentOf(path, parent)) return false;
  for (const auto& system : places.systemFolders) {
    if (!system[0]) continue;
    if (lstrcmpiW(parent, system) == 0 && (!byName || IsProductSystemFileName(name, system))) {
      lstrcpynW(root, system, MAX_PATH);
      return true;
    }
    wchar_t drivers[MAX_PATH];
    if (FormatFits(drivers, MAX_PATH, L"%s\\drivers", system) &&
        lstrcmpiW(parent, drivers) == 0 && (!byName || IsProductDriverFileName(name, drivers))) {
      lstrcpynW(root, drivers, MAX_PATH);
      return true;
    }
  }
  return false;
}

}  // namespace

bool MayDeleteLoggedFile(DWORD kind, const wchar_t* file, wchar_t (&root)[MAX_PATH]) {
  return IsLoggedFilePlace(kind, file, true, root);
}

bool MayLowerCountOfMissingFile(const wchar_t* file, wchar_t (&root)[MAX_PATH]) {
  return IsLoggedFilePlace(kLogKindSharedFile, file, false, root);
}

const wchar_t* PlaceRootOfTree(const wchar_t* folder) {
  wchar_t path[MAX_PATH];
  LongForm(folder, path);
  const UndoPlaces& places = Places();
  for (const wchar_t* root : {places.installFolder, places.sharedFolders[0], places.sharedFolders[1],
                              places.programsFolders[0], places.programsFolders[1]}) {
    if (root[0] && IsSameOrInside(path, root)) return root;
  }
  return nullptr;
}

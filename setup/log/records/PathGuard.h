#pragma once
// Which logged paths the uninstaller may touch. The log is outside input: a path it names is used only when it is
// a plain, fully qualified path, and a folder is never removed when it is a drive root or holds (or is) one of the
// system's own folders.
#include <windows.h>

#include "log/UninstallLog.h"

// Paths the folder walk builds; longer ones are left alone rather than cut.
constexpr int kUndoPathChars = 1024;

// Copies a logged path into out without trailing backslashes. False when the text is not a fully qualified drive
// path ("C:\...") or UNC path ("\\server\share\..."), or holds wildcards, a colon after the drive, a device or
// long-path prefix, an empty, "." or ".." component, a component that ends in a dot or a blank (the system drops
// them and opens another name), a device name ("CON", "nul.txt"), or does not fit.
bool NormalizeLoggedPath(const wchar_t* text, wchar_t (&out)[MAX_PATH]);

// Fixes, before anything is undone, the system's own folders and the places the log may remove trees in: the
// install folder (a normalized path, or nullptr when unknown), the shared folders beside it and the Programs
// folders of the Start menu. False when the system's folders cannot be found: then nothing may be removed.
bool PreparePathGuard(const wchar_t* installFolder);

// A folder tree the log may remove: at or below the install folder or a shared folder beside it, or inside a
// Programs folder of the Start menu (the program group); never a share, nor a protected folder.
bool MayRemoveTree(const wchar_t* folder);
// An emptied folder the log may remove: as MayRemoveTree, or a folder that holds the install folder.
bool MayRemoveEmptyFolder(const wchar_t* folder);
// A file a record of `kind` (1 shared, 2 copied, 3 shortcut) may delete, judged on its long form: a shortcut only as
// a ".lnk" below a Programs or Startup folder of the Start menu; a file at or below the install folder or the
// shared folders beside it; in a system folder or its "drivers" folder only a file the product puts there, by
// name (see ProductNames.h). Never a share. `root` gets the allowed folder the file lies below, from which no link
// may lead on the way down.
bool MayDeleteLoggedFile(DWORD kind, const wchar_t* file, wchar_t (&root)[MAX_PATH]);
// A shared file that is not there (its copy was stopped before it was made) may have its count lowered in the same
// places; in a system or drivers folder its name is not judged, for a cipher driver is known by its contents and
// nothing is deleted.
bool MayLowerCountOfMissingFile(const wchar_t* file, wchar_t (&root)[MAX_PATH]);
// The allowed folder (install, shared or Programs folder) a removable tree lies in; nullptr for none.
const wchar_t* PlaceRootOfTree(const wchar_t* folder);
// A place the log may run a program from: below the install folder, or directly in the Windows or a system folder;
// never a share.
bool MayRunProgramAt(const wchar_t* program);

// A drive or share root, one of the system's folders (Windows, system, Program Files, profiles, the Start menu,
// ...), or a folder that holds one of them. `folder` is a normalized path.
bool IsProtectedFolder(const wchar_t* folder);

// The long form of an existing path ("C:\PROGRA~1" becomes "C:\Program Files"), without a closing backslash; the
// text itself when it cannot be had.
void LongPathForm(const wchar_t* path, wchar_t (&out)[MAX_PATH]);

// `path` equals `folder` or lies below it, compared without regard to case (both normalized).
bool IsSameOrInside(const wchar_t* path, const wchar_t* folder);
// `path` lies below `folder`.
bool IsInsideFolder(const wchar_t* path, const wchar_t* folder);

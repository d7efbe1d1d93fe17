#pragma once
// Which logged paths the uninstaller may touch. The log is outside input: a path it names is used only when it is
// a plain, fully qualified path, and a folder is never removed when it is a drive root or holds (or is) one of the
// system's own folders.
#include <windows.h>

// Paths the folder walk builds; longer ones are left alone rather than cut.
constexpr int kUndoPathChars = 1024;

// Copies a logged path into out without trailing backslashes. False when the text is not a fully qualified drive
// path ("C:\...") or UNC path ("\\server\share\..."), or holds wildcards, a colon after the drive, a device or
// long-path prefix, an empty, "." or ".." component, or does not fit.
bool NormalizeLoggedPath(const wchar_t* text, wchar_t (&out)[MAX_PATH]);

// A drive or share root, one of the system's folders (Windows, system, Program Files, profiles, the Start menu,
// ...), or a folder that holds one of them. `folder` is a normalized path.
bool IsProtectedFolder(const wchar_t* folder);

// `path` equals `folder` or lies below it, compared without regard to case (both normalized).
bool IsSameOrInside(const wchar_t* path, const wchar_t* folder);
// `path` lies below `folder`.
bool IsInsideFolder(const wchar_t* path, const wchar_t* folder);

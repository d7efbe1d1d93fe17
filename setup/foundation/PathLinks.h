#pragma once
// Whether a path reaches what it names without a link on the way. A junction, symbolic link or mount point in a
// folder users can change lets its maker point it elsewhere at any moment, so an elevated program that writes or
// runs through it would act on a place of his choice.
#include <windows.h>

// Length of the root that is never a link of anyone's: "C:\" or "\\server\share\"; 0 when the path has neither.
int PathRootLength(const wchar_t* path);

// The first folder or file from just below the root ("C:\", "\\server\share\") down to `path` that is a link, in
// `link`; false when there is none. The walk stops at the first part that does not exist (nothing further down
// can be a link yet). Always false on the 95/98/Me family, which has no links.
bool FindLinkOnPath(const wchar_t* path, wchar_t (&link)[MAX_PATH]);

// The path the system opened for `handle`, in long form without the "\\?\" prefix ("\\?\UNC\" becomes "\\").
// False where the system cannot tell (before Vista) or the path does not fit.
bool FinalPathOfHandle(HANDLE handle, wchar_t (&out)[MAX_PATH]);

// `handle` was opened through `name` and reached the object of that name itself: the system's final path equals
// the long form of `name` (without regard to case; on a network drive letter, the part below the drive). False when
// the system resolved a link on the way. True where the system cannot tell; FindLinkOnPath covers those.
bool OpenedAsNamed(HANDLE handle, const wchar_t* name);

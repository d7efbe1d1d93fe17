#pragma once
// A copy of the running program's own file that is proven to be the program that runs: read once through one
// handle, compared with the image mapped in this process, and written only when they agree.
#include <windows.h>

// Why a copy was not made.
enum class ImageCopyFault { None, CannotRead, NotThisImage, CannotWrite };

// Copies `modulePath` (the running program's file) to `target`, which must not exist yet. Fault other than None:
// nothing is left at `target`; `error` gets the system's code where one applies.
ImageCopyFault CopyRunningImage(const wchar_t* modulePath, const wchar_t* target, DWORD* error);

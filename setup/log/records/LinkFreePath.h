#pragma once
// Whether a path reaches its place without a junction or symbolic link on the way: a link below an allowed
// folder would lead a deletion or a tree walk somewhere else (before Vista nothing resolves junctions for us).
#include <windows.h>

using AttributesLookup = DWORD (*)(const wchar_t* path);

// True when a folder or file between `root` (excluded) and `path` (included) is a reparse point, or cannot be
// looked at. `path` lies at or below `root`, both in long form. The 95/98/Me family has no links: false.
// `attributesOf` looks the attributes up (the system's call when nullptr; tests pass their own).
bool HasLinkBelow(const wchar_t* root, const wchar_t* path, AttributesLookup attributesOf = nullptr);

// The path the system opened for `handle`, without the "\\?\" prefix ("\\?\UNC\" becomes "\\"). False before
// Vista, where the system cannot tell.
bool FinalPathOf(HANDLE handle, wchar_t (&out)[MAX_PATH]);

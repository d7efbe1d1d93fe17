#pragma once
// Removal of a folder with everything in it, never through a link: a junction or symbolic link (the folder itself
// or one met on the way) is removed as a link, and what it points at is never entered (it may be anywhere, and
// someone else's).
#include <windows.h>

// The file calls a removal makes, so that each program brings its own path rules (the setup's retry a long path
// with "\\?\"). `attributes` is what the walk learns of each entry from the attributes found (tests stand in here
// for the links that Wine cannot make).
struct TreeRemovalCalls {
  BOOL (*removeDirectory)(LPCWSTR path);
  BOOL (*deleteFile)(LPCWSTR path);
  BOOL (*setAttributes)(LPCWSTR path, DWORD attributes);
  DWORD (*attributes)(const wchar_t* path, DWORD found);
};
// The system's calls, and the attributes as found.
const TreeRemovalCalls& SystemTreeRemovalCalls();

// Deletes the folder (with or without a closing backslash); when recursive, first every file and subfolder in it,
// read-only or not. True when the folder is gone afterwards.
bool RemoveTree(const wchar_t* folder, bool recursive, const TreeRemovalCalls& calls);

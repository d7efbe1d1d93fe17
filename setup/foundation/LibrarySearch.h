#pragma once
// Keeps the program's own folder out of the search for libraries that Windows loads later by bare name. setup.exe
// is often started from a downloads folder where anyone may have left a DLL, and it runs as administrator.
#include <windows.h>

enum class LibrarySearch {
  SystemFolderOnly,   // SetDefaultDllDirectories: the system folder alone (Windows 8, 7 with KB2533623, Vista too)
  CurrentFolderDropped,  // SetDllDirectoryW(""): the current folder is left out (XP SP1 and later)
  Unrestricted,       // neither call exists (95/98/Me, NT 4, 2000, XP before SP1)
};

// How the calls are looked up in kernel32; tests hand in one that lacks some.
using LibraryEntryLookup = FARPROC (*)(HMODULE module, const char* name);

// Called first thing in wWinMain, before any other library is loaded. The calls are bound at run time: older
// Windows lack them. Where the system folder cannot be made the only place (every result but SystemFolderOnly),
// the system libraries that the program and the system's own libraries load by bare name are loaded first from
// the system folder by full path, so that a later load by name finds them loaded instead of searching the
// program's folder. (The libraries the loader binds before the first instruction runs are beyond any program.)
LibrarySearch RestrictLibrarySearch(LibraryEntryLookup lookup = nullptr);
// The lookup setup.exe's start-up hands in: nullptr (the system's) in the shipped program; a test build links one
// that lacks a call, to show an older Windows.
LibraryEntryLookup StartUpLibraryLookup();
// For the diagnostic log.
const wchar_t* LibrarySearchName(LibrarySearch search);
// How many libraries the last restriction loaded from the system folder ahead of their use (0 with
// SystemFolderOnly).
int PreloadedSystemLibraries();

#pragma once
// Keeps the program's own folder out of the search for libraries that Windows loads later by bare name. setup.exe
// is often started from a downloads folder where anyone may have left a DLL, and it runs as administrator.
#include <windows.h>

enum class LibrarySearch {
  SystemFolderOnly,   // SetDefaultDllDirectories: the system folder alone (Windows 8, 7 with KB2533623, Vista too)
  CurrentFolderDropped,  // SetDllDirectoryW(""): the current folder is left out (XP SP1 and later)
  Unrestricted,       // neither call exists (95/98/Me, NT 4, 2000, XP before SP1)
};

// Called first thing in wWinMain, before any other library is loaded. The calls are bound at run time: older
// Windows lack them.
LibrarySearch RestrictLibrarySearch();
// For the diagnostic log.
const wchar_t* LibrarySearchName(LibrarySearch search);

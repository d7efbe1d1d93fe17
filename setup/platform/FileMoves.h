#pragma once
// Moving, deleting and replacing files now or at the next restart, on NT and on 95/98/Me alike.
#include <windows.h>

// MoveFileEx on NT; on 95/98/Me a plain rename, or "wininit.ini" for a delete at the next restart.
bool MoveFileWithFallback(const wchar_t* existing, const wchar_t* newName, DWORD flags);

// "<destination>=<replacement>" in the [Rename] section of WININIT.INI: the 95/98/Me way to replace a file at the
// next start.
bool ScheduleReplaceInWininit(const wchar_t* destination, const wchar_t* replacement);

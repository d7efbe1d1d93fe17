#include "FileMoves.h"

#include <cstdio>

#include "../foundation/LongPath.h"
#include "../foundation/TextLayer.h"
#include "../foundation/WString.h"

namespace {

// Paths in the ANSI code page, as the 95/98/Me start-up files want them.
using NarrowPath = char[MAX_PATH * 2];

bool ToNarrow(const wchar_t* path, NarrowPath& out) {
  return WideCharToMultiByte(CP_ACP, 0, path, -1, out, sizeof out, nullptr, nullptr) != 0;
}

// The short (8.3) form of an existing path.
bool NarrowShortPath(const wchar_t* path, NarrowPath& out) {
  wchar_t shortPath[MAX_PATH];
  return Sys::GetShortPathNameW(path, shortPath, MAX_PATH) && ToNarrow(shortPath, out);
}

// "<Windows folder>\<name>".
bool NarrowWindowsFile(const wchar_t* name, NarrowPath& out) {
  wchar_t windows[MAX_PATH];
  const UINT length = Sys::GetWindowsDirectoryW(windows, MAX_PATH);
  if (length == 0 || length >= MAX_PATH - 14) return false;
  WString file(windows);
  file.Append(L"\\");
  file.Append(name);
  return ToNarrow(file.c_str(), out);
}

// Appends "NUL=<short path>" to wininit.ini: the 95/98/Me way to delete a file at the next start.
bool ScheduleDeleteInWininit(const wchar_t* path) {
  NarrowPath iniPath;
  NarrowPath narrowPath;
  if (!NarrowWindowsFile(L"wininit.ini", iniPath) || !NarrowShortPath(path, narrowPath)) return false;
  FILE* ini = fopen(iniPath, "r+");
  if (ini) {
    fseek(ini, 0, SEEK_END);
  } else {
    ini = fopen(iniPath, "w");
    if (!ini) return false;
    fputs("[rename]\n", ini);
  }
  fprintf(ini, "NUL=%s\n", narrowPath);
  return fclose(ini) == 0;
}

}  // namespace

// "<destination>=<replacement>" in the [Rename] section of WININIT.INI: the 95/98/Me way to replace a file at the
// next start.
bool ScheduleReplaceInWininit(const wchar_t* destination, const wchar_t* replacement) {
  NarrowPath iniPath;
  NarrowPath key;
  NarrowPath value;
  if (!NarrowWindowsFile(L"WININIT.INI", iniPath)) return false;
  if (!NarrowShortPath(destination, key) && !ToNarrow(destination, key)) return false;
  if (!NarrowShortPath(replacement, value)) return false;
  return WritePrivateProfileStringA("Rename", key, value, iniPath) != FALSE;
}

bool MoveFileWithFallback(const wchar_t* existing, const wchar_t* newName, DWORD flags) {
  if (!Sys::IsNarrowPlatform()) return LongPath::MoveFileExW(existing, newName, flags) != FALSE;
  if (!(flags & MOVEFILE_DELAY_UNTIL_REBOOT) || newName) return Sys::MoveFileExW(existing, newName, 0) != FALSE;
  return ScheduleDeleteInWininit(existing);
}

#pragma once
// The shell folders the program group goes into, as the registry names them for all users (NT family) or for the
// default user (95/98/Me).
#include <windows.h>

// Reads the shell-folder value (for example "Common Startup" on NT, "Startup" on 95/98/Me), expands its first
// environment variable and ends it with a backslash. path holds MAX_PATH characters. False when the value cannot
// be read or the folder does not fit.
bool GetShellFolder(const wchar_t* valueName, wchar_t (&path)[MAX_PATH]);

// The programs menu ("Common Programs" on NT, "Programs" on 95/98/Me) into the application object's
// programsFolder, which it also returns; empty when the value cannot be read.
const wchar_t* GetProgramsFolder();

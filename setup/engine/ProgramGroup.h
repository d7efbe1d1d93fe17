#pragma once
// The program-group step of the installation: its status text, COM on the worker thread and its messages.
#include <windows.h>

// What the group holds, put into `groupFolder` by the caller's part; `installFolder` ends with a backslash.
using ProgramGroupFill = bool (*)(const wchar_t* groupFolder, const wchar_t* installFolder);

// Creates the program group `groupFolder` (a folder in the programs menu, no trailing backslash needed), filled by
// `fill` with COM ready on this thread. statusWindow (optional) shows what is being done. Shows its own message
// when the step fails.
bool CreateProgramGroup(HWND statusWindow, const wchar_t* groupFolder, ProgramGroupFill fill);

// The program group's path: the programs folder followed by the group name.
bool ProgramGroupPath(wchar_t (&path)[MAX_PATH]);

// `folder` lies strictly inside `programsFolder` (with or without its closing backslash), reached without "." or
// ".." steps, drive letters or forward slashes.
bool IsInsideProgramsFolder(const wchar_t* folder, const wchar_t* programsFolder);

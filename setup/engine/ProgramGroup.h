#pragma once
// The program-group step of the installation: its status text, COM on the worker thread and its messages.
#include <windows.h>

// Creates the program group `groupFolder` (a folder in the programs menu, no trailing backslash needed) with
// the product's and the utilities' shortcuts. statusWindow (optional) shows what is being done. Shows its own
// message when the step fails.
bool CreateProgramGroup(HWND statusWindow, const wchar_t* groupFolder);

// The program group's path: the programs folder followed by the group name.
bool ProgramGroupPath(wchar_t (&path)[MAX_PATH]);

// `folder` lies strictly inside `programsFolder` (with or without its closing backslash), reached without "." or
// ".." steps, drive letters or forward slashes.
bool IsInsideProgramsFolder(const wchar_t* folder, const wchar_t* programsFolder);

#pragma once
// The setup's entry sequence.
#include <windows.h>

// Runs the whole setup and returns the process exit code. modulePath names the running program
// (nullptr: read it from the process); tests point it into a distribution folder of their own.
int RunSetup(HINSTANCE instance, HINSTANCE previousInstance, const wchar_t* commandLine,
             const wchar_t* modulePath = nullptr);

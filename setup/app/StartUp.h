#pragma once
// The setup's entry sequence.
#include <windows.h>

class CSetupApp;

// Start-up of the application object: identity strings, title suffix, programs folder, previous
// installation, extra switches, translations and the default destination.
void PrepareApplication(CSetupApp& app);

// Runs the whole setup and returns the process exit code. modulePath names the running program
// (nullptr: read it from the process); tests point it into a distribution folder of their own.
int RunSetup(HINSTANCE instance, HINSTANCE previousInstance, const wchar_t* commandLine,
             const wchar_t* modulePath = nullptr);

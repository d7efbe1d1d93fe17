#pragma once
// The worker threads behind the progress dialogs. Each ends its dialog with its result.
#include <windows.h>

// Copies the distribution (the copy phase).
void CopyWorker(HWND dialog);
// Writes the registry settings and creates the program group.
void RegistryWorker(HWND dialog);

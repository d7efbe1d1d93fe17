#pragma once
// The encrypted archive's registry action: its App Path, its settings keys and its file type, written when it is
// chosen and taken away when it is not.
#include <windows.h>

extern const wchar_t kShellExtensionClsid[];  // "{5e1f0c3a-9b27-4d6e-8a41-2c7d93b0f615}"

// False at the first write that fails (and is not skipped by the user). Nothing for a separately installed archive.
bool EncryptedArchiveAction();

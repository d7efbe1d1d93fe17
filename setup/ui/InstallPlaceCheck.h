#pragma once
// Refuses an install folder that users without administrator rights can change: the elevated setup and uninstaller
// later run and load what it and the shared folders beside it hold.

// Judges the install folder (when it exists), every existing folder above it and the existing shared folders
// beside it. When one fails: the diagnostic log says which and why, an interactive run shows `messageId` (with the
// folder and the product name) and the result is false.
bool AcceptInstallPlace(const wchar_t* installFolder, unsigned messageId);

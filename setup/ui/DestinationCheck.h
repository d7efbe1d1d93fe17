#pragma once
// Makes sure the install folder exists, creating it (and recording it for the uninstaller) when needed.

// path: the folder typed by the user, or nullptr for the one already chosen (silent mode always uses the chosen
// one). True when the run's destination folder now names an existing folder, with a trailing backslash.
bool CheckDestination(const wchar_t* path);

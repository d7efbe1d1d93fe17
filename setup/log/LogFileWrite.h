#pragma once
// Writing the uninstall log file as a whole. The new contents go to a temporary file in the log's folder first,
// created with the log's own access list, and then take the log's place in one step: the log on disk is always
// either the complete old or the complete new one, and never passes through a state others could change.
#include <windows.h>

bool WriteLogFile(const wchar_t* path, const BYTE* data, size_t size);

// "<log>.new": where WriteLogFile puts the new contents before they take the log's place. False when the path
// would be too long (the write then takes a name of the folder's choosing).
bool LogTemporaryPath(const wchar_t* logPath, wchar_t (&temporary)[MAX_PATH]);

// Copies the log at `from` to `to` with the log's access list (a plain copy would take the access the target
// folder passes on). False when `from` cannot be read or `to` cannot be written.
bool CopyLogFile(const wchar_t* from, const wchar_t* to);

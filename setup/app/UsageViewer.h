#pragma once
// Shows a usage text to the user in the text editor, or in a message box when that is not possible.

// Writes the text to "<temp folder>\<folder of the run's own>\<title>" as UTF-16LE with a byte-order mark and CR LF
// line ends, opens it in notepad.exe from the Windows folder, waits for the editor to close and deletes the file.
void ShowUsageInViewer(const wchar_t* title, const wchar_t* text);
// The file contents the viewer writes for a text: FF FE, then each line in UTF-16LE followed by CR LF. A file
// that exists already is left alone (false).
bool WriteUsageFile(const wchar_t* path, const wchar_t* text);

#pragma once
// The agreement text, read line by line into a list box and wrapped to its width.
#include <windows.h>

constexpr int kLicenseLineChars = 2048;

// Characters of the first piece of a line of which `fitting` characters fit: up to and including the last
// blank among them, or all `fitting` when there is none (at least one, so that wrapping always advances).
int FirstPieceLength(const wchar_t* text, int fitting);
// Adds the line to the list box as items no wider than `limit` pixels in the list box's font.
void AddWrappedLine(HWND listBox, const wchar_t* line, int limit);
// Reads the text file into the list box, each line wrapped to the list box's width less 30 pixels.
// False when the file cannot be opened.
bool FillFromTextFile(HWND listBox, const wchar_t* path);

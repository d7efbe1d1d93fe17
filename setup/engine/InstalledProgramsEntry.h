#pragma once
// The product's entry in the system's list of installed programs, through which it is removed.
#include <windows.h>

#include "log/InstalledProgramsKey.h"
// Longest "UninstallString" the setup writes, in characters.
constexpr int kUninstallStringChars = 525;

// "\"<windows folder>\\QSUnInstall.exe\" <install folder>UnInstall.log" into buffer (capacity characters).
// The install folder ends in a backslash. False, with an empty buffer, when the text does not fit.
bool FormatUninstallString(const wchar_t* windowsFolder, const wchar_t* installFolder, wchar_t* buffer,
                           int capacity);
// Writes the entry under HKEY_LOCAL_MACHINE (key recorded in the log): "DisplayName" = product name and
// version, "UninstallString", "DisplayIcon" = install folder + main program name, and what inventory tools read:
// "DisplayVersion" (the installed main program's file version, else the product version), "Publisher",
// "InstallLocation", "InstallDate" (yyyymmdd, today), "EstimatedSize" (KB in the install folder),
// "QuietUninstallString" (the uninstall command with -S), "NoModify" and "NoRepair" (1), "VersionMajor" and
// "VersionMinor". Every value is rewritten, so an upgrade brings them up to date. The first failing write ends it.
bool WriteInstalledProgramsEntry(const wchar_t* productName, const wchar_t* publisher, const wchar_t* installFolder,
                                 const wchar_t* mainProgramName);
// The first two numbers of a dotted version ("8.0.1" -> 8 and 0); numbers that are missing count 0.
void SplitMajorMinor(const wchar_t* version, DWORD* major, DWORD* minor);
// Reads "UninstallString" of the product's entry; false when it is missing, not REG_SZ or larger than
// capacityBytes. The text is terminated within the buffer.
bool ReadUninstallString(const wchar_t* productName, wchar_t* buffer, DWORD capacityBytes);

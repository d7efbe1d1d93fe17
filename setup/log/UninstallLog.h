#pragma once
// The uninstall log: typed records of every change the uninstaller must undo ("UnInstall.log").
// Each operation opens the log, does its work and closes it again; operations must not overlap.
#include <windows.h>

// Record kinds. The top bit marks records about the 64-bit side of a 64-bit Windows.
constexpr DWORD kLogKind64BitSide = 0x80000000;
constexpr DWORD kLogKindFolderCreated = 0;
constexpr DWORD kLogKindSharedFile = 1;
constexpr DWORD kLogKindFileCopiedMissing = 2;
constexpr DWORD kLogKindShortcut = 3;
constexpr DWORD kLogKindGroupFolder = 4;
constexpr DWORD kLogKindRegistryKey = 5;
constexpr DWORD kLogKindPreviousVersion = 6;
constexpr DWORD kLogKindProgramGroup = 7;
constexpr DWORD kLogKindAdminRequired = 8;
constexpr DWORD kLogKindInputFilters = 9;
constexpr DWORD kLogKindService = 10;
constexpr DWORD kLogKindUninstallCommand = 11;
constexpr DWORD kLogKindText = 12;
constexpr DWORD kLogKindServerComputer = 13;
constexpr DWORD kLogKindZavud = 14;
constexpr DWORD kLogKindRegistryValue = 16;
constexpr DWORD kLogKindParentFolder = 18;
constexpr DWORD kLogKindBusDriverRemoval = 20;
constexpr DWORD kLogKindVolumeFilter = 21;
constexpr DWORD kLogKindProductKeyDefault = 22;
constexpr DWORD kLogKindFolderFailed = 23;
constexpr DWORD kLogKindFirstCommand = 24;
constexpr DWORD kLogKindWipeRemoval = 25;
// A registry key the setup had to create on the way to one of its own (a class key, a "shellex" list, a "Shell"
// key): the uninstaller removes it only when it is empty, once everything else is undone, and never as a tree.
// Value: the root index, as for kind 5. Uninstallers before this kind skip it and leave the key.
constexpr DWORD kLogKindRegistryContainer = 26;
// A registry value that was there before the installation wrote it (text and value as for kind 16): the
// uninstaller puts its earlier data back instead of deleting it. The data is in the kind 28 records just before
// it (see EarlierValueRecords.h). Uninstallers before this kind skip both kinds and leave the value as it is.
constexpr DWORD kLogKindRegistryValueThereBefore = 27;
constexpr DWORD kLogKindRegistryValueData = 28;
// A shared file whose count the installation is about to raise (value: the count it found), written before the
// raise; the kind 1 record follows it. Without that kind 1 record (a setup stopped in between) the uninstaller
// lowers the count only when it stands one above the count found. Uninstallers before this kind skip it.
constexpr DWORD kLogKindSharedCountToRaise = 29;
// A replacement staged for the next restart ("QSS<hex>.tmp" beside the file it replaces), recorded before the file
// is made: the uninstaller cancels its pending rename and deletes it, so that a removal before the restart keeps the
// file that was there. Uninstallers before this kind skip it.
constexpr DWORD kLogKindStagedReplacement = 30;

// The value of a service record (kind 10) whose service existed before the installation: the uninstaller keeps
// it. A service the installation created is recorded with value 0.
constexpr DWORD kServiceRecordExisted = 1;

// Longest record text, without its terminator.
constexpr int kLogTextChars = 259;

// Adds (kind, text, value) to the log. True when the record is in the log afterwards (added, or already
// present when skipIfPresent is set).
bool LogAddRecord(DWORD kind, const wchar_t* text, DWORD value, bool skipIfPresent = true);
// A record of this kind exists, with exactly this text and value when they are given (nullptr: any).
bool LogFindRecord(DWORD kind, const wchar_t* text, const DWORD* value, bool showErrors);
// Kind other than 12: copies text (cut to capacity characters with terminator) and value of the first
// (firstOnly) or last record of that kind. Kind 12: `text` is an input; the value of the record with exactly
// that text is returned.
bool LogReadRecord(DWORD kind, wchar_t* text, DWORD capacity, DWORD* value, bool showErrors, bool firstOnly);
bool LogAddText(const wchar_t* text, DWORD value);
bool LogFindText(const wchar_t* text, DWORD* value);
// Length of the text of the last kind 6 record of the named log, 0 when none (read-only, with messages).
DWORD LogReadPreviousVersion(const wchar_t* logPath, wchar_t* text, DWORD capacity);
// Whether the last kind 7 record of the named log has a non-empty text (read-only, with messages).
bool LogReadProgramGroup(const wchar_t* logPath, wchar_t* text, DWORD capacity);
// Copies at most 260 characters into the application object's log path.
void SetLogPath(const wchar_t* path);

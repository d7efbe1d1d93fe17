#pragma once
// Whether users without administrator rights can change an install folder, or a folder above it, before the
// elevated setup and uninstaller run or load what it holds. A folder the setup makes gets its own protected list
// (FolderSecurity); a folder that is already there is judged here.
#include <windows.h>

enum class FolderRefusal;

// What others must not have on the install folder or a shared folder beside it: add, delete or rename what it
// holds, delete or rename the folder, change its list or owner; nor may its list pass on write rights to the
// files and folders made in it.
constexpr DWORD kInstallFolderRights = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                                       WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL | MAXIMUM_ALLOWED;
constexpr DWORD kPassedOnRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                                  WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL | MAXIMUM_ALLOWED;
// What others must not have on a folder above it: rename it or a folder in it, or change its list or owner. Adding
// folders is harmless (a drive root lets users do that).
constexpr DWORD kAncestorFolderRights =
    FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_ALL | MAXIMUM_ALLOWED;

bool IsInstallFolderSecurity(PSID owner, PACL access);
bool IsAncestorFolderSecurity(PSID owner, PACL access);

// Judges the folder (with or without a closing backslash) when it exists, and every existing folder above it up to
// the drive root or share. False with the first folder that fails (or cannot be read) in `refused`. Always true on
// the 95/98/Me family.
// A folder that is a link, or lies behind one, fails too. `why` (optional) gets the reason.
bool IsFolderPathGuarded(const wchar_t* folder, wchar_t (&refused)[MAX_PATH], FolderRefusal* why = nullptr);
// Judges one existing folder (or a link in its place) by the install folder's rules; true when nothing is there.
bool IsExistingFolderGuarded(const wchar_t* folder, FolderRefusal* why = nullptr);

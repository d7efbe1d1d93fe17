#pragma once
// Whether the uninstall log can be trusted. The uninstaller runs as administrator and does what the log says, so on
// the NT family the log must be owned by an administrator, and nobody but administrators and the system may be
// able to change it: a log that a standard user could have edited would make the administrator do the user's bidding.
#include <windows.h>

#include "../foundation/Handles.h"

// Opens the log for reading and holds it open, so that nobody can replace, rename or change it while it is checked
// and read (the log reader's own opening shares reading only).
UniqueHandle HoldLogFile(const wchar_t* path);

// The owner of the held log is an administrator (the administrators group, the system account or an account in the
// administrators group), and its access list lets nobody else write it. Always true on the 95/98/Me family, whose
// files have neither.
bool IsLogProtected(HANDLE file);
// The judgement itself, on an owner and an access list: the owner is an administrator, and no entry that applies
// to the object lets anyone else write it, delete or rename it, change its access list or take it over.
bool IsProtectedSecurity(PSID owner, PACL access);
// The folder that holds the log, reached without a link: owned by an administrator, and nobody else may delete or
// rename what it holds or the folder itself, or change its list; else the log could be taken away and another put in
// its place, under its name or in a folder of that name. Always true on the 95/98/Me family.
bool IsLogFolderProtected(const wchar_t* logPath);
bool IsLogFolderSecurity(PSID owner, PACL access);

// The same judgement with the rights that matter for the object: no entry that applies to the object gives anyone
// but an administrator one of `ownRights`, and no entry that it passes on to what is made in it (a folder's) gives
// one of `passedOnRights` to anyone but an administrator or the maker of that object ("CREATOR OWNER").
bool IsGuardedSecurity(PSID owner, PACL access, DWORD ownRights, DWORD passedOnRights);
// Reads the owner and access list of an open file or folder and judges them so. Always true on the 95/98/Me family.
bool IsHandleGuarded(HANDLE object, DWORD ownRights, DWORD passedOnRights);

#pragma once
// A folder the elevated setup is about to put files into, judged at that moment on the folder it actually opened:
// made by the setup when missing, else opened as it is, without following a link, and refused when it is a link,
// lies behind one, or (when it was there before) others can change it. Judging the path earlier and using it later
// by name would let a user put a folder or link of his own there in between.
#include <windows.h>

// Which rights others must not have on a folder that was already there.
enum class FolderRole {
  Holds,  // install folder, shared folder, program group: what the elevated uninstaller runs or loads
  Above,  // a folder that holds one of those: only renaming and changing its list matter
};

enum class FolderRefusal {
  None,
  CannotMake,       // the system refused to make or open it (GetLastError has its code)
  NotAFolder,       // a file is in its place
  Link,             // it is a link, or a link lies on the way to it
  OthersCanChange,  // not owned by an administrator, or others may change it or what it holds
};

struct FolderAtUse {
  FolderRefusal refusal = FolderRefusal::None;
  bool made = false;           // this call made the folder
  wchar_t where[MAX_PATH] = {};  // the link or folder refused
  DWORD error = 0;             // with CannotMake
};

// Makes `folder` (no closing backslash needed; its parent must exist) with `security` or, when something is there
// already or appears meanwhile, opens that without following a link, and judges it. Always accepted on the
// 95/98/Me family, which has neither links nor access lists.
FolderAtUse MakeOrOpenFolder(const wchar_t* folder, LPSECURITY_ATTRIBUTES security, FolderRole role);
// Judges an existing folder the same way without making anything; CannotMake when it cannot be opened.
FolderAtUse JudgeExistingFolder(const wchar_t* folder, FolderRole role);

// "it is a link ..." for the diagnostic log.
const wchar_t* FolderRefusalText(FolderRefusal refusal);

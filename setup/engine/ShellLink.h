#pragma once
// Shortcuts (shell links) of the program group, recorded in the uninstall log so that the uninstaller removes them.
#include <windows.h>

// Which of the shell's link interfaces makes the shortcut. The narrow one serves shells without the wide one.
enum class LinkInterface { Wide, Narrow };

// Makes the shortcut `linkFile` to `target`. description, arguments, workingFolder and iconFile are optional
// (nullptr); without an icon file a non-zero iconIndex takes the icon from the target. A target the shell refuses
// makes it false without a message; a link that cannot be saved asks whether to go on (Yes: true). COM must be
// initialised on the calling thread.
bool CreateFileLink(const wchar_t* target, const wchar_t* linkFile, const wchar_t* description,
                    const wchar_t* arguments, int iconIndex, const wchar_t* workingFolder, const wchar_t* iconFile);

// The same through the named interface only; CreateFileLink tries the wide one first.
bool CreateFileLinkThrough(LinkInterface through, const wchar_t* target, const wchar_t* linkFile,
                           const wchar_t* description, const wchar_t* arguments, int iconIndex,
                           const wchar_t* workingFolder, const wchar_t* iconFile);

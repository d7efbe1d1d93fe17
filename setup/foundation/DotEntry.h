#pragma once
// The "." and ".." entries a folder listing holds besides its real contents.

inline bool IsDotEntry(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

#pragma once
// Before anything is written: does every drive the copy writes to have room for it?

// `installFolder`: the chosen folder, with or without its closing backslash. True when every drive has room (or
// the plan cannot be counted: the copy then reports what it meets). Otherwise the user is told, per drive short of
// space, how much is needed and how much is free, the diagnostic log gets the figures, and the result is false.
bool CheckFreeSpace(const wchar_t* installFolder);

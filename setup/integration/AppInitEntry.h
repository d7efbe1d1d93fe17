#pragma once
// The system hook list "AppInit_DLLs", into which the product puts its module "zavud.dll".
#include <windows.h>

constexpr DWORD kAppInitBytes = 256;

// The list with name added: an empty list becomes "name ", one ending in a blank gets "name ", any other gets
// " name". Unchanged (false returned in *changed) when the name already occurs anywhere in it, ignoring case.
// False when the result would not fit capacity bytes with its terminator.
bool AddToAppInitList(const char* list, const char* name, char* result, DWORD capacity, bool* changed);

// Adds "zavud.dll" to the list of each registry view (under WOW64 the 32-bit and the 64-bit one) and records each
// addition (kind 14; with the 64-bit mark for the 64-bit view). Nothing for a view whose value cannot be read or
// that lists the module already.
void RegisterZavudModule(bool wow64);

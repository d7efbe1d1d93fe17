#pragma once
// Translation of the texts of windows and menus, and their reading direction.
#include <windows.h>

#include "LanguageTable.h"

// The window's title and its controls' captions; edit fields, lists and combo boxes keep their contents.
int TranslateWindowTexts(const LanguageTable& table, HWND window);
// Every item of the menu; sub-menus down to a depth of 16.
int TranslateMenuTexts(const LanguageTable& table, HMENU menu, int depth);
bool SetWindowLayout(HWND window, bool rightToLeft);
int SetReadingOrder(HWND window, bool rightToLeft);

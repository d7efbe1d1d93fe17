/*
 * Replaces texts and switches right-to-left styles on live windows and menus. Window functions
 * treat the given window first and then let EnumChildWindows visit its descendants, with a small
 * struct carrying the settings and the running count through the callback's LPARAM. Menus have no
 * such enumeration, so they are walked by recursion. Counts include only texts or styles that were
 * actually changed or set.
 */
#include "WindowTranslation.h"

#include <string>
#include <vector>

namespace {

constexpr int kMaxTextChars = 4096;
constexpr int kMaxMenuDepth = 16;

std::wstring ClassName(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// Controls whose text is the user's entry or a list's content, not a caption.
bool HoldsContent(HWND window) {
  // The name is put in capitals so that the comparison ignores case. EDIT may stand anywhere in
  // it, which also covers rich edit classes such as RichEdit20W.
  std::wstring name = ClassName(window);
  CharUpperW(name.data());
  return name.find(L"EDIT") != std::wstring::npos || name == L"COMBOBOX" || name == L"COMBOBOXEX32" ||
         name == L"LISTBOX" || name == L"SYSLISTVIEW32" || name == L"SYSTREEVIEW32";
}

// Reads at most kMaxTextChars - 1 characters, so a longer caption is looked up by its first part.
// A window without text or translation is left alone and returns false.
bool TranslateText(const LanguageTable& table, HWND window) {
  std::vector<wchar_t> text(kMaxTextChars);
  const int length = GetWindowTextW(window, text.data(), kMaxTextChars);
  if (length <= 0) return false;
  std::wstring translation;
  if (!table.Translate(std::wstring(text.data(), static_cast<size_t>(length)), translation)) return false;
  return SetWindowTextW(window, translation.c_str()) != FALSE;
}

struct ChildWalk {
  const LanguageTable* table;
  int count;
};

BOOL CALLBACK TranslateChild(HWND child, LPARAM parameter) {
  auto* walk = reinterpret_cast<ChildWalk*>(parameter);
  if (!HoldsContent(child) && TranslateText(*walk->table, child)) ++walk->count;
  // TRUE keeps the enumeration going, whether or not this child was translated.
  return TRUE;
}

struct DirectionWalk {
  bool rightToLeft;
  int count;
};

// Returns true only when the style bits differ from before, so a second call with the same
// direction counts nothing and repaints nothing.
bool SetDirectionOf(HWND window, bool rightToLeft) {
  const LONG style = GetWindowLongW(window, GWL_EXSTYLE);
  const LONG bits = WS_EX_RTLREADING | WS_EX_RIGHT;
  const LONG changed = rightToLeft ? (style | bits) : (style & ~bits);
  if (changed == style) return false;
  SetWindowLongW(window, GWL_EXSTYLE, changed);
  InvalidateRect(window, nullptr, TRUE);
  return true;
}

BOOL CALLBACK SetChildDirection(HWND child, LPARAM parameter) {
  auto* walk = reinterpret_cast<DirectionWalk*>(parameter);
  if (SetDirectionOf(child, walk->rightToLeft)) ++walk->count;
  return TRUE;
}

}  // namespace

int TranslateWindowTexts(const LanguageTable& table, HWND window) {
  ChildWalk walk{&table, 0};
  if (TranslateText(table, window)) ++walk.count;
  EnumChildWindows(window, TranslateChild, reinterpret_cast<LPARAM>(&walk));
  return walk.count;
}

// Items are addressed by position, since separators and sub-menus need not have a useful
// identifier. The depth limit ends the recursion: the top menu is depth 0, and menus below depth
// 16 are not touched.
int TranslateMenuTexts(const LanguageTable& table, HMENU menu, int depth) {
  if (depth > kMaxMenuDepth) return 0;
  int count = 0;
  const int items = GetMenuItemCount(menu);
  for (int i = 0; i < items; ++i) {
    std::vector<wchar_t> text(kMaxTextChars);
    // The structure is built anew for each item, because GetMenuItemInfoW overwrites cch with the
    // length of the text it found.
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING | MIIM_SUBMENU | MIIM_FTYPE;
    info.dwTypeData = text.data();
    info.cch = kMaxTextChars - 1;
    if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info)) continue;
    // The sub-menu comes before the checks on the item's own text, so that it is translated even
    // when its parent item is a bitmap or has no translation.
    if (info.hSubMenu) count += TranslateMenuTexts(table, info.hSubMenu, depth + 1);
    if (info.fType & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW) || info.cch == 0) continue;
    const std::wstring caption(text.data());
    // "&Open\tCtrl+O": the caption is looked up whole, else without the accelerator, which is then kept.
    std::wstring translation;
    bool found = table.Translate(caption, translation);
    const size_t tab = caption.find(L'\t');
    // In "&Open\tCtrl+O" the tab is at index 5: the first five characters are looked up, and the
    // rest is appended with its tab.
    if (!found && tab != std::wstring::npos && table.Translate(caption.substr(0, tab), translation)) {
      translation += caption.substr(tab);
      found = true;
    }
    if (!found) continue;
    MENUITEMINFOW update{};
    update.cbSize = sizeof update;
    // Only the string is marked for update, so the item keeps its identifier, state and sub-menu.
    update.fMask = MIIM_STRING;
    update.dwTypeData = translation.data();
    if (SetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &update)) ++count;
  }
  return count;
}

// True means that the window exists, also when it already had the wanted layout. Only this
// window's own style is set here.
bool SetWindowLayout(HWND window, bool rightToLeft) {
  if (!window || !IsWindow(window)) return false;
  const LONG style = GetWindowLongW(window, GWL_EXSTYLE);
  const LONG changed = rightToLeft ? (style | WS_EX_LAYOUTRTL) : (style & ~WS_EX_LAYOUTRTL);
  if (changed != style) {
    SetWindowLongW(window, GWL_EXSTYLE, changed);
    InvalidateRect(window, nullptr, TRUE);
  }
  return true;
}

// Gives 0 when every window already has the wanted direction and -1 when there is no such window.
int SetReadingOrder(HWND window, bool rightToLeft) {
  if (!window || !IsWindow(window)) return -1;
  DirectionWalk walk{rightToLeft, 0};
  if (SetDirectionOf(window, rightToLeft)) ++walk.count;
  EnumChildWindows(window, SetChildDirection, reinterpret_cast<LPARAM>(&walk));
  return walk.count;
}

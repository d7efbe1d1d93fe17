/*
 * Reads texts, classes and controls through window messages and child enumeration, which also work
 * on windows of another process. Texts are fetched with time limits, so a hung owner costs seconds
 * and not the whole run. The two enumeration callbacks receive a small struct through their LPARAM
 * and leave their findings there for the function that started them.
 */
#include "WindowInfo.h"

#include <vector>

std::wstring WindowText(HWND window) {
  // Asks for the length first: labels and edits may hold long texts.
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 5000, &length)) return L"";
  std::vector<wchar_t> buffer(length + 1);
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()), SMTO_NORMAL,
                           5000, &copied))
    return L"";
  // The text can change between the two messages, so the reported count is not relied on: with
  // length 5 the buffer holds 6, and a count of 6 or more is cut to 5.
  return std::wstring(buffer.data(), copied < buffer.size() ? copied : buffer.size() - 1);
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

bool IsAnonymousId(int id) { return id == 0 || id == -1 || id == 0xFFFF; }

namespace {

struct ControlSearch {
  int id;
  HWND visible = nullptr;
  HWND any = nullptr;
};

BOOL CALLBACK MatchControl(HWND child, LPARAM param) {
  auto* search = reinterpret_cast<ControlSearch*>(param);
  if (GetDlgCtrlID(child) != search->id) return TRUE;
  // Remembers the first hidden match as a fallback while the search goes on for a visible one.
  if (!search->any) search->any = child;
  if (IsWindowVisible(child)) {
    search->visible = child;
    return FALSE;
  }
  return TRUE;
}

struct MessageBoxCheck {
  bool hasText = false;
  bool onlyBoxParts = true;
};

BOOL CALLBACK CheckMessageBoxPart(HWND child, LPARAM param) {
  auto* check = reinterpret_cast<MessageBoxCheck*>(param);
  // EnumChildWindows also visits grandchildren, such as the inner parts of a control, which must
  // not count against the box.
  if (GetParent(child) != GetAncestor(child, GA_ROOT)) return TRUE;  // only the box's own controls
  const int id = GetDlgCtrlID(child);
  if (id == 0xFFFF && ClassOf(child) == L"Static") check->hasText = true;
  const bool part = id == 0xFFFF || id == 0x14 || id == 0x440 || (id >= IDOK && id <= IDCONTINUE);
  if (!part) check->onlyBoxParts = false;
  return TRUE;
}

}  // namespace

HWND FindControl(HWND dialog, int id) {
  // GetDlgItem sees direct children only. The order of preference is visible direct child, visible
  // descendant, hidden direct child, then the first descendant found.
  HWND direct = GetDlgItem(dialog, id);
  if (direct && IsWindowVisible(direct)) return direct;
  ControlSearch search{id};
  EnumChildWindows(dialog, MatchControl, reinterpret_cast<LPARAM>(&search));
  if (search.visible) return search.visible;
  return direct ? direct : search.any;
}

bool IsMessageBox(HWND window) {
  if (ClassOf(window) != L"#32770") return false;
  MessageBoxCheck check;
  EnumChildWindows(window, CheckMessageBoxPart, reinterpret_cast<LPARAM>(&check));
  return check.hasText && check.onlyBoxParts;
}

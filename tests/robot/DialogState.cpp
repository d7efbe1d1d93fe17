#include "DialogState.h"

#include <commctrl.h>

#include "WindowInfo.h"

namespace {

// Reads button style bits, so the caller must already know that the window is a Button.
bool IsCheckable(HWND button) {
  switch (GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
    case BS_3STATE:
    case BS_AUTO3STATE:
      return true;
    default:
      return false;
  }
}

// Waits at most 5 seconds. A timeout gives -1, the same value as LB_ERR and CB_ERR, so callers
// handle both alike: a count of -1 simply runs no loop.
LRESULT Ask(HWND control, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(control, message, wParam, lParam, SMTO_NORMAL, 5000, &result)) return -1;
  return static_cast<LRESULT>(result);
}

// Items of a list box (LB_ messages) or combo box (CB_ messages); "?" for items kept without text.
std::wstring ItemList(HWND control, bool combo) {
  const UINT getCount = combo ? CB_GETCOUNT : LB_GETCOUNT;
  const UINT getLength = combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN;
  const UINT getText = combo ? CB_GETLBTEXT : LB_GETTEXT;
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  // Owner-drawn boxes without the HASSTRINGS style keep application data for each item, and asking
  // for text would return that data instead of characters.
  const bool ownerData = combo ? (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) && !(style & CBS_HASSTRINGS)
                               : (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) && !(style & LBS_HASSTRINGS);
  std::wstring items;
  const LRESULT count = Ask(control, getCount);
  for (LRESULT i = 0; i < count; ++i) {
    if (i) items += L",";
    const LRESULT length = ownerData ? -1 : Ask(control, getLength, i);
    if (length < 0) {
      items += L"?";
      continue;
    }
    // One extra place for the terminator: a length of 5 takes a buffer of 6, and the resize below
    // drops the zero again.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT copied = Ask(control, getText, i, reinterpret_cast<LPARAM>(text.data()));
    // A failed copy, or one longer than announced, leaves the item empty.
    text.resize(copied > 0 && copied <= length ? static_cast<size_t>(copied) : 0);
    items += text;
  }
  // With nothing selected the index is -1, as in "{a,b}@-1".
  return L"{" + items + L"}@" + std::to_wstring(Ask(control, combo ? CB_GETCURSEL : LB_GETCURSEL));
}

}  // namespace

std::wstring DescribeControl(HWND control) {
  std::wstring entry = std::to_wstring(GetDlgCtrlID(control));
  if (!IsWindowEnabled(control)) entry += L"!";
  const std::wstring className = ClassOf(control);
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  // An edit box that reads left to right inside a mirrored page (a path, say): "(ltr)".
  const HWND parent = GetParent(control);
  const LONG exStyle = GetWindowLongW(control, GWL_EXSTYLE);
  if (lstrcmpiW(className.c_str(), L"Edit") == 0 && parent && (GetWindowLongW(parent, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) &&
      !(exStyle & (WS_EX_LAYOUTRTL | WS_EX_RTLREADING)))
    entry += L"(ltr)";
  if (lstrcmpiW(className.c_str(), L"ListBox") == 0) return entry + ItemList(control, false);
  if (lstrcmpiW(className.c_str(), L"ComboBox") == 0) {
    entry += ItemList(control, true);
    // The low two bits hold the combo box type; the other types have an edit field whose text can
    // differ from the selected item.
    if ((style & 3) != CBS_DROPDOWNLIST) entry += L"=" + WindowText(control);
    return entry;
  }
  // A list view with check boxes: "={...}", each item's box in order, "x" checked (state image 2), " " not.
  if (lstrcmpiW(className.c_str(), WC_LISTVIEWW) == 0) {
    // The state image index sits in bits 12 to 15, so 0x2000 shifted by 12 gives 2, a checked box.
    const LRESULT count = Ask(control, LVM_GETITEMCOUNT);
    std::wstring boxes;
    for (LRESULT i = 0; i < count; ++i)
      boxes += (Ask(control, LVM_GETITEMSTATE, i, LVIS_STATEIMAGEMASK) >> 12) == 2 ? L"x" : L" ";
    return entry + L"={" + boxes + L"}";
  }
  if (lstrcmpiW(className.c_str(), L"Button") == 0 && IsCheckable(control)) {
    const LRESULT check = Ask(control, BM_GETCHECK);
    entry += check == BST_CHECKED ? L"[x]" : check == BST_INDETERMINATE ? L"[-]" : L"[ ]";
  }
  // A picture's text is the resource it was made from, not something shown.
  const LONG type = style & SS_TYPEMASK;
  // The type bits are only meaningful for a Static, hence the class test beside them.
  if (lstrcmpiW(className.c_str(), L"Static") == 0 && (type == SS_ICON || type == SS_BITMAP || type == SS_ENHMETAFILE))
    return entry + L"=";
  return entry + L"=" + WindowText(control);
}

std::wstring DescribeDialogState(HWND dialog) {
  std::wstring state;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    // A page shown inside the dialog (a description beside a list): its controls count as the dialog's.
    const std::wstring entry =
        ClassOf(child) == L"#32770" ? DescribeDialogState(child)
        : IsAnonymousId(GetDlgCtrlID(child)) ? L""
                                             : DescribeControl(child);
    if (entry.empty()) continue;
    if (!state.empty()) state += L";";
    state += entry;
  }
  return state;
}

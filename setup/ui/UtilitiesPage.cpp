// The utilities page: the choice of the add-on utilities to install with the product.
#include <windows.h>
#include <commctrl.h>

#include "../components/UtilityCatalogue.h"
#include "../components/UtilitySelection.h"
#include "../foundation/FormatW.h"
#include "../foundation/SystemLibrary.h"
#include "../foundation/TextLayer.h"
#include "../resources/resource.h"
#include "DialogGeometry.h"
#include "PageButtons.h"
#include "PageRunner.h"
#include "ShellIcon.h"
#include "UtilityDescriptions.h"
#include "WizardPages.h"
#include "WizardRun.h"

namespace {

constexpr int kDescriptionGap = 10;
// The list view's own state images under LVS_EX_CHECKBOXES: 1 is the empty box and 2 the ticked
// one; 0 means that the item has no state image yet.
constexpr int kCheckedImage = 2;
constexpr int kUncheckedImage = 1;

// The image-list calls of comctl32, which the wizard has loaded before any page shows.
struct ImageListCalls {
  using Create = HIMAGELIST(WINAPI*)(int, int, UINT, int, int);
  using ReplaceIcon = int(WINAPI*)(HIMAGELIST, int, HICON);
  using Destroy = BOOL(WINAPI*)(HIMAGELIST);
  Create create = nullptr;
  ReplaceIcon replaceIcon = nullptr;
  Destroy destroy = nullptr;
};

// Looks the entries up on the first call and keeps them. An entry stays null when comctl32 is not
// loaded or does not export it, so callers test each one before use.
const ImageListCalls& ImageLists() {
  static ImageListCalls calls = [] {
    HMODULE comctl = GetModuleHandleW(L"comctl32.dll");
    return ImageListCalls{LibraryEntry<ImageListCalls::Create>(comctl, "ImageList_Create"),
                          LibraryEntry<ImageListCalls::ReplaceIcon>(comctl, "ImageList_ReplaceIcon"),
                          LibraryEntry<ImageListCalls::Destroy>(comctl, "ImageList_Destroy")};
  }();
  return calls;
}

struct ImageListTraits {
  using Handle = HIMAGELIST;
  static Handle Invalid() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) {
    if (ImageLists().destroy) ImageLists().destroy(h);
  }
};

struct IconTraits {
  using Handle = HICON;
  static Handle Invalid() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { DestroyIcon(h); }
};

// What the open page holds, for as long as it is shown.
struct PageState {
  UniqueResource<ImageListTraits> images;
  bool inserting = false;  // the items get their first check state: the lock does not apply
  UtilityDescriptions descriptions;
};

HWND List(HWND page) { return GetDlgItem(page, IDC_UTILITY_LIST); }

int ItemCount(HWND list) { return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }

bool IsItemChecked(HWND list, int item) {
  const UINT state = static_cast<UINT>(SendMessageW(list, LVM_GETITEMSTATE, item, LVIS_STATEIMAGEMASK));
  // The state image index begins at bit 12: 0x2000 >> 12 is 2, a ticked box.
  return (state >> 12) == kCheckedImage;
}

// Changes only the bits in mask. Item -1 stands for every item of the list, which OnItemChanged
// uses to clear the selection.
void SetItemState(HWND list, int item, UINT state, UINT mask) {
  LVITEMW change{};
  change.stateMask = mask;
  change.state = state;
  SendMessageW(list, LVM_SETITEMSTATE, item, reinterpret_cast<LPARAM>(&change));
}

void SetItemChecked(HWND list, int item, bool checked) {
  SetItemState(list, item, INDEXTOSTATEIMAGEMASK(checked ? kCheckedImage : kUncheckedImage), LVIS_STATEIMAGEMASK);
}

// The catalogue row an item stands for.
int ItemRow(HWND list, int item) {
  LVITEMW query{};
  query.mask = LVIF_PARAM;
  query.iItem = item;
  // Without text the two forms of the request are the same record.
  const UINT message = Sys::IsNarrowPlatform() ? LVM_GETITEMA : LVM_GETITEMW;
  if (!SendMessageW(list, message, 0, reinterpret_cast<LPARAM>(&query))) return -1;
  return static_cast<int>(query.lParam);
}

// Each insertion pushes the earlier items down, so FillList goes from the last row to the first to
// list them in catalogue order. The row number travels in lParam, from which ItemRow and the
// notification handlers find the row again.
void InsertRowAtTop(HWND list, int row) {
  const EmbeddedUtility& utility = UtilityTable()[row];
  if (Sys::IsNarrowPlatform()) {
    char name[MAX_PATH] = {};
    WideCharToMultiByte(CP_ACP, 0, utility.name, -1, name, MAX_PATH, nullptr, nullptr);
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.pszText = name;
    item.iImage = static_cast<int>(utility.imageIndex);
    item.lParam = row;
    SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
  } else {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.pszText = const_cast<wchar_t*>(utility.name);
    item.iImage = static_cast<int>(utility.imageIndex);
    item.lParam = row;
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  SetItemChecked(list, 0, utility.isChecked != 0);
}

// "Select All": checked when every item is, unchecked when none is, indeterminate otherwise.
void UpdateSelectAll(HWND page) {
  HWND list = List(page);
  const int count = ItemCount(list);
  int checked = 0;
  for (int i = 0; i < count; ++i)
    if (IsItemChecked(list, i)) ++checked;
  // With 5 items, 5 checked gives BST_CHECKED, 3 gives BST_INDETERMINATE and 0 gives
  // BST_UNCHECKED. The count > 0 test keeps an empty list, where both numbers are 0, from counting
  // as fully checked.
  const WPARAM state = count > 0 && checked == count ? BST_CHECKED : checked == 0 ? BST_UNCHECKED : BST_INDETERMINATE;
  SendDlgItemMessageW(page, IDC_SELECT_ALL, BM_SETCHECK, state, 0);
}

void PrepareList(HWND list, PageState& state) {
  LONG style = Sys::GetWindowLongW(list, GWL_STYLE);
  Sys::SetWindowLongW(list, GWL_STYLE, (style | WS_VSCROLL) & ~WS_HSCROLL);
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
  RECT client{};
  GetClientRect(list, &client);
  LVCOLUMNW column{};
  column.mask = LVCF_WIDTH;
  column.cx = client.right - GetSystemMetrics(SM_CXVSCROLL);
  SendMessageW(list, Sys::IsNarrowPlatform() ? LVM_INSERTCOLUMNA : LVM_INSERTCOLUMNW, 0,
               reinterpret_cast<LPARAM>(&column));
  const ImageListCalls& calls = ImageLists();
  if (!calls.create || !calls.replaceIcon) return;
  state.images.Reset(calls.create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 4));
  if (!state.images) return;
  UniqueResource<IconTraits> setupIcon(static_cast<HICON>(
      LoadImageW(LanguageModule(), MAKEINTRESOURCEW(IDI_APPLICATION_ICON), IMAGE_ICON, 16, 16, 0)));
  if (setupIcon) calls.replaceIcon(state.images.Get(), -1, setupIcon.Get());
  SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(state.images.Get()));
}

// Icons and description pages of the rows the package holds.
void PrepareRows(HWND page, HWND list, PageState& state) {
  HWND line = GetDlgItem(page, IDC_HEADER_LINE);
  const int x = ControlRect(page, list).right + kDescriptionGap;
  const int y = (line ? ControlRect(page, line).bottom : 0) + kDescriptionGap;
  for (int row = kUtilityCount - 1; row >= 0; --row) {
    if (!PackageHoldsUtility(row)) continue;
    EmbeddedUtility& utility = UtilityTable()[row];
    wchar_t path[MAX_PATH];
    if (state.images && ImageLists().replaceIcon &&
        FormatFits(path, MAX_PATH, L"%sProgram Files\\%s", PageRun().sourceFolder, utility.executable)) {
      UniqueResource<IconTraits> icon(ShellFileIcon(path, true));
      const int index = icon ? ImageLists().replaceIcon(state.images.Get(), -1, icon.Get()) : -1;
      if (index >= 0) utility.imageIndex = static_cast<UINT>(index);
    }
    state.descriptions.Create(page, row, x, y);
  }
}

void FillList(HWND page, PageState& state) {
  HWND list = List(page);
  if (!LoadUtilityCatalogue()) return;
  PrepareList(list, state);
  PrepareRows(page, list, state);
  state.inserting = true;
  for (int row = kUtilityCount - 1; row >= 0; --row)
    if (row == 0 || UtilityTable()[row].enabled) InsertRowAtTop(list, row);
  state.inserting = false;
  // A plain three-state box: the page decides what a click does.
  SendDlgItemMessageW(page, IDC_SELECT_ALL, BM_SETSTYLE, BS_3STATE, TRUE);
  UpdateSelectAll(page);
  SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// Compares the state image bits: from 0x1000 to 0x2000 they differ by 0x3000, so the box changed;
// a mere selection leaves them equal and gives false.
bool CheckBoxChanges(const NMLISTVIEW& change) {
  // An item's first state image is set as it is inserted; that is no change of its check box.
  return (change.uChanged & LVIF_STATE) && ((change.uNewState ^ change.uOldState) & LVIS_STATEIMAGEMASK) &&
         (change.uOldState & LVIS_STATEIMAGEMASK) != 0;
}

// True when the change is refused: the check box of a row the user may not change stays as it is.
bool RefuseLockedChange(const PageState& state, const NMLISTVIEW& change) {
  if (state.inserting || !CheckBoxChanges(change)) return false;
  const int row = static_cast<int>(change.lParam);
  return row >= 0 && row < kUtilityCount && !UtilityTable()[row].enabled;
}

void OnItemChanged(HWND page, PageState& state, const NMLISTVIEW& change) {
  HWND list = List(page);
  if (!state.inserting && CheckBoxChanges(change)) {
    UpdateSelectAll(page);
    SetItemState(list, -1, 0, LVIS_SELECTED);
    SetItemState(list, change.iItem, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  if ((change.uChanged & LVIF_STATE) && (change.uNewState & LVIS_SELECTED) && !(change.uOldState & LVIS_SELECTED))
    state.descriptions.Show(static_cast<int>(change.lParam));
}

void OnSelectAll(HWND page) {
  HWND list = List(page);
  // A BS_3STATE box doesn't change by itself on a click, so this reads the state before it: a
  // checked box clears the items, an unchecked or indeterminate one checks them. Locked rows
  // refuse the change, so the box is then counted afresh: one locked ticked row beside two cleared
  // ones leaves it indeterminate.
  const bool checkEvery = SendDlgItemMessageW(page, IDC_SELECT_ALL, BM_GETCHECK, 0, 0) != BST_CHECKED;
  const int count = ItemCount(list);
  for (int i = 0; i < count; ++i) SetItemChecked(list, i, checkEvery);
  UpdateSelectAll(page);
}

// The choice as the list shows it, for every listed row.
void StoreChoices(HWND page) {
  HWND list = List(page);
  const int count = ItemCount(list);
  for (int i = 0; i < count; ++i) {
    const int row = ItemRow(list, i);
    if (row >= 0 && row < kUtilityCount) UtilityTable()[row].isChecked = IsItemChecked(list, i) ? 1 : 0;
  }
}

void ReleasePage(HWND page, PageState& state) {
  HWND list = List(page);
  if (list) SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, 0);
  state.images.Reset();
  state.descriptions.DestroyAll();
}

INT_PTR CALLBACK UtilitiesPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // Kept first: the list's notifications while it is filled already read the state.
    SetWindowLongPtrW(page, DWLP_USER, lParam);
    FillList(page, *reinterpret_cast<PageState*>(lParam));
    return FocusOnOpening(page);
  }
  auto* state = reinterpret_cast<PageState*>(GetWindowLongPtrW(page, DWLP_USER));
  if (!state) return FALSE;
  switch (message) {
    case WM_NOTIFY: {
      const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->idFrom != IDC_UTILITY_LIST) return FALSE;
      const NMLISTVIEW& change = *reinterpret_cast<const NMLISTVIEW*>(lParam);
      if (header->code == LVN_ITEMCHANGING && RefuseLockedChange(*state, change)) {
        SetWindowLongPtrW(page, DWLP_MSGRESULT, TRUE);
        return TRUE;
      }
      if (header->code == LVN_ITEMCHANGED) OnItemChanged(page, *state, change);
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_SELECT_ALL && HIWORD(wParam) == BN_CLICKED) {
        OnSelectAll(page);
        return TRUE;
      }
      if (LOWORD(wParam) == IDC_NEXT || LOWORD(wParam) == IDC_BACK || LOWORD(wParam) == IDC_CANCEL) {
        StoreChoices(page);
        ReleasePage(page, *state);
      }
      return EndOnPageButton(page, wParam);
    case WM_DESTROY:
      ReleasePage(page, *state);
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

int RunUtilitiesPage() {
  PageState state;
  return static_cast<int>(RunPage(Wizard(), IDD_UTILITIES, UtilitiesPageProc, reinterpret_cast<LPARAM>(&state)));
}

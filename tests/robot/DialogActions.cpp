#include "DialogActions.h"

#include <commctrl.h>

#include <vector>

#include "DialogState.h"
#include "WindowInfo.h"

namespace {

// Sends and waits at most 3 s: a handler that opens a modal window of its own (a message box the robot is
// to answer) would otherwise hold the robot until that window is gone.
LRESULT SendWithin(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  DWORD_PTR result = 0;
  // A time-out or failure gives -1, the same value as LB_ERR and CB_ERR, so callers handle both
  // alike.
  if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, 3000, &result)) return -1;
  return static_cast<LRESULT>(result);
}

void Notify(HWND control, WORD code) {
  // The message goes to the direct parent, which may be a page inside the dialog and not the
  // dialog itself. As in a real notification, the low word holds the identifier and the high word
  // the code.
  SendWithin(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code),
             reinterpret_cast<LPARAM>(control));
}

bool IsClass(HWND window, const wchar_t* name) { return lstrcmpiW(ClassOf(window).c_str(), name) == 0; }

ActionOutcome Refused(const std::wstring& what, const std::wstring& why) { return {false, what + L" FAILED: " + why}; }

// The control an action is for, or why there is none a user could reach.
HWND Usable(HWND dialog, int id, const std::wstring& what, ActionOutcome& refusal) {
  // The refusal is filled in only when null is returned, with the first reason that applies.
  HWND control = FindControl(dialog, id);
  const std::wstring name = L"control " + std::to_wstring(id);
  if (!control)
    refusal = Refused(what, L"no " + name);
  else if (!IsWindowVisible(control))
    refusal = Refused(what, name + L" is hidden");
  else if (!IsWindowEnabled(control))
    refusal = Refused(what, name + L" is disabled");
  else
    return control;
  return nullptr;
}

// Edit controls and their relatives ("RichEdit20W", ...).
bool IsEditClass(HWND control) {
  std::wstring name = ClassOf(control);
  CharUpperW(name.data());
  return name.find(L"EDIT") != std::wstring::npos;
}

ActionOutcome SetText(HWND control, const StepAction& action, const std::wstring& what) {
  const bool combo = IsClass(control, L"ComboBox");
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  // The combo box kinds are the values 1 to 3 in the two lowest style bits, not separate flags, so
  // both bits must be compared. A drop-down list (3) has no edit part to type into.
  if (combo ? (style & 3) == CBS_DROPDOWNLIST : !IsEditClass(control))
    return Refused(what,
                   L"control " + std::to_wstring(action.control) + L" is a " + ClassOf(control) + L", not an edit");
  // WM_SETTEXT would change a read-only edit too, which a user could not do, hence the explicit
  // refusal.
  if (!combo && (style & ES_READONLY))
    return Refused(what, L"control " + std::to_wstring(action.control) + L" is read-only");
  SendWithin(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(action.text.c_str()));
  // A single-line edit notifies EN_CHANGE on WM_SETTEXT itself; typing into a multi-line edit or a combo box's
  // edit notifies too, which WM_SETTEXT does not do for them.
  if (combo)
    Notify(control, CBN_EDITCHANGE);
  else if (style & ES_MULTILINE)
    Notify(control, EN_CHANGE);
  return {true, what};
}

ActionOutcome SelectListItem(HWND control, const StepAction& action, const std::wstring& what);

ActionOutcome Select(HWND control, const StepAction& action, const std::wstring& what) {
  if (IsClass(control, WC_LISTVIEWW)) return SelectListItem(control, action, what);
  const bool combo = IsClass(control, L"ComboBox");
  if (!combo && !IsClass(control, L"ListBox"))
    return Refused(what,
                   L"control " + std::to_wstring(action.control) + L" is a " + ClassOf(control) + L", not a list");
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  if (!combo && (style & LBS_NOSEL)) return Refused(what, L"the list takes no selection");
  const LRESULT count = SendWithin(control, combo ? CB_GETCOUNT : LB_GETCOUNT);
  LRESULT index = -1;
  if (action.kind == StepAction::Kind::SelectIndex) {
    if (action.number < count) index = action.number;
  } else {
    for (LRESULT i = 0; i < count && index < 0; ++i) {
      const LRESULT length = SendWithin(control, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, i);
      if (length != static_cast<LRESULT>(action.text.size())) continue;
      std::wstring text(static_cast<size_t>(length) + 1, L'\0');
      SendWithin(control, combo ? CB_GETLBTEXT : LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
      if (text.c_str() == action.text) index = i;
    }
  }
  if (index < 0) return Refused(what, L"no such item among " + std::to_wstring(count < 0 ? 0 : count));
  if (combo) {
    SendWithin(control, CB_SETCURSEL, index);
    Notify(control, CBN_SELCHANGE);
  } else {
    if (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) {
      SendWithin(control, LB_SETSEL, TRUE, index);
      SendWithin(control, LB_SETCARETINDEX, index);
    } else {
      SendWithin(control, LB_SETCURSEL, index);
    }
    // A list box tells its parent of a click only when made with LBS_NOTIFY.
    if (style & LBS_NOTIFY) Notify(control, LBN_SELCHANGE);
  }
  return {true, what + L" -> item " + std::to_wstring(index)};
}

void PostKey(HWND dialog, UINT virtualKey, bool withAlt) {
  HWND target = dialog;
  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  // A key belongs to the control with the focus. If the focus is not within this dialog, the
  // dialog itself gets the message.
  if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &thread) && thread.hwndFocus &&
      (thread.hwndFocus == dialog || IsChild(dialog, thread.hwndFocus)))
    target = thread.hwndFocus;
  // The low word is the repeat count and bits 16 to 23 hold the scan code. Enter, with scan code
  // 0x1C, gives 0x001C0001 going down and 0xC01C0001 coming up, where the top two bits say that
  // the key was down and is being released.
  LPARAM bits = 1 | (static_cast<LPARAM>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC)) << 16);
  if (withAlt) bits |= 1 << 29;  // context code: Alt is held
  PostMessageW(target, withAlt ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey, bits);
  PostMessageW(target, withAlt ? WM_SYSKEYUP : WM_KEYUP, virtualKey, bits | 0xC0000000);
}

INPUT KeyInput(UINT virtualKey, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = static_cast<WORD>(virtualKey);
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
  // These keys share scan codes with the numeric keypad; the extended flag tells them apart.
  const bool extended = virtualKey == VK_UP || virtualKey == VK_DOWN || virtualKey == VK_LEFT ||
                        virtualKey == VK_RIGHT || virtualKey == VK_HOME || virtualKey == VK_END ||
                        virtualKey == VK_PRIOR || virtualKey == VK_NEXT || virtualKey == VK_DELETE;
  input.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (extended ? KEYEVENTF_EXTENDEDKEY : 0);
  return input;
}

// Changes a list view item's state through LVM_SETITEMSTATE, whose item lives in the list's own process: the
// notifications go to the page as for a click. Empty when done, else why not.
std::wstring SetListItemState(HWND control, int index, UINT state, UINT mask) {
  LVITEMW item{};
  item.stateMask = mask;
  item.state = state;
  DWORD processId = 0;
  GetWindowThreadProcessId(control, &processId);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId);
  if (!process) return L"the list's process cannot be reached";
  void* remote = VirtualAllocEx(process, nullptr, sizeof item, MEM_COMMIT, PAGE_READWRITE);
  const bool written = remote && WriteProcessMemory(process, remote, &item, sizeof item, nullptr);
  if (written) SendWithin(control, LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(remote));
  if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
  return written ? L"" : L"the item cannot be written to the list's process";
}

// The list view's item changes its check box (state image 1 unchecked, 2 checked).
ActionOutcome ToggleItem(HWND control, const StepAction& action, const std::wstring& what) {
  if (!IsClass(control, WC_LISTVIEWW))
    return Refused(what, L"control " + std::to_wstring(action.control) + L" is a " + ClassOf(control) + L", not a list view");
  if (action.number >= SendWithin(control, LVM_GETITEMCOUNT)) return Refused(what, L"no such item");
  const LRESULT state = SendWithin(control, LVM_GETITEMSTATE, action.number, LVIS_STATEIMAGEMASK);
  const std::wstring why =
      SetListItemState(control, action.number, INDEXTOSTATEIMAGEMASK((state >> 12) == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
  if (!why.empty()) return Refused(what, why);
  return {true, what + L" -> " + DescribeControl(control)};
}

// A list view's item by index becomes the selected and focused one, as a click on its text makes it.
ActionOutcome SelectListItem(HWND control, const StepAction& action, const std::wstring& what) {
  if (action.kind != StepAction::Kind::SelectIndex) return Refused(what, L"a list view's item is chosen by index");
  if (action.number >= SendWithin(control, LVM_GETITEMCOUNT)) return Refused(what, L"no such item");
  const UINT selected = LVIS_SELECTED | LVIS_FOCUSED;
  const std::wstring why = SetListItemState(control, action.number, selected, selected);
  if (!why.empty()) return Refused(what, why);
  return {true, what + L" -> item " + std::to_wstring(action.number)};
}

}  // namespace

bool TypeKey(HWND dialog, UINT virtualKey, bool withAlt) {
  // SendInput delivers to whichever window is in front, so the dialog must be there first or the
  // key would land elsewhere.
  if (GetForegroundWindow() != dialog) {
    SetForegroundWindow(dialog);
    // The switch to the foreground is not immediate and may be denied, so it is polled for about
    // half a second (50 times 10 ms).
    for (int i = 0; i < 50 && GetForegroundWindow() != dialog; ++i) Sleep(10);
  }
  if (GetForegroundWindow() != dialog) {
    // Posted messages need no foreground window, but they do not change the key state the system
    // keeps. The false result makes PerformAction mark the step as "(posted)", not as failed.
    PostKey(dialog, virtualKey, withAlt);
    return false;
  }
  // Alt encloses the key: Alt down, key down, key up, Alt up. Sent in a single call, the events
  // cannot be mixed with other input.
  std::vector<INPUT> inputs;
  if (withAlt) inputs.push_back(KeyInput(VK_MENU, false));
  inputs.push_back(KeyInput(virtualKey, false));
  inputs.push_back(KeyInput(virtualKey, true));
  if (withAlt) inputs.push_back(KeyInput(VK_MENU, true));
  return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

ActionOutcome PerformAction(HWND dialog, const StepAction& action) {
  const std::wstring what = action.Describe();
  if (action.kind == StepAction::Kind::Wait) {
    Sleep(static_cast<DWORD>(action.number));
    return {true, what};
  }
  if (action.kind == StepAction::Kind::Key) {
    // For a key step, control holds the virtual key code and a number other than 0 means that Alt
    // is held.
    if (!TypeKey(dialog, static_cast<UINT>(action.control), action.number != 0)) return {true, what + L" (posted)"};
    return {true, what};
  }
  ActionOutcome refusal;
  HWND control = Usable(dialog, action.control, what, refusal);
  if (!control) return refusal;
  switch (action.kind) {
    case StepAction::Kind::SetText:
      return SetText(control, action, what);
    case StepAction::Kind::SelectText:
    case StepAction::Kind::SelectIndex:
      return Select(control, action, what);
    case StepAction::Kind::ToggleItem:
      return ToggleItem(control, action, what);
    case StepAction::Kind::Click:
      if (!IsClass(control, L"Button"))
        return Refused(what, L"control " + std::to_wstring(action.control) + L" is not a button");
      // The click is sent, not posted, so the description below normally shows the state after it,
      // such as a changed check box.
      SendWithin(control, BM_CLICK);
      return {true, what + L" -> " + DescribeControl(control)};
    case StepAction::Kind::Press:
      // Posting returns before the handler runs, so a button that closes the dialog or opens a
      // modal window does not hold up the robot. Only the command is delivered: the button is not
      // drawn as pressed and a check box does not change by itself.
      PostMessageW(GetParent(control), WM_COMMAND, MAKEWPARAM(action.control, BN_CLICKED),
                   reinterpret_cast<LPARAM>(control));
      return {true, what};
    default:
      return Refused(what, L"unknown action");
  }
}

#include "DialogLayout.h"

#include "WindowInfo.h"

namespace {

// Filled once per check, so all passes compare the same positions; the handle stays for the text
// and font queries made later.
struct Control {
  HWND window;
  int id;
  RECT rect;  // in the dialog's client coordinates
  LONG style;
  std::wstring className;
};

// "-1" for both template forms of the anonymous id.
std::wstring IdText(int id) { return std::to_wstring(id == 0xFFFF ? -1 : id); }

// A problem has to stay on one line, so a line break in the text is written out as a backslash and
// a letter.
std::wstring Quoted(const std::wstring& text) {
  std::wstring out = L"\"";
  for (wchar_t ch : text) out += ch == L'\n' ? L"\\n" : ch == L'\r' ? L"\\r" : std::wstring(1, ch);
  return out + L"\"";
}

// Names a control by id, and by its text when the id names nothing.
std::wstring Name(const Control& control) {
  std::wstring name = L"control " + IdText(control.id);
  // Several controls can share the anonymous id, so the first 40 characters of text tell them
  // apart.
  if (IsAnonymousId(control.id)) name += L" " + Quoted(WindowText(control.window).substr(0, 40));
  return name;
}

bool IsEtchedLine(const Control& control) {
  if (lstrcmpiW(control.className.c_str(), L"Static") != 0) return false;
  const LONG type = control.style & SS_TYPEMASK;
  return type == SS_ETCHEDHORZ || type == SS_ETCHEDVERT;
}

// The class has to be tested along with the style, because the low style bits mean something else
// in each class: 7 is BS_GROUPBOX on a button but SS_BLACKFRAME on a static.
bool IsGroupBox(const Control& control) {
  return lstrcmpiW(control.className.c_str(), L"Button") == 0 && (control.style & BS_TYPEMASK) == BS_GROUPBOX;
}

// Edges may coincide: a control that ends exactly at the dialog's border is still inside.
bool Contains(const RECT& outer, const RECT& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

std::wstring RectText(const RECT& rect) {
  return std::to_wstring(rect.left) + L"," + std::to_wstring(rect.top) + L" to " + std::to_wstring(rect.right) + L"," +
         std::to_wstring(rect.bottom);
}

// The space text takes in a font: one line, or lines wrapped at wrapWidth when it is above zero.
SIZE Measure(HFONT font, const std::wstring& text, UINT format, int wrapWidth) {
  // A memory DC made from null matches the screen. The font is borrowed, so it is selected out
  // again before the DC is deleted.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
  RECT rect = {0, 0, wrapWidth > 0 ? wrapWidth : 0, 0};
  // DT_CALCRECT draws nothing and only adjusts rect. With DT_WORDBREAK the given width is the
  // limit and the height grows; the width grows only when a single word is wider than the limit.
  format |= DT_CALCRECT | DT_EXPANDTABS | (wrapWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
  SelectObject(dc, old);
  DeleteDC(dc);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

// What the control's text needs, in its client area; false when the control shows no text to check.
bool TextNeeds(const Control& control, HFONT font, const SIZE& client, SIZE& needs) {
  // needs is written only when the result is true, so the caller must test the result before
  // reading it.
  const std::wstring text = WindowText(control.window);
  if (text.empty()) return false;
  if (lstrcmpiW(control.className.c_str(), L"Static") == 0) {
    const LONG type = control.style & SS_TYPEMASK;
    const UINT prefix = (control.style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
    if (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT) {
      // The width asked for is 0, which fits any control, so only the height can fail here.
      if (control.style & SS_ELLIPSISMASK) {
        // The text is shortened to the width by design; one line of it must still fit.
        needs = {0, Measure(font, L"Ay", prefix, 0).cy};
        return true;
      }
      // Wrapping at the control's own width makes missing room show up as height: three lines of
      // 13 px need 39, which a 26 px label does not have.
      needs = Measure(font, text, prefix, client.cx);
      return true;
    }
    if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) {
      needs = Measure(font, text, prefix, 0);
      return true;
    }
    return false;  // pictures, frames, rectangles, owner-drawn
  }
  if (lstrcmpiW(control.className.c_str(), L"Button") != 0 || (control.style & (BS_BITMAP | BS_ICON))) return false;
  const LONG type = control.style & BS_TYPEMASK;
  const bool multiline = (control.style & BS_MULTILINE) != 0;
  // A check box or radio button with BS_PUSHLIKE looks like a push button, so it is left to the
  // push button branch below.
  const bool box = (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
                    type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE) &&
                   !(control.style & BS_PUSHLIKE);
  if (box) {
    // The box glyph and the gap before the text.
    const int glyph = GetSystemMetrics(SM_CXMENUCHECK) + 4;
    // The glyph is taken off the wrapping width and added back to the result. With a glyph of 17
    // in a 100 px control, text wraps at 83 and a full line needs 100 again.
    needs = Measure(font, text, 0, multiline ? client.cx - glyph : 0);
    needs.cx += glyph;
    return true;
  }
  if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || (control.style & BS_PUSHLIKE)) {
    // The raised edge and the focus rectangle take 3 px on each side.
    needs = Measure(font, text, 0, multiline ? client.cx - 6 : 0);
    needs.cx += 6;
    needs.cy += 4;
    return true;
  }
  return false;  // group boxes, owner-drawn
}

}  // namespace

std::vector<std::wstring> CheckDialogLayout(HWND dialog, std::function<HFONT(HWND)> fontFor) {
  std::vector<std::wstring> problems;
  RECT client;
  if (!GetClientRect(dialog, &client)) return {L"not a window"};
  std::vector<Control> controls;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    Control control{child, GetDlgCtrlID(child), {}, GetWindowLongW(child, GWL_STYLE), ClassOf(child)};
    GetWindowRect(child, &control.rect);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&control.rect), 2);
    controls.push_back(control);
  }

  for (const Control& control : controls) {
    // Wine gives etched lines a static edge that makes them 2 px longer than asked: a line across the whole
    // dialog ends just outside it.
    RECT room = client;
    if (IsEtchedLine(control)) InflateRect(&room, 2, 2);
    if (!Contains(room, control.rect))
      problems.push_back(Name(control) + L" reaches outside the dialog: " + RectText(control.rect) + L" in " +
                         RectText(client));
  }

  for (size_t i = 0; i < controls.size(); ++i)
    for (size_t j = i + 1; j < controls.size(); ++j) {
      const Control& a = controls[i];
      const Control& b = controls[j];
      RECT common;
      if (!IntersectRect(&common, &a.rect, &b.rect) || IsEtchedLine(a) || IsEtchedLine(b)) continue;
      if ((IsGroupBox(a) && Contains(a.rect, b.rect)) || (IsGroupBox(b) && Contains(b.rect, a.rect))) continue;
      problems.push_back(L"controls " + IdText(a.id) + L" and " + IdText(b.id) + L" overlap by " +
                         std::to_wstring(common.right - common.left) + L"x" +
                         std::to_wstring(common.bottom - common.top) + L" px" +
                         (IsAnonymousId(a.id) || IsAnonymousId(b.id) ? L" (" + Name(a) + L", " + Name(b) + L")" : L""));
    }

  for (const Control& control : controls) {
    RECT area;
    GetClientRect(control.window, &area);
    const SIZE has = {area.right, area.bottom};
    HFONT font =
        fontFor ? fontFor(control.window) : reinterpret_cast<HFONT>(SendMessageW(control.window, WM_GETFONT, 0, 0));
    SIZE needs;
    if (!TextNeeds(control, font, has, needs) || (needs.cx <= has.cx && needs.cy <= has.cy)) continue;
    problems.push_back(L"control " + IdText(control.id) + L" text " + Quoted(WindowText(control.window)) + L" needs " +
                       std::to_wstring(needs.cx) + L"x" + std::to_wstring(needs.cy) + L" px, has " +
                       std::to_wstring(has.cx) + L"x" + std::to_wstring(has.cy));
  }

  // A page shown inside the dialog (a description beside a list) is checked as a dialog of its own.
  for (const Control& control : controls) {
    if (control.className != L"#32770") continue;
    for (const std::wstring& problem : CheckDialogLayout(control.window, fontFor))
      problems.push_back(L"inner page: " + problem);
  }
  return problems;
}

std::vector<std::wstring> FindUndrawnControls(HWND dialog, const Screenshot& shot) {
  std::vector<std::wstring> problems;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    const std::wstring className = ClassOf(child);
    const std::wstring text = WindowText(child);
    const LONG type = GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK;
    if (className == L"#32770") {
      for (const std::wstring& problem : FindUndrawnControls(child, shot)) problems.push_back(L"inner page: " + problem);
      continue;
    }
    const bool blank = text.find_first_not_of(L" \t\r\n") == std::wstring::npos;
    if (lstrcmpiW(className.c_str(), L"Static") == 0 &&
        (blank || type == SS_ICON || type == SS_BITMAP || type == SS_ENHMETAFILE))
      continue;
    RECT rect;
    GetWindowRect(child, &rect);
    OffsetRect(&rect, -shot.left, -shot.top);
    RECT picture = {0, 0, shot.width, shot.height};
    if (!IntersectRect(&rect, &rect, &picture)) continue;  // outside the picture: the layout check names it
    const uint32_t first = shot.pixels[static_cast<size_t>(rect.top) * shot.width + rect.left];
    bool drawn = false;
    for (LONG y = rect.top; y < rect.bottom && !drawn; ++y)
      for (LONG x = rect.left; x < rect.right && !drawn; ++x)
        drawn = shot.pixels[static_cast<size_t>(y) * shot.width + x] != first;
    if (!drawn)
      problems.push_back(L"control " + IdText(GetDlgCtrlID(child)) + L" (" + className + L" " +
                         Quoted(text.substr(0, 40)) + L") is not drawn");
  }
  return problems;
}

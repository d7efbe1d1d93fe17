// The common dialog procedure: template direction, placement, the header band and its title font.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "app/SetupApp.h"
#include "resources/resource.h"
#include "ui/DialogTemplate.h"
#include "ui/LicenseText.h"
#include "ui/PageRunner.h"
#include "ui/ProgressDialogs.h"

namespace {

// Puts a fresh CSetupApp behind the global g_setup for each test, so the page position that one
// test leaves in the app does not carry into the next. RunPage is handed the app directly;
// RunStatusDialog takes only a worker, so its tests hand over no app at all.
class DialogFrameworkTest : public testing::Test {
 protected:
  void SetUp() override {
    app_ = std::make_unique<CSetupApp>(L"C:\\dist\\setup.exe");
    // The whole state is replaced first: done later, this assignment would wipe the app pointer
    // and the language module set below.
    g_setup = SetupState{};
    g_setup.app = app_.get();
    g_setup.languageInstance = GetModuleHandleW(nullptr);
    lstrcpyW(app_->setupTitle, L"Quellsafe Setup");
    // Pages show title and suffix joined in their caption, while the status dialog shows the title
    // alone; the tests below check both.
    lstrcpyW(app_->titleSuffix, L" - v 8.0.1.2");
  }
  // Cleared while app_ still lives. The fixture frees the app only afterwards, so g_setup does not
  // point to a freed one.
  void TearDown() override { g_setup.app = nullptr; }

  std::unique_ptr<CSetupApp> app_;
};

// What a test page saw when it opened; it then ends at once, after an optional move.
struct Observation {
  RECT window{};
  RECT client{};
  RECT line{};
  RECT icon{};
  RECT title{};
  std::wstring caption;
  HFONT titleFont = nullptr;
  COLORREF bandLeft = 0, bandRight = 0, bodyPixel = 0;
  // A negative x means the page stays where it opened.
  POINT moveTo{-1, -1};
};
// How ObservingPage reaches the record of the call in progress. It points to a local of
// ShowObserved and is valid only while RunPage runs there.
Observation* g_observation = nullptr;

RECT ChildRect(HWND dialog, int id) {
  RECT rect{};
  GetWindowRect(GetDlgItem(dialog, id), &rect);
  // The rectangle is converted as two points, from screen coordinates to the dialog's client
  // coordinates, so that it compares directly with the client rectangle.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// Paints the dialog's background into a bitmap and reads three pixels: both ends of the band and the body.
void ReadBackground(HWND dialog, Observation* seen) {
  // Needs the client and line rectangles in the record already, as they give the bitmap's size and
  // the places of the pixels.
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, seen->client.right, seen->client.bottom);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // Given a memory DC, the dialog paints its background off screen, so the pixels do not depend on
  // whether the window is visible or covered.
  SendMessageW(dialog, WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory), 0);
  seen->bandLeft = GetPixel(memory, 0, 0);
  // The right edge of a rectangle is exclusive, so the last column is right - 1; likewise top - 1
  // is the last row of the band above the line.
  seen->bandRight = GetPixel(memory, seen->client.right - 1, seen->line.top - 1);
  seen->bodyPixel = GetPixel(memory, seen->client.right / 2, seen->line.bottom + 5);
  // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

// Does all its work in WM_INITDIALOG and closes the dialog there, so no page waits for a user. The
// 1 given to EndDialog is what ShowObserved expects back from RunPage.
INT_PTR CALLBACK ObservingPage(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  Observation* seen = g_observation;
  GetWindowRect(dialog, &seen->window);
  GetClientRect(dialog, &seen->client);
  // On a page without a header line the rectangles stay empty, the font null and the colours 0.
  if (GetDlgItem(dialog, IDC_HEADER_LINE)) {
    seen->line = ChildRect(dialog, IDC_HEADER_LINE);
    seen->icon = ChildRect(dialog, IDC_HEADER_ICON);
    seen->title = ChildRect(dialog, IDC_HEADER_TITLE);
    seen->titleFont = reinterpret_cast<HFONT>(SendDlgItemMessageW(dialog, IDC_HEADER_TITLE, WM_GETFONT, 0, 0));
    ReadBackground(dialog, seen);
  }
  wchar_t caption[256] = {};
  GetWindowTextW(dialog, caption, 256);
  seen->caption = caption;
  // The move comes after the window rectangle was recorded: the record keeps the place where the
  // page opened, and the new place shows only in the app's pageX and pageY.
  if (seen->moveTo.x >= 0) SetWindowPos(dialog, nullptr, seen->moveTo.x, seen->moveTo.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EndDialog(dialog, 1);
  return TRUE;
}

Observation ShowObserved(CSetupApp& app, UINT dialogId, POINT moveTo = {-1, -1}) {
  Observation seen;
  seen.moveTo = moveTo;
  g_observation = &seen;
  // EXPECT rather than ASSERT, because a fatal assertion can return only from a function without a
  // value.
  EXPECT_EQ(RunPage(app, dialogId, ObservingPage, 0), 1);
  g_observation = nullptr;
  return seen;
}

}  // namespace

TEST(DialogTemplateTest, DirectionBitIsSetAndClearedInBothTemplateKinds) {
  struct Case {
    bool extended;
    bool rightToLeft;
    DWORD before;
    DWORD after;
  } cases[] = {
      {true, true, 0, WS_EX_LAYOUTRTL},
      {true, false, WS_EX_LAYOUTRTL | WS_EX_TOPMOST, WS_EX_TOPMOST},
      {false, true, WS_EX_TOPMOST, WS_EX_TOPMOST | WS_EX_LAYOUTRTL},
      {false, false, WS_EX_LAYOUTRTL, 0},
  };
  for (const Case& c : cases) {
    // An extended template starts with version 1 and signature 0xFFFF, together 0xFFFF0001, then
    // the help ID, so its extended style is the third DWORD. A plain one starts with the style,
    // and its extended style is the second.
    DWORD words[4] = {c.extended ? 0xFFFF0001u : WS_POPUP, 0x1234, 0, 0};
    const int exIndex = c.extended ? 2 : 1;
    words[exIndex] = c.before;
    ASSERT_TRUE(SetTemplateLayoutDirection(reinterpret_cast<BYTE*>(words), sizeof words, c.rightToLeft));
    EXPECT_EQ(words[exIndex], c.after) << "extended " << c.extended << " rtl " << c.rightToLeft;
    // In a plain template the first DWORD is the ordinary style, which a change of direction must
    // leave alone.
    if (!c.extended) { EXPECT_EQ(words[0], static_cast<DWORD>(WS_POPUP)); }
  }
  BYTE tooShort[6] = {};
  EXPECT_FALSE(SetTemplateLayoutDirection(tooShort, sizeof tooShort, true));
  // These eight bytes hold just the signature and the help ID; the extended style would begin
  // where the buffer ends.
  DWORD extendedWithoutStyle[2] = {0xFFFF0001u, 0};
  EXPECT_FALSE(SetTemplateLayoutDirection(reinterpret_cast<BYTE*>(extendedWithoutStyle), 8, true));
}

TEST_F(DialogFrameworkTest, MissingTemplateIsNotShown) {
  EXPECT_EQ(RunPage(*app_, 4321, ObservingPage, 0), kPageNotShown);
}

TEST_F(DialogFrameworkTest, FirstPageIsCentredAndTheNextOpensWhereTheLastClosed) {
  // The page opens centred, is recorded, and only then moves to (40, 50).
  const Observation first = ShowObserved(*app_, IDD_READY, {40, 50});
  const int width = first.window.right - first.window.left, height = first.window.bottom - first.window.top;
  EXPECT_EQ(first.window.left, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
  EXPECT_EQ(first.window.top, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
  EXPECT_EQ(app_->pageX, 40);
  EXPECT_EQ(app_->pageY, 50);
  const Observation second = ShowObserved(*app_, IDD_DESTINATION);
  EXPECT_EQ(second.window.left, 40);
  EXPECT_EQ(second.window.top, 50);
  EXPECT_EQ(second.caption, L"Quellsafe Setup - v 8.0.1.2");
}

TEST_F(DialogFrameworkTest, HeaderBandIsWhiteAcrossTheFullWidthWithABoldTitleAndTheIconAtTheRight) {
  for (UINT page : {IDD_AGREEMENT, IDD_DESTINATION, IDD_PROGRAM_FOLDER, IDD_UTILITIES, IDD_READY, IDD_COPY_FULL}) {
    SCOPED_TRACE(page);
    const Observation seen = ShowObserved(*app_, page);
    EXPECT_EQ(seen.line.left, 0);
    EXPECT_EQ(seen.line.right, seen.client.right);
    EXPECT_EQ(seen.bandLeft, RGB(255, 255, 255));
    EXPECT_EQ(seen.bandRight, RGB(255, 255, 255));
    EXPECT_EQ(seen.bodyPixel, GetSysColor(COLOR_BTNFACE));
    // The icon is centred in the band, as far from the right edge as from the top.
    const int iconHeight = seen.icon.bottom - seen.icon.top;
    // With the line at 60 and an icon 32 high, top is (60 - 32) / 2 = 14; in a client area 500
    // wide the icon must then end at 486.
    const int top = (seen.line.top - iconHeight) / 2;
    EXPECT_EQ(seen.icon.top, top);
    EXPECT_EQ(seen.icon.right, seen.client.right - top);
    EXPECT_LE(seen.title.bottom, seen.line.top);
    // Without this stop, a page with no font and an app with no font would compare as equal in the
    // next check.
    ASSERT_NE(seen.titleFont, nullptr);
    EXPECT_EQ(seen.titleFont, app_->headerFont);
  }
  LOGFONTW font{};
  ASSERT_TRUE(GetObjectW(app_->headerFont, sizeof font, &font));
  HDC screen = GetDC(nullptr);
  const int pixelsPerInch = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(font.lfWeight, FW_BOLD);
  // Ten points in pixels, rounded down: at 96 pixels per inch 10 * 96 / 72 gives 13, so the height
  // is -13. The minus sign makes it the height of the characters, not of the line's cell.
  EXPECT_EQ(font.lfHeight, -(10 * pixelsPerInch / 72));
  EXPECT_STREQ(font.lfFaceName, L"MS Shell Dlg");
}

// The result is one more than the index of the last blank among the fitting characters. With 12
// fitting, "alpha beta g" has its last blank at index 10, which gives 11; with 10 fitting, only
// the blank at index 5 is left, which gives 6.
TEST(LicenseTextTest, PiecesEndAfterTheLastBlankThatFits) {
  struct Case {
    const wchar_t* text;
    int fitting;
    int expected;
  } cases[] = {
      {L"alpha beta gamma", 12, 11},  // "alpha beta " fits with room to spare
      {L"alpha beta gamma", 11, 11},  // the blank itself is the last that fits
      {L"alpha beta gamma", 10, 6},
      {L"unbroken_word_here", 7, 7},  // no blank: cut where the text stops fitting
      {L" leading", 4, 4},            // a blank at the very start does not count
      {L"abc", 0, 1},                 // always advances
  };
  for (const Case& c : cases) EXPECT_EQ(FirstPieceLength(c.text, c.fitting), c.expected) << c.text;
}

TEST(LicenseTextTest, LongLinesAreWrappedIntoItemsThatFitAndLoseNoText) {
  HWND list = CreateWindowExW(0, L"LISTBOX", L"", WS_POPUP | LBS_NOINTEGRALHEIGHT, 0, 0, 300, 200, nullptr,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  std::wstring line;
  for (int i = 0; i < 40; ++i) line += L"word" + std::to_wstring(i) + L" ";
  line += std::wstring(120, L'x');  // a run without blanks wider than the list
  const int limit = 150;
  AddWrappedLine(list, line.c_str(), limit);
  const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
  EXPECT_GT(count, 3);
  HDC dc = GetDC(list);
  // A DC from GetDC starts with the system font, so the list's font is selected to measure the
  // items as the list draws them.
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  std::wstring joined;
  for (int i = 0; i < count; ++i) {
    // LB_GETTEXT is not told the buffer's size. The whole line has 270 characters of words and 120
    // of x, so even an unwrapped item of 390 fits.
    wchar_t item[2100] = {};
    SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item));
    SIZE size{};
    std::wstring text = item;
    while (!text.empty() && text.back() == L' ') text.pop_back();  // a trailing blank may overhang
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    EXPECT_LE(size.cx, limit) << i << ": " << std::string(text.begin(), text.end());
    // The item is joined untrimmed, so that a blank lost at a break would show in the comparison
    // with the line.
    joined += item;
  }
  ReleaseDC(list, dc);
  EXPECT_EQ(joined, line);
  DestroyWindow(list);
}

namespace {

// Carries data both ways: the test sets succeed before the run, and the worker fills in title and
// hit. It is reached through a global because a worker receives nothing but the dialog's handle.
struct StatusSeen {
  std::wstring title;
  LRESULT hit = 0;
  bool succeed = true;
};
StatusSeen g_status;

void ObservingWorker(HWND dialog) {
  wchar_t title[256] = {};
  GetWindowTextW(dialog, title, 256);
  g_status.title = title;
  RECT rect{};
  GetWindowRect(GetDlgItem(dialog, IDC_STATUS_LINE), &rect);
  // WM_NCHITTEST takes screen coordinates, as GetWindowRect returns them. The point lies on the
  // status text; the answer HTCAPTION makes Windows drag the window from there as if by its title
  // bar.
  g_status.hit = SendMessageW(dialog, WM_NCHITTEST, 0, MAKELPARAM(rect.left + 5, rect.top + 3));
  SendWorkerResult(dialog, g_status.succeed);
}

}  // namespace

TEST_F(DialogFrameworkTest, StatusDialogIsTitledAndMovesByItsBodyAndEndsWithTheWorkersResult) {
  g_status = StatusSeen{};
  EXPECT_EQ(RunStatusDialog(ObservingWorker), kDialogWorkerSucceeded);
  EXPECT_EQ(g_status.title, L"Quellsafe Setup");
  EXPECT_EQ(g_status.hit, HTCAPTION);
  g_status.succeed = false;
  EXPECT_EQ(RunStatusDialog(ObservingWorker), kDialogWorkerFailed);
}

namespace {

std::vector<LRESULT> g_positions;

// Plays the part of a progress bar without a marquee: each tick of the status dialog's timer moves it on.
void TickingWorker(HWND dialog) {
  HWND bar = GetDlgItem(dialog, IDC_FILE_BAR);
  SendMessageW(bar, PBM_SETMARQUEE, FALSE, 0);
  // The marquee style has to go as well, since a bar that has it does not show a position.
  SetWindowLongW(bar, GWL_STYLE, GetWindowLongW(bar, GWL_STYLE) & ~PBS_MARQUEE);
  SendMessageW(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  for (int tick = 0; tick < 102; ++tick) {
    // Sent and not posted: the tick has been handled when the position is read on the next line.
    SendMessageW(dialog, WM_TIMER, 0xAAAA, 0);
    g_positions.push_back(SendMessageW(bar, PBM_GETPOS, 0, 0));
  }
  SendWorkerResult(dialog, true);
}

}  // namespace

// The first tick leaves the bar at 0, so tick n shows n up to 99. The 102 ticks reach just past
// the wrap, to 0 and then 1.
TEST_F(DialogFrameworkTest, StatusBarTimerMovesOnePerTickAndWrapsAfter99) {
  g_positions.clear();
  EXPECT_EQ(RunStatusDialog(TickingWorker), kDialogWorkerSucceeded);
  ASSERT_EQ(g_positions.size(), 102u);
  EXPECT_EQ(g_positions[0], 0);
  EXPECT_EQ(g_positions[1], 1);
  EXPECT_EQ(g_positions[99], 99);
  EXPECT_EQ(g_positions[100], 0);
  EXPECT_EQ(g_positions[101], 1);
}

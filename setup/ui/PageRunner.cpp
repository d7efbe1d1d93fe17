#include "PageRunner.h"

#include <memory>
#include <new>

#include "../foundation/FormatW.h"
#include "../foundation/TextLayer.h"
#include "../localization/Translation.h"
#include "../resources/resource.h"
#include "DialogGeometry.h"
#include "DialogTemplate.h"
#include "WizardRun.h"

namespace {

// The page procedure behind the common one and the run it shows. Kept per thread: the version-conflict dialog runs
// on the copy worker's thread while the copy dialog keeps running on the main thread, and each must reach its own.
thread_local DLGPROC t_pageProc = nullptr;
thread_local WizardRun* t_run = nullptr;

// The header band's white. The stock brush needs no deleting, so a dialog closing on one thread cannot take
// it from a dialog still painting on another.
HBRUSH HeaderBrush() { return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)); }

int ScreenPixelsPerInch() {
  HDC screen = GetDC(nullptr);
  const int pixelsPerInch = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return pixelsPerInch;
}

void PlaceDialog(HWND dialog, const WizardRun& run) {
  RECT rect{};
  GetWindowRect(dialog, &rect);
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  int left = run.pageX, top = run.pageY;
  if (run.pageX < 0) {
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    left = (screenWidth - width) * 50 / 100;
    top = (screenHeight - height) * 50 / 100;
    if (left > screenWidth - width - 10) left = screenWidth - width - 10;
    if (top > screenHeight - height - 10) top = screenHeight - height - 10;
    if (left < 0) left = 0;
    if (top < 0) top = 0;
  }
  SetWindowPos(dialog, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// At a higher resolution the header icon is shown larger, as the text around it is.
void ScaleHeaderIcon(HWND icon) {
  const int pixelsPerInch = ScreenPixelsPerInch();
  if (pixelsPerInch <= 96) return;
  const int size = MulDiv(32, pixelsPerInch, 96);
  const HINSTANCE instance = LanguageModule();
  HANDLE image = LoadImageW(instance, MAKEINTRESOURCEW(IDI_HEADER_ICON), IMAGE_ICON, size, size, LR_SHARED);
  if (image) SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(image), 0);
}

// The icon goes to the right end of the header band, centred in it; the band's line spans the full width.
void LayOutHeader(HWND dialog, const WizardRun& run) {
  HWND icon = GetDlgItem(dialog, IDC_HEADER_ICON);
  if (!icon) return;
  ScaleHeaderIcon(icon);
  RECT client{};
  GetClientRect(dialog, &client);
  const RECT iconRect = ControlRect(dialog, icon);
  const int iconWidth = iconRect.right - iconRect.left, iconHeight = iconRect.bottom - iconRect.top;
  int left = client.right - iconWidth + run.headerIconOffsetX;
  HWND line = GetDlgItem(dialog, IDC_HEADER_LINE);
  if (line) {
    const RECT lineRect = ControlRect(dialog, line);
    const int lineHeight = lineRect.bottom - lineRect.top;
    if (iconHeight <= lineRect.top) {
      const int top = (lineRect.top - iconHeight) / 2;
      left -= top;
      SetWindowPos(icon, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      SetWindowPos(line, nullptr, 0, lineRect.top, client.right, lineHeight, SWP_NOZORDER);
      return;
    }
    SetWindowPos(line, nullptr, 0, iconHeight + run.headerIconOffsetY, client.right, lineHeight, SWP_NOZORDER);
  }
  SetWindowPos(icon, nullptr, left, run.headerIconOffsetY, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void CreateHeaderFont(WizardRun& run) {
  if (run.headerFont) return;
  LOGFONTW font{};
  font.lfHeight = -(10 * ScreenPixelsPerInch() / 72);
  font.lfWeight = FW_BOLD;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  lstrcpyW(font.lfFaceName, L"MS Shell Dlg");
  run.headerFont = CreateFontIndirectW(&font);
}

// The title: 1019, or the main text on pages without one.
HWND TitleControl(HWND dialog) {
  HWND title = GetDlgItem(dialog, IDC_HEADER_TITLE);
  return title ? title : GetDlgItem(dialog, IDC_MAIN_TEXT);
}

// The bottom of the header band in client coordinates, or -1 when the dialog has none.
int HeaderBandBottom(HWND dialog) {
  HWND line = GetDlgItem(dialog, IDC_HEADER_LINE);
  return line ? ControlRect(dialog, line).top : -1;
}

bool LiesInHeaderBand(HWND dialog, HWND control) {
  const int bandBottom = HeaderBandBottom(dialog);
  return bandBottom >= 0 && control && ControlRect(dialog, control).bottom <= bandBottom;
}

void InitCommonParts(HWND dialog, WizardRun& run) {
  TranslateDialog(dialog);
  const HINSTANCE instance = LanguageModule();
  HICON small = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_APPLICATION_ICON), IMAGE_ICON,
                                              GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  if (small) SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  PlaceDialog(dialog, run);
  LayOutHeader(dialog, run);
  CreateHeaderFont(run);
  // A static draws with its own font, so the title is given the header font as well as having it selected.
  HWND titleControl = TitleControl(dialog);
  if (run.headerFont && LiesInHeaderBand(dialog, titleControl))
    SendMessageW(titleControl, WM_SETFONT, reinterpret_cast<WPARAM>(run.headerFont), FALSE);
  wchar_t title[kIdentityChars + kPathChars];
  FormatToBufferF(title, ARRAYSIZE(title), L"%s%s", run.setupTitle, run.titleSuffix);
  Sys::SetWindowTextW(dialog, title);
}

bool PaintBackground(HWND dialog, HDC dc) {
  const int bandBottom = HeaderBandBottom(dialog);
  if (bandBottom < 0) return false;
  RECT client{};
  GetClientRect(dialog, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  RECT band = client;
  band.bottom = bandBottom;
  FillRect(dc, &band, HeaderBrush());
  SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 1);
  return true;
}

// Statics in the header band are drawn on white; the title among them in the header font.
HBRUSH ColorHeaderStatic(HWND dialog, HDC dc, HWND control) {
  if (!LiesInHeaderBand(dialog, control)) return nullptr;
  if (control == TitleControl(dialog) && t_run->headerFont) SelectObject(dc, t_run->headerFont);
  SetBkMode(dc, TRANSPARENT);
  return HeaderBrush();
}

void RememberPosition(HWND dialog, WizardRun& run) {
  RECT rect{};
  if (!GetWindowRect(dialog, &rect)) return;
  run.pageX = rect.left;
  run.pageY = rect.top;
}

INT_PTR CALLBACK CommonDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitCommonParts(dialog, *t_run);
      break;
    case WM_DESTROY:
      RememberPosition(dialog, *t_run);
      break;
    case WM_ERASEBKGND:
      if (PaintBackground(dialog, reinterpret_cast<HDC>(wParam))) return TRUE;
      break;
    case WM_CTLCOLORSTATIC:
      if (HBRUSH brush = ColorHeaderStatic(dialog, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)))
        return reinterpret_cast<INT_PTR>(brush);
      break;
    default:
      break;
  }
  return t_pageProc ? t_pageProc(dialog, message, wParam, lParam) : FALSE;
}

INT_PTR ShowFromTemplate(HINSTANCE instance, UINT dialogId, LPARAM parameter) {
  HRSRC resource = FindResourceW(instance, MAKEINTRESOURCEW(dialogId), MAKEINTRESOURCEW(5));  // RT_DIALOG
  HGLOBAL loaded = resource ? LoadResource(instance, resource) : nullptr;
  const void* locked = loaded ? LockResource(loaded) : nullptr;
  const DWORD size = resource ? SizeofResource(instance, resource) : 0;
  if (!locked || size == 0) return kPageNotShown;
  // Resource memory is read-only: the direction is set on a copy.
  std::unique_ptr<BYTE[]> copy(new (std::nothrow) BYTE[size]);
  if (!copy) return kPageNotShown;
  CopyMemory(copy.get(), locked, size);
  if (TranslationActive()) SetTemplateLayoutDirection(copy.get(), size, TranslationReadsRightToLeft());
  return DialogBoxIndirectParamW(instance, reinterpret_cast<LPCDLGTEMPLATEW>(copy.get()), Shared().wizardOwner,
                                 CommonDialogProc, parameter);
}

}  // namespace

HINSTANCE LanguageModule() {
  const HINSTANCE language = Shared().languageInstance;
  return language ? language : GetModuleHandleW(nullptr);
}

WizardRun& PageRun() { return *t_run; }

INT_PTR RunPage(WizardRun& run, UINT dialogId, DLGPROC pageProc, LPARAM parameter) {
  const HINSTANCE instance = LanguageModule();
  if (!Sys::FindResourceW(instance, MAKEINTRESOURCEW(dialogId), MAKEINTRESOURCEW(5))) return kPageNotShown;
  const DLGPROC previous = t_pageProc;
  WizardRun* const previousRun = t_run;
  t_pageProc = pageProc;
  t_run = &run;
  INT_PTR result;
  if (Sys::IsNarrowPlatform()) {
    result = DialogBoxParamA(instance, MAKEINTRESOURCEA(dialogId), Shared().wizardOwner, CommonDialogProc, parameter);
  } else {
    result = ShowFromTemplate(instance, dialogId, parameter);
  }
  t_pageProc = previous;
  t_run = previousRun;
  return result;
}

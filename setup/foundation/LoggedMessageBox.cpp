#include "LoggedMessageBox.h"

#include "DiagnosticLog.h"
#include "TextLayer.h"

namespace {

const wchar_t* AnswerName(int answer) {
  switch (answer) {
    case IDOK: return L"OK";
    case IDCANCEL: return L"Cancel";
    case IDABORT: return L"Abort";
    case IDRETRY: return L"Retry";
    case IDIGNORE: return L"Ignore";
    case IDYES: return L"Yes";
    case IDNO: return L"No";
    case 0: return L"(not shown)";
    default: return L"other";
  }
}

}  // namespace

int LoggedMessageBox(HWND owner, const wchar_t* text, const wchar_t* title, UINT flags) {
  if (!Sys::IsNarrowPlatform() && owner && !IsWindow(owner)) owner = GetDesktopWindow();
  Diag::Line(L"Message \"%s\": %s", title ? title : L"", text ? text : L"");
  const int answer = Sys::MessageBoxW(owner, text, title, flags);
  Diag::Line(L"Message answered: %s", AnswerName(answer));
  return answer;
}

int LogUnshownMessageBox(const wchar_t* text, const wchar_t* title, UINT flags) {
  Diag::Line(L"Message \"%s\" (not shown: nobody answers in this run): %s", title ? title : L"", text ? text : L"");
  int answer = IDOK;
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_RETRYCANCEL:
    case MB_CANCELTRYCONTINUE:
      answer = IDCANCEL;
      break;
    case MB_YESNO:
    case MB_YESNOCANCEL:
      answer = IDNO;
      break;
    case MB_ABORTRETRYIGNORE:
      answer = IDABORT;
      break;
    default:
      break;
  }
  Diag::Line(L"Message answered: %s (without asking)", AnswerName(answer));
  return answer;
}

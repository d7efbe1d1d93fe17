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

// Whether this process shows its messages to no one (set once at start-up, and by tests).
bool& Unattended() {
  static bool unattended = false;
  return unattended;
}

}  // namespace

void SetMessagesUnattended(bool unattended) { Unattended() = unattended; }
bool MessagesUnattended() { return Unattended(); }

int UnattendedAnswer(UINT flags) {
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
    case MB_CANCELTRYCONTINUE: return IDCANCEL;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDOK;
  }
}

int LoggedMessageBox(HWND owner, const wchar_t* text, const wchar_t* title, UINT flags) {
  if (!Sys::IsNarrowPlatform() && owner && !IsWindow(owner)) owner = GetDesktopWindow();
  if (Unattended()) return LogUnaskedMessage(text, title, flags);
  Diag::Line(L"Message \"%s\": %s", title ? title : L"", text ? text : L"");
  const int answer = Sys::MessageBoxW(owner, text, title, flags);
  Diag::Line(L"Message answered: %s", AnswerName(answer));
  return answer;
}

int LogUnaskedMessage(const wchar_t* text, const wchar_t* title, UINT flags) {
  Diag::Line(L"Message \"%s\": %s", title ? title : L"", text ? text : L"");
  const int answer = UnattendedAnswer(flags);
  Diag::Line(L"Message answered: %s (not shown: nobody is asked in this run)", AnswerName(answer));
  return answer;
}

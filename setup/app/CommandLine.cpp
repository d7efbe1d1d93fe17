#include "CommandLine.h"

#include "../components/UtilityCatalogue.h"
#include "../foundation/FormatW.h"
#include "../foundation/LoggedMessageBox.h"
#include "../ui/MessageBox.h"
#include "SetupApp.h"
#include "UsageText.h"
#include "UsageViewer.h"

namespace {

void ShowErrorBox(const wchar_t* title, const wchar_t* text) {
  SetupMessageBox(g_setup.wizardOwner, text, title, kErrorBoxFlags);
}

const wchar_t* SkipBlanks(const wchar_t* p) {
  while (*p == L' ') ++p;
  return p;
}

// Chooses the window for a missing value only; a value that is too long goes to the error box in
// either case.
enum class InvalidValueShownIn { kViewer, kMessageBox };

// Reads a text value: quoted up to the next quote, else up to the next blank. Returns the position after the
// value, or nullptr after showing the rejection.
const wchar_t* ReadValue(const wchar_t* p, wchar_t (&value)[kPathChars], InvalidValueShownIn invalidShownIn) {
  p = SkipBlanks(p);
  // A dash here is taken as the next switch, so a value that starts with one must be quoted. An
  // empty pair of quotes passes and gives an empty value.
  if (*p == L'\0' || *p == L'-') {
    if (invalidShownIn == InvalidValueShownIn::kViewer) ActiveUsagePresenter().showInViewer(L"Invalid value", UsageText());
    else ActiveUsagePresenter().showErrorBox(L"Invalid value", UsageText());
    g_setup.usageShown = true;
    return nullptr;
  }
  const wchar_t* start;
  const wchar_t* end;
  const wchar_t* next;
  if (*p == L'"') {
    start = p + 1;
    end = start;
    while (*end && *end != L'"') ++end;
    // Steps over the closing quote. Without one the value runs to the end of the line, and next
    // stays on the terminator.
    next = *end ? end + 1 : end;
  } else {
    start = p;
    end = start;
    while (*end && *end != L' ') ++end;
    next = end;
  }
  const int length = static_cast<int>(end - start);
  if (length + 1 > kPathChars) {
    ActiveUsagePresenter().showErrorBox(L"Too large value", UsageText());
    g_setup.usageShown = true;
    return nullptr;
  }
  CopyMemory(value, start, length * sizeof(wchar_t));
  value[length] = L'\0';
  return next;
}

// Unlike the rejections in ReadValue, this one also shows the usage text of the extra switches.
void RejectToken(const CSetupApp& app) {
  WString title, text;
  FormatW(title, L"%s Usage", app.productName);
  text.Assign(UsageText());
  text.Append(app.extraUsageText.c_str());
  ActiveUsagePresenter().showInViewer(title.c_str(), text.c_str());
  g_setup.usageShown = true;
}

// Handles one built-in switch at p (just after "-"). Returns the rest, or nullptr when rejected.
const wchar_t* ParseBuiltInSwitch(CSetupApp& app, const wchar_t* p) {
  const wchar_t letter = *p++;
  wchar_t value[kPathChars];
  switch (letter) {
    case L'S':
    case L'B':
    case L'Q':
      app.silent = true;
      g_setup.quietOperations = true;
      if (letter == L'B') app.zeroSuccess = true;
      // Nobody waits at a message: each is answered as the run would go on without a person, and logged.
      if (letter == L'Q') SetMessagesUnattended(true);
      return p;
    case L'A':
      app.skipAdminCheck = true;
      return p;
    case L'C':
      // The checks of a silent run: the same defaults, nothing asked.
      app.checkOnly = true;
      app.silent = true;
      g_setup.quietOperations = true;
      return p;
    case L'Z':
      app.zeroSuccess = true;
      return p;
    case L'F':
      app.forceReboot = true;
      return p;
    case L'D':
      app.compactCopyDialog = true;
      return p;
    case L'P': {
      p = ReadValue(p, value, InvalidValueShownIn::kViewer);
      if (!p) return nullptr;
      const int length = lstrlenW(value);
      const bool needsSlash = length == 0 || value[length - 1] != L'\\';
      // The folder keeps its trailing backslash, so it must fit with one more character.
      if (needsSlash && length + 2 > kPathChars) {
        ActiveUsagePresenter().showErrorBox(L"Too large value", UsageText());
        g_setup.usageShown = true;
        return nullptr;
      }
      lstrcpyW(app.destinationFolder, value);
      if (needsSlash) lstrcatW(app.destinationFolder, L"\\");
      return p;
    }
    case L'G':
      p = ReadValue(p, value, InvalidValueShownIn::kViewer);
      if (p) lstrcpyW(app.programGroupName, value);
      return p;
    case L'R':
      p = ReadValue(p, value, InvalidValueShownIn::kViewer);
      if (!p) return nullptr;
      app.serverMode = true;
      lstrcpyW(app.serverComputer, value);
      return p;
    case L'L': {
      p = ReadValue(p, value, InvalidValueShownIn::kViewer);
      if (!p) return nullptr;
      // Kept as a full path: the uninstaller of a rollback, started in another folder, goes on writing there.
      const DWORD length = GetFullPathNameW(value, kPathChars, app.diagnosticLogPath, nullptr);
      if (length == 0 || length >= kPathChars) lstrcpyW(app.diagnosticLogPath, value);
      return p;
    }
    case L'N':
      p = ReadValue(p, value, InvalidValueShownIn::kViewer);
      if (p) lstrcpyW(app.textOption, value);
      return p;
    case L'I': {
      p = ReadValue(p, value, InvalidValueShownIn::kMessageBox);
      if (!p) return nullptr;
      // Every character counts as a digit: its code minus the code of '0'.
      DWORD number = 0;
      for (const wchar_t* c = value; *c; ++c) number = number * 10 + static_cast<DWORD>(*c - L'0');
      app.numericOption = number;
      return p;
    }
    default:
      RejectToken(app);
      return nullptr;
  }
}

}  // namespace

UsagePresenter& ActiveUsagePresenter() {
  // One object for the whole run, handed out by reference, so a replaced function pointer holds
  // for later rejections too.
  static UsagePresenter presenter{ShowUsageInViewer, ShowErrorBox};
  return presenter;
}

bool CommandLineAsksCheckOnly(const wchar_t* commandLine) {
  const wchar_t* p = commandLine ? commandLine : L"";
  for (;;) {
    p = SkipBlanks(p);
    if (*p == L'\0') return false;
    if (*p == L'"') {
      ++p;
      while (*p && *p != L'"') ++p;
      if (*p) ++p;
      continue;
    }
    const wchar_t* end = p;
    while (*end && *end != L' ' && *end != L'"') ++end;
    if (end - p == 2 && p[0] == L'-' && p[1] == L'C') return true;
    p = end;
  }
}

const wchar_t* ParseExcludeSwitch(const wchar_t* token) {
  // The tests stop at the first mismatch, so a shorter token is not read past its terminator. The
  // value may follow without a blank.
  if (token[0] != L'-' || token[1] != L'N' || token[2] != L'O') return nullptr;
  wchar_t name[kPathChars];
  const wchar_t* next = ReadValue(token + 3, name, InvalidValueShownIn::kViewer);
  if (!next) return nullptr;
  // When the name is refused, nothing here sets usageShown; while it stays clear, ParseCommandLine
  // goes on to try the token as the built-in -N.
  return ExcludeUtility(name) ? next : nullptr;
}

void InstallExtraSwitches(CSetupApp& app) {
  app.extraSwitchParser = ParseExcludeSwitch;
  BuildExtraUsageText(app.extraUsageText);
}

bool ParseCommandLine(CSetupApp& app, const wchar_t* commandLine) {
  g_setup.usageShown = false;
  const wchar_t* p = commandLine ? commandLine : L"";
  for (;;) {
    p = SkipBlanks(p);
    if (*p == L'\0') break;
    if (app.extraSwitchParser) {
      // Asked before the built-in switches because "-NO" would also match -N.
      if (const wchar_t* next = app.extraSwitchParser(p)) {
        p = next;
        continue;
      }
      if (g_setup.usageShown) break;  // the switch was ours and its value was rejected
    }
    // Only capitals are switches; lower-case letters and stray words fall through to RejectToken.
    if (p[0] == L'-' && p[1] >= L'A' && p[1] <= L'Z') {
      p = ParseBuiltInSwitch(app, p + 1);
      if (!p) break;
      continue;
    }
    RejectToken(app);
    break;
  }
  return !g_setup.usageShown;
}

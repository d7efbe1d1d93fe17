#include "EngineMessages.h"

#include "EngineContext.h"

bool RuleShows(MessageRule rule, bool silent, bool quietOperations) {
  switch (rule) {
    case MessageRule::NotWhenSilent: return !silent;
    case MessageRule::NotWhenQuiet: return !quietOperations;
    case MessageRule::Always: break;
  }
  return true;
}

bool MessageShown(MessageRule rule) {
  const RunInputs* inputs = EngineRun();
  const RunShared* shared = Engine().shared;
  return RuleShows(rule, inputs && inputs->silent, shared && shared->quietOperations);
}

int ShowMessage(HWND owner, const wchar_t* text, const wchar_t* title, UINT flags) {
  return Engine().messages->Show(owner, text, title, flags);
}

const wchar_t* MessageText(UINT id, int slot) { return Engine().messages->Text(id, slot); }

const wchar_t* BuiltInMessageText(UINT id, int slot) { return Engine().messages->BuiltInText(id, slot); }

const wchar_t* FormatMessageText(UINT id, ...) {
  va_list args;
  va_start(args, id);
  const wchar_t* text = Engine().messages->FormatText(id, args);
  va_end(args);
  return text;
}

#pragma once
// What the engine says to a person: messages, questions and the texts they are made of. The setup answers
// through its dialogs and translated string table, the uninstaller through its own.
#include <windows.h>

#include <cstdarg>

// Flag sets of the messages and questions.
constexpr UINT kErrorBoxFlags = MB_OK | MB_ICONHAND | MB_TOPMOST;             // 0x40010
constexpr UINT kQuestionBoxFlags = MB_YESNO | MB_ICONQUESTION | MB_TOPMOST;   // 0x40024
constexpr UINT kAbortQuestionFlags = kQuestionBoxFlags | MB_DEFBUTTON2;       // 0x40124
constexpr UINT kFinishQuestionFlags = MB_YESNO | MB_ICONEXCLAMATION;          // 0x34
constexpr UINT kPlainErrorFlags = MB_OK | MB_ICONHAND;                        // 0x10
constexpr UINT kOkCancelQuestionFlags = MB_OKCANCEL | MB_ICONQUESTION | MB_TOPMOST;  // 0x40021

class EngineMessages {
 public:
  virtual ~EngineMessages() = default;
  // Shows a message or asks a question; returns the pressed button's id.
  virtual int Show(HWND owner, const wchar_t* text, const wchar_t* title, UINT flags) = 0;
  // Text `id` of the string table into slot 0 or 1 (each holds one text until loaded again); "<NULL>" on failure.
  virtual const wchar_t* Text(UINT id, int slot) = 0;
  // Text `id` formatted with printf-style arguments into a buffer the next call reuses; "<NULL>" on failure.
  virtual const wchar_t* FormatText(UINT id, va_list args) = 0;
  // Text `id` as the program's own resources hold it, never translated, into slot 0 or 1: for names the system
  // keeps (registry keys, extensions, verbs), which a translation must not choose. "<NULL>" on failure.
  virtual const wchar_t* BuiltInText(UINT id, int slot) = 0;
};

// When a message or question is shown. A run that asks nothing shows no window where the rule says so.
enum class MessageRule {
  Always,         // every run shows it
  NotWhenSilent,  // an unattended run (-S) shows it not
  NotWhenQuiet,   // a run whose file and registry steps ask nothing shows it not
};

// Whether a message under `rule` is shown in a run with these flags: the one place of that decision.
bool RuleShows(MessageRule rule, bool silent, bool quietOperations);
// Whether a message under `rule` is shown in the bound run (a run without settings yet is not silent).
bool MessageShown(MessageRule rule);

// The bound messages of the process. A call site whose message has a rule asks MessageShown first and, where the
// message is not shown, goes on with the answer such a run takes.
int ShowMessage(HWND owner, const wchar_t* text, const wchar_t* title, UINT flags);
const wchar_t* MessageText(UINT id, int slot);
const wchar_t* FormatMessageText(UINT id, ...);
const wchar_t* BuiltInMessageText(UINT id, int slot);

#pragma once
// One step of a scripted session: which window it waits for and what it does there, in the order given.
//
// Text form (qsrobot --step, Step::Describe, ParseStep):
//   step    := target ":" action { ";" action }
//   target  := "dialog" MARKER                  a dialog (not a message box) with a visible control MARKER
//            | "again dialog" MARKER            the same, also a dialog an earlier step pressed or keyed on
//                                               that is still there (after a message box about it, say)
//            | "msgbox" TITLE [ "/" TEXT ]       a message box whose title contains TITLE (and text TEXT)
//   action  := "set" ID "=" TEXT                 edit text, as if typed
//            | "click" ID                        check box, radio button or button (BM_CLICK)
//            | "select" ID "=" TEXT              list or combo box item with exactly this text
//            | "select" ID "#" INDEX             list, combo box or list view item by index from 0
//            | "press" ID                        button (refused when disabled or hidden)
//            | "key" KEY                         RETURN, ESCAPE, TAB, SPACE, UP, F1 .., a letter; "ALT+N"
//            | "wait" MILLISECONDS
// Message box steps only press and wait. In TITLE and TEXT, "::" stands for ":" and "//" for "/"; in action
// texts ";;" stands for ";". Spaces around the parts are ignored.
#include <windows.h>

#include <string>
#include <vector>

struct StepAction {
  enum class Kind { SetText, Click, SelectText, SelectIndex, Press, Key, Wait, ToggleItem };
  Kind kind = Kind::Press;
  int control = 0;    // the control's id (Key: the virtual key)
  std::wstring text;  // SetText, SelectText
  int number = 0;     // SelectIndex, ToggleItem: the index; Key: 1 with Alt; Wait: milliseconds
  std::wstring Describe() const;
};

struct Step {
  enum class Target { Dialog, MessageBox };
  Target target = Target::Dialog;
  int marker = 0;          // Dialog
  bool again = false;      // Dialog: may take a dialog a step has pressed or keyed on before
  std::wstring titlePart;  // MessageBox: the title contains it
  std::wstring textPart;   // MessageBox: the message contains it (empty: any)
  std::vector<StepAction> actions;

  static Step Dialog(int markerId);
  static Step Again(int markerId);
  static Step MessageBox(const std::wstring& titleContains, const std::wstring& textContains = L"");
  Step& SetText(int controlId, const std::wstring& text);
  Step& Click(int controlId);
  Step& Select(int controlId, const std::wstring& itemText);
  Step& SelectIndex(int controlId, int index);
  Step& Press(int buttonId);
  Step& Key(UINT virtualKey, bool withAlt = false);
  Step& Wait(int milliseconds);
  // The text form above, which ParseStep reads back.
  std::wstring Describe() const;
};

// Reads the text form. On bad input returns false with a message naming the part that is wrong.
bool ParseStep(const std::wstring& text, Step& step, std::wstring& error);
// "RETURN", "ESCAPE", "F5", "N", "ALT+N" (any case) to a virtual key and Alt; false when unknown.
bool ParseKey(const std::wstring& name, UINT& virtualKey, bool& withAlt);
std::wstring KeyName(UINT virtualKey, bool withAlt);

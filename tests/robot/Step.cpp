/*
 * Turns the text of a robot step into a Step with a list of StepActions, and writes such a step
 * back as text. ParseStep cuts off the target at the first single colon, splits the rest at single
 * semicolons and hands each piece to ParseAction, which leaves key names to ParseKey. Step's
 * factory and chaining methods build the same structure directly from code, and Describe puts it
 * in the notation that ParseStep reads. A doubled separator stands for the character itself, so
 * finding, undoubling and doubling have to agree on that rule.
 */
#include "Step.h"

#include <cwctype>

namespace {

// Names are in capitals because ParseKey compares them after converting its input. KeyName takes
// the first entry with a given key, so the name to be printed must stand before its alias, as
// RETURN does before ENTER.
const struct {
  const wchar_t* name;
  UINT key;
} kKeyNames[] = {{L"RETURN", VK_RETURN}, {L"ENTER", VK_RETURN}, {L"ESCAPE", VK_ESCAPE}, {L"ESC", VK_ESCAPE},
                 {L"TAB", VK_TAB},       {L"SPACE", VK_SPACE},  {L"BACK", VK_BACK},     {L"DELETE", VK_DELETE},
                 {L"HOME", VK_HOME},     {L"END", VK_END},      {L"UP", VK_UP},         {L"DOWN", VK_DOWN},
                 {L"LEFT", VK_LEFT},     {L"RIGHT", VK_RIGHT},  {L"PAGEUP", VK_PRIOR},  {L"PAGEDOWN", VK_NEXT}};

std::wstring Trimmed(const std::wstring& text) {
  const size_t first = text.find_first_not_of(L" \t");
  // A blank text has to leave here, since substr would throw on npos as its start.
  if (first == std::wstring::npos) return L"";
  return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

std::wstring Upper(std::wstring text) {
  for (wchar_t& ch : text) ch = static_cast<wchar_t>(std::towupper(ch));
  return text;
}

// Where the first separator stands that is not doubled (npos when none).
size_t FindSingle(const std::wstring& text, wchar_t separator) {
  // A doubled separator is skipped as a pair: in "a::b:c" the answer is 4, and in ":::" it is 2,
  // because the first two belong together.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != separator) continue;
    if (i + 1 < text.size() && text[i + 1] == separator)
      ++i;
    else
      return i;
  }
  return std::wstring::npos;
}

// Pairs are reduced from the left, so ";;;;" becomes ";;"; a lone special character stays as it
// is.
std::wstring Undoubled(const std::wstring& text, wchar_t special) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == special && i + 1 < text.size() && text[i + 1] == special) ++i;
  }
  return out;
}

// Splits at each single separator; a doubled one stands for the character itself.
std::vector<std::wstring> SplitUndoubling(const std::wstring& text, wchar_t separator) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  for (;;) {
    // The position found counts from start, not from the beginning of the text. For "x;;y; z" it
    // is 4, which gives the part "x;y" and moves start to 5; the remainder " z" is added after the
    // loop. There is thus at least one part, even for an empty text.
    const size_t at = FindSingle(text.substr(start), separator);
    if (at == std::wstring::npos) break;
    parts.push_back(Undoubled(text.substr(start, at), separator));
    start += at + 1;
  }
  parts.push_back(Undoubled(text.substr(start), separator));
  return parts;
}

std::wstring Doubled(const std::wstring& text, wchar_t special) {
  std::wstring out;
  for (wchar_t ch : text) {
    out += ch;
    if (ch == special) out += ch;
  }
  return out;
}

// A whole decimal number, optionally negative.
bool ParseNumber(const std::wstring& text, int& value) {
  const std::wstring digits = Trimmed(text);
  // The limit of ten characters includes a minus sign and keeps the sum below far from overflowing
  // a long long. Ten digits can still exceed an int, so 2147483648 is refused by the range check
  // further down.
  if (digits.empty() || digits.size() > 10) return false;
  size_t at = digits[0] == L'-' ? 1 : 0;
  if (at == digits.size()) return false;
  long long number = 0;
  for (; at < digits.size(); ++at) {
    if (digits[at] < L'0' || digits[at] > L'9') return false;
    number = number * 10 + (digits[at] - L'0');
  }
  if (digits[0] == L'-') number = -number;
  if (number < -2147483647LL || number > 2147483647LL) return false;
  // The caller's value is written only on success.
  value = static_cast<int>(number);
  return true;
}

// On failure the error quotes the action, and the action may already be partly filled, so callers
// must discard it.
bool ParseAction(const std::wstring& text, Step::Target target, StepAction& action, std::wstring& error) {
  const std::wstring trimmed = Trimmed(text);
  const size_t space = trimmed.find_first_of(L" \t");
  const std::wstring verb = trimmed.substr(0, space);
  const std::wstring rest = space == std::wstring::npos ? L"" : Trimmed(trimmed.substr(space));
  // This check comes before the parsing, so any other verb gets this message for a message box,
  // even one that is unknown.
  if (target == Step::Target::MessageBox && verb != L"press" && verb != L"wait") {
    error = L"a message box step only presses and waits: \"" + trimmed + L"\"";
    return false;
  }
  if (verb == L"press" || verb == L"click" || verb == L"wait") {
    int number = 0;
    if (!ParseNumber(rest, number) || (verb == L"wait" && number < 0)) {
      error = L"\"" + verb + L"\" wants a number: \"" + trimmed + L"\"";
      return false;
    }
    // Press and click keep their number in the control field, wait keeps it in the number field;
    // Describe reads them back from there.
    action.kind = verb == L"press"   ? StepAction::Kind::Press
                  : verb == L"click" ? StepAction::Kind::Click
                                     : StepAction::Kind::Wait;
    (verb == L"wait" ? action.number : action.control) = number;
    return true;
  }
  if (verb == L"set" || verb == L"select") {
    const size_t equals = rest.find(L'=');
    const size_t hash = rest.find(L'#');
    // The separator that comes first decides. "1011#2" has no equals sign, so its position is
    // npos, larger than any other, and the index form applies. In "1011=C#" the hash stands at 6,
    // after the equals sign at 4, and belongs to the item text.
    const bool byIndex = verb == L"select" && hash != std::wstring::npos && hash < equals;
    const size_t at = byIndex ? hash : equals;
    if (at == std::wstring::npos || !ParseNumber(rest.substr(0, at), action.control)) {
      error = verb == L"set" ? L"\"set\" wants ID=TEXT: \"" + trimmed + L"\""
                             : L"\"select\" wants ID=TEXT or ID#INDEX: \"" + trimmed + L"\"";
      return false;
    }
    if (byIndex) {
      if (!ParseNumber(rest.substr(at + 1), action.number) || action.number < 0) {
        error = L"\"select\" wants an index from 0: \"" + trimmed + L"\"";
        return false;
      }
      action.kind = StepAction::Kind::SelectIndex;
      return true;
    }
    action.kind = verb == L"set" ? StepAction::Kind::SetText : StepAction::Kind::SelectText;
    // Blanks at the end are already gone, but one right after the equals sign is kept: "set 201= x
    // " gives " x". The text may also be empty.
    action.text = rest.substr(at + 1);
    return true;
  }
  if (verb == L"toggle") {
    // "toggle ID#INDEX": the check box of a list view's item, as a click on it would change it.
    const size_t hash = rest.find(L'#');
    if (hash == std::wstring::npos || !ParseNumber(rest.substr(0, hash), action.control) ||
        !ParseNumber(rest.substr(hash + 1), action.number) || action.number < 0) {
      error = L"\"toggle\" wants ID#INDEX: \"" + trimmed + L"\"";
      return false;
    }
    action.kind = StepAction::Kind::ToggleItem;
    return true;
  }
  if (verb == L"key") {
    UINT key = 0;
    bool alt = false;
    if (!ParseKey(rest, key, alt)) {
      error = L"unknown key: \"" + trimmed + L"\"";
      return false;
    }
    action.kind = StepAction::Kind::Key;
    // A key action has no control of its own, so the control field carries the virtual key and the
    // number field the ALT flag. Step::Key packs them the same way and Describe unpacks them.
    action.control = static_cast<int>(key);
    action.number = alt ? 1 : 0;
    return true;
  }
  error = L"unknown action: \"" + trimmed + L"\"";
  return false;
}

}  // namespace

bool ParseKey(const std::wstring& name, UINT& virtualKey, bool& withAlt) {
  std::wstring key = Upper(Trimmed(name));
  // "ALT+" with nothing behind it is not treated as a prefix, so the text stays whole and is
  // refused as unknown.
  withAlt = key.rfind(L"ALT+", 0) == 0 && key.size() > 4;
  if (withAlt) key = key.substr(4);
  for (const auto& known : kKeyNames)
    if (key == known.name) {
      virtualKey = known.key;
      return true;
    }
  if (key.size() == 1 && ((key[0] >= L'A' && key[0] <= L'Z') || (key[0] >= L'0' && key[0] <= L'9'))) {
    // The virtual key codes of letters and digits equal the character codes of A to Z and 0 to 9,
    // so the capital letter can be used directly.
    virtualKey = key[0];
    return true;
  }
  int number = 0;
  // A single "F" was taken as a letter above. F12 gives VK_F1 + 12 - 1; F0 and F13 are refused.
  if (key.size() >= 2 && key[0] == L'F' && ParseNumber(key.substr(1), number) && number >= 1 && number <= 12) {
    virtualKey = VK_F1 + number - 1;
    return true;
  }
  return false;
}

std::wstring KeyName(UINT virtualKey, bool withAlt) {
  std::wstring name;
  for (const auto& known : kKeyNames)
    if (known.key == virtualKey) {
      name = known.name;
      break;
    }
  if (name.empty() && virtualKey >= VK_F1 && virtualKey <= VK_F12)
    name = L"F" + std::to_wstring(virtualKey - VK_F1 + 1);
  // What remains is taken to be a letter or digit, whose key code is its character.
  if (name.empty()) name = std::wstring(1, static_cast<wchar_t>(virtualKey));
  return withAlt ? L"ALT+" + name : name;
}

// Semicolons in texts are doubled because they separate actions: the text "a;b" for control 201
// becomes "set 201=a;;b". Colons need no doubling here, since parsing looks for a single colon
// only to end the target.
std::wstring StepAction::Describe() const {
  const std::wstring id = std::to_wstring(control);
  switch (kind) {
    case Kind::SetText:
      return L"set " + id + L"=" + Doubled(text, L';');
    case Kind::Click:
      return L"click " + id;
    case Kind::SelectText:
      return L"select " + id + L"=" + Doubled(text, L';');
    case Kind::SelectIndex:
      return L"select " + id + L"#" + std::to_wstring(number);
    case Kind::Press:
      return L"press " + id;
    case Kind::Key:
      return L"key " + KeyName(static_cast<UINT>(control), number != 0);
    case Kind::Wait:
      return L"wait " + std::to_wstring(number);
    case Kind::ToggleItem:
      return L"toggle " + id + L"#" + std::to_wstring(number);
  }
  return L"";
}

Step Step::Dialog(int markerId) {
  Step step;
  step.target = Target::Dialog;
  step.marker = markerId;
  return step;
}

Step Step::Again(int markerId) {
  Step step = Dialog(markerId);
  step.again = true;
  return step;
}

// An empty text part makes Describe leave out the slash and what follows it.
Step Step::MessageBox(const std::wstring& titleContains, const std::wstring& textContains) {
  Step step;
  step.target = Target::MessageBox;
  step.titlePart = titleContains;
  step.textPart = textContains;
  return step;
}

// Each of these methods appends one action and returns the step itself, so calls can be chained
// and the actions keep the call order. The values are given by position: kind, control, text,
// number; a change to the order of StepAction's fields must be followed here.
Step& Step::SetText(int controlId, const std::wstring& text) {
  actions.push_back({StepAction::Kind::SetText, controlId, text, 0});
  return *this;
}
Step& Step::Click(int controlId) {
  actions.push_back({StepAction::Kind::Click, controlId, L"", 0});
  return *this;
}
Step& Step::Select(int controlId, const std::wstring& itemText) {
  actions.push_back({StepAction::Kind::SelectText, controlId, itemText, 0});
  return *this;
}
Step& Step::SelectIndex(int controlId, int index) {
  actions.push_back({StepAction::Kind::SelectIndex, controlId, L"", index});
  return *this;
}
Step& Step::Press(int buttonId) {
  actions.push_back({StepAction::Kind::Press, buttonId, L"", 0});
  return *this;
}
Step& Step::Key(UINT virtualKey, bool withAlt) {
  actions.push_back({StepAction::Kind::Key, static_cast<int>(virtualKey), L"", withAlt ? 1 : 0});
  return *this;
}
Step& Step::Wait(int milliseconds) {
  actions.push_back({StepAction::Kind::Wait, 0, L"", milliseconds});
  return *this;
}

std::wstring Step::Describe() const {
  // Titles and texts have both colons and slashes doubled, as the first single one of either would
  // end the part when parsed.
  std::wstring text = target == Target::Dialog
                          ? std::wstring(again ? L"again " : L"") + L"dialog " + std::to_wstring(marker)
                          : L"msgbox " + Doubled(Doubled(titlePart, L':'), L'/');
  if (target == Target::MessageBox && !textPart.empty()) text += L"/" + Doubled(Doubled(textPart, L':'), L'/');
  text += L":";
  for (size_t i = 0; i < actions.size(); ++i) text += (i ? L"; " : L" ") + actions[i].Describe();
  return text;
}

bool ParseStep(const std::wstring& text, Step& step, std::wstring& error) {
  // A Step that is used again must not keep actions or flags from an earlier parse.
  step = Step();
  // The target's own colons are doubled; the first single one ends it and the rest belongs to the actions.
  const size_t colon = FindSingle(text, L':');
  if (colon == std::wstring::npos) {
    error = L"a step wants TARGET: ACTION; ACTION...: \"" + text + L"\"";
    return false;
  }
  // Only the colons are undoubled at this point. Slashes stay doubled until title and text have
  // been separated, or a "//" in the title would look like the divider.
  const std::wstring target = Trimmed(Undoubled(text.substr(0, colon), L':'));
  size_t space = target.find_first_of(L" \t");
  std::wstring kind = target.substr(0, space);
  std::wstring rest = space == std::wstring::npos ? L"" : target.substr(space + 1);
  // After "again" the word that follows becomes the kind, so the rest is cut up a second time.
  if (kind == L"again") {
    step.again = true;
    rest = Trimmed(rest);
    space = rest.find_first_of(L" \t");
    kind = rest.substr(0, space);
    rest = space == std::wstring::npos ? L"" : rest.substr(space + 1);
    if (kind != L"dialog") {
      error = L"\"again\" is for dialogs: \"" + target + L"\"";
      return false;
    }
  }
  if (kind == L"dialog") {
    step.target = Step::Target::Dialog;
    if (!ParseNumber(rest, step.marker)) {
      error = L"\"dialog\" wants a control id: \"" + target + L"\"";
      return false;
    }
  } else if (kind == L"msgbox") {
    step.target = Step::Target::MessageBox;
    // For "msgbox A//B/c" the title is "A/B" and the text "c". Without a single slash the position
    // is npos, the whole rest is the title and the text part stays empty.
    const size_t slash = FindSingle(rest, L'/');
    step.titlePart = Trimmed(Undoubled(rest.substr(0, slash), L'/'));
    if (slash != std::wstring::npos) step.textPart = Trimmed(Undoubled(rest.substr(slash + 1), L'/'));
    if (step.titlePart.empty()) {
      error = L"\"msgbox\" wants a title: \"" + target + L"\"";
      return false;
    }
  } else {
    error = L"a step is for \"dialog ID\" or \"msgbox TITLE\": \"" + target + L"\"";
    return false;
  }
  for (const std::wstring& part : SplitUndoubling(text.substr(colon + 1), L';')) {
    // Blank pieces are passed over, so a semicolon after the last action does no harm.
    if (Trimmed(part).empty()) continue;
    StepAction action;
    if (!ParseAction(part, step.target, action, error)) return false;
    step.actions.push_back(action);
  }
  // A target with nothing behind its colon, or with blank pieces only, ends up here.
  if (step.actions.empty()) {
    error = L"a step wants at least one action: \"" + text + L"\"";
    return false;
  }
  return true;
}

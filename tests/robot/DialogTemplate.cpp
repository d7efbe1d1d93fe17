#include "DialogTemplate.h"

namespace {

// Predefined control classes are named by atom in a template.
WORD ClassAtom(const std::wstring& className) {
  const struct {
    const wchar_t* name;
    WORD atom;
  } kAtoms[] = {{L"Button", 0x80},  {L"Edit", 0x81},      {L"Static", 0x82},
                {L"ListBox", 0x83}, {L"ScrollBar", 0x84}, {L"ComboBox", 0x85}};
  for (const auto& known : kAtoms)
    if (className == known.name) return known.atom;
  return 0;
}

}  // namespace

DialogTemplate::DialogTemplate(const std::wstring& title, short width, short height, DWORD style, WORD pointSize) {
  const DWORD fullStyle = style | DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  words_ = {LOWORD(fullStyle),        HIWORD(fullStyle),         0, 0, 0, 0, 0,
            static_cast<WORD>(width), static_cast<WORD>(height), 0, 0};  // style, exStyle, item count, x, y, cx, cy, no
                                                                         // menu, default class
  PutString(title);
  words_.push_back(pointSize);
  PutString(L"MS Shell Dlg");
}

DialogTemplate& DialogTemplate::Add(const std::wstring& className, const std::wstring& text, WORD id, short x, short y,
                                    short width, short height, DWORD style, DWORD exStyle) {
  AlignToDword();
  const DWORD fullStyle = style | WS_CHILD | WS_VISIBLE;
  for (WORD word : {LOWORD(fullStyle), HIWORD(fullStyle), LOWORD(exStyle), HIWORD(exStyle), static_cast<WORD>(x),
                    static_cast<WORD>(y), static_cast<WORD>(width), static_cast<WORD>(height), id})
    words_.push_back(word);
  if (const WORD atom = ClassAtom(className)) {
    words_.push_back(0xFFFF);
    words_.push_back(atom);
  } else {
    PutString(className);
  }
  PutString(text);
  words_.push_back(0);  // no creation data
  ++words_[4];          // cdit
  return *this;
}

void DialogTemplate::PutString(const std::wstring& text) {
  words_.insert(words_.end(), text.begin(), text.end());
  words_.push_back(0);
}

// Each item starts on a DWORD boundary; the vector's storage is DWORD-aligned itself.
void DialogTemplate::AlignToDword() {
  if (words_.size() % 2) words_.push_back(0);
}

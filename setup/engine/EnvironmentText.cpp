#include "EnvironmentText.h"

#include <cwchar>

#include "../foundation/TextLayer.h"

namespace {
constexpr size_t kTextChars = MAX_PATH;
}

bool ExpandFirstVariable(wchar_t* text) {
  if (!text) return false;
  const size_t length = wcsnlen(text, kTextChars);
  if (length == kTextChars) return false;  // not a terminated 260-character text
  const wchar_t* open = wmemchr(text, L'%', length);
  if (!open) return false;
  const wchar_t* close = wmemchr(open + 1, L'%', length - (open + 1 - text));
  if (!close) return false;

  wchar_t name[kTextChars];
  const size_t nameLength = static_cast<size_t>(close - open - 1);
  wmemcpy(name, open + 1, nameLength);
  name[nameLength] = L'\0';
  wchar_t value[kTextChars];
  const DWORD valueLength = Sys::GetEnvironmentVariableW(name, value, kTextChars);
  // 0: not set; kTextChars or more: the size the value would need.
  if (nameLength == 0 || valueLength == 0 || valueLength >= kTextChars) return false;

  const size_t before = static_cast<size_t>(open - text);
  const size_t afterLength = length - static_cast<size_t>(close + 1 - text);
  if (before + valueLength + afterLength >= kTextChars) return false;
  // The rest moves first, so the value can be written over the variable.
  wmemmove(text + before + valueLength, close + 1, afterLength + 1);
  wmemcpy(text + before, value, valueLength);
  return true;
}

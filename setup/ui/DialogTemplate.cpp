#include "DialogTemplate.h"

#include <cstring>

bool SetTemplateLayoutDirection(BYTE* dialogTemplate, DWORD size, bool rightToLeft) {
  if (!dialogTemplate || size < 8) return false;
  WORD signature = 0;
  std::memcpy(&signature, dialogTemplate + 2, sizeof signature);
  const DWORD offset = signature == 0xFFFF ? 8 : 4;
  if (size < offset + sizeof(DWORD)) return false;
  DWORD exStyle = 0;
  std::memcpy(&exStyle, dialogTemplate + offset, sizeof exStyle);
  exStyle = rightToLeft ? (exStyle | WS_EX_LAYOUTRTL) : (exStyle & ~static_cast<DWORD>(WS_EX_LAYOUTRTL));
  std::memcpy(dialogTemplate + offset, &exStyle, sizeof exStyle);
  return true;
}

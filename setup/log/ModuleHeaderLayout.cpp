#include "ModuleHeaderLayout.h"

#include <cstring>

const char kAlgorithmMarker[] = "__QSALGDRV__";
const char kKeyGeneratorMarker[] = "__QSKEYGEN__";
const char kBlockSizeMarker[] = "__QSB_SIZE__";

void HeaderText(const char* field, size_t fieldBytes, wchar_t* out, int capacity) {
  char text[64];
  const size_t length = strnlen(field, fieldBytes < sizeof text - 1 ? fieldBytes : sizeof text - 1);
  memcpy(text, field, length);
  text[length] = '\0';
  if (!MultiByteToWideChar(CP_ACP, 0, text, -1, out, capacity)) out[0] = L'\0';
}

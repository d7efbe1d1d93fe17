#pragma once
// Reading direction of an in-memory dialog template.
#include <windows.h>

// Sets or clears WS_EX_LAYOUTRTL in the template's extended style: the third 32-bit word of an extended
// template (second 16-bit word 0xFFFF), the second of a plain one. False when the block is too short.
bool SetTemplateLayoutDirection(BYTE* dialogTemplate, DWORD size, bool rightToLeft);

/*
 * Keeps one process-wide filter pointer: a new one replaces it, nullptr removes it.
 */
#include "CopyFilter.h"

namespace {
CopyFilter g_filter = nullptr;
}

void SetCopyFilter(CopyFilter filter) { g_filter = filter; }

bool PassesCopyFilter(const wchar_t* destination, const wchar_t* source) {
  return !g_filter || g_filter(destination, source);
}

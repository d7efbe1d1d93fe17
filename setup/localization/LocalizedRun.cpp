/*
 * Localized() asks the bound function for the run at each call, so BindLocalizedRun must come
 * first.
 */
#include "LocalizedRun.h"

namespace {

LocalizedRun* (*g_current)() = nullptr;

}  // namespace

void BindLocalizedRun(LocalizedRun* (*current)()) { g_current = current; }

LocalizedRun& Localized() { return *g_current(); }

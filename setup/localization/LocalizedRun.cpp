#include "LocalizedRun.h"

namespace {

using LocalizedRunSource = LocalizedRun* (*)();

// The binding of the process, made once by the setup before its first run.
LocalizedRunSource& Binding() {
  static LocalizedRunSource current = nullptr;
  return current;
}

}  // namespace

void BindLocalizedRun(LocalizedRun* (*current)()) { Binding() = current; }

LocalizedRun& Localized() { return *Binding()(); }

#include "ComponentRun.h"

namespace {

using ComponentRunSource = ComponentRun (*)();

// The binding of the process, made once by the setup before its first run.
ComponentRunSource& Binding() {
  static ComponentRunSource current = nullptr;
  return current;
}

}  // namespace

void BindComponentRun(ComponentRun (*current)()) { Binding() = current; }

ComponentRun Components() { return Binding()(); }

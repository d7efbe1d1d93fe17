#include "IntegrationRun.h"

namespace {

IntegrationRunSource& BoundSource() {
  static IntegrationRunSource current = nullptr;
  return current;
}

}  // namespace

void BindIntegrationRun(IntegrationRunSource current) { BoundSource() = current; }

IntegrationRun Integration() { return BoundSource()(); }

#include "WizardRun.h"

namespace {

struct WizardBinding {
  WizardRun* (*current)() = nullptr;
  WizardReports* reports = nullptr;
};

WizardBinding& Binding() {
  static WizardBinding binding;
  return binding;
}

}  // namespace

WizardRun::~WizardRun() {
  if (headerFont) DeleteObject(headerFont);
}

void BindWizardRun(WizardRun* (*current)(), WizardReports* reports) {
  Binding().current = current;
  Binding().reports = reports;
}

WizardRun& Wizard() { return *Binding().current(); }

WizardReports& WizardReport() { return *Binding().reports; }

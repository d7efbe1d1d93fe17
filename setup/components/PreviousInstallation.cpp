#include "PreviousInstallation.h"

#include "../app/SetupApp.h"

void DetectPreviousInstallation(CSetupApp& app) {
  // Upgrades are not recognised yet: every run is a first installation.
  app.upgrade = false;
  app.installedByOtherSetup = false;
  app.abortSetup = false;
}

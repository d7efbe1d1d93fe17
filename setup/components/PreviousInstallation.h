#pragma once
// Detection of an earlier installation of the product.
class CSetupApp;

// Sets upgrade, installedByOtherSetup, abortSetup and, for an upgrade, destinationFolder.
void DetectPreviousInstallation(CSetupApp& app);

#pragma once
// The distribution as the build made it: checked against setup.exe's manifest before any of its files is used.
#include "SetupApp.h"

// True when every file the manifest names is there as named and no program, library or driver it does not name is
// beside them (or setup.exe carries no manifest: the run's log says so). Otherwise the user is told which file,
// the diagnostic log gets the line, and the result is false: nothing has been changed yet.
bool CheckDistributionIntegrity(const CSetupApp& app);

#include "WipeActions.h"

// The wipe service is not installed by this setup yet, so there is nothing to ready or remove.
bool PrepareWipeUtilityCopy() { return true; }
bool FinishWipeUtilityCopy() { return true; }

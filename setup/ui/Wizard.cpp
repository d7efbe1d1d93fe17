#include "Wizard.h"

#include "../app/SetupApp.h"
#include "DestinationCheck.h"

// The wizard's pages are not drawn yet: every run takes the chosen folder (the default, -P, or the previous
// installation's) through the destination check, as silent mode does, and starts.
int RunWizard() { return CheckDestination(App().silent ? nullptr : App().destinationFolder) ? kPageNext : 0; }

int RunReadyPage() { return kPageNext; }

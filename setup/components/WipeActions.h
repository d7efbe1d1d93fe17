#pragma once
// The wipe utility's steps around the copy phase.
#include <windows.h>

#include "../engine/CopyEngine.h"

// Before the files are copied: a running wipe task manager lets go of its files, and the service of an earlier
// installation is removed so that its program can be replaced.
bool PrepareWipeUtilityCopy();
// After the files are copied: the service program goes when the wipe utilities are not chosen, the logon
// notification library unless they are chosen on a system before XP.
bool FinishWipeUtilityCopy();
// The copy phase's steps for the wipe utilities: the two above unless the utilities were installed on their own,
// and the wipe task manager's uninstall command when they are chosen.
CopyPhaseSteps WipeUtilityCopySteps();

#pragma once
// The uninstaller's answer to what the engine says to a person: a plain message box and the uninstaller's own
// string table (it carries no translations).
#include "log/ProgressDisplay.h"
#include "log/EngineMessages.h"

EngineMessages& UninstallMessages();

// The uninstaller's progress display: it shows nothing (its own progress window is its own).
ProgressDisplay& UninstallProgressDisplay();

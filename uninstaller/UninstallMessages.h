#pragma once
// The uninstaller's answer to what the engine says to a person: a plain message box and the uninstaller's own
// string table (it carries no translations).
#include "engine/CopyDisplay.h"
#include "engine/EngineMessages.h"

EngineMessages& UninstallMessages();

// The uninstaller's copy display: it shows nothing.
CopyDisplay& UninstallCopyDisplay();

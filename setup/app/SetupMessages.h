#pragma once
// The setup's answer to what the engine says to a person: its message box and its translated string table.
#include "../log/EngineMessages.h"

EngineMessages& SetupMessages();

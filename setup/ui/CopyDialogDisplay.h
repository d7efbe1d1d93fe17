#pragma once
// The setup's copy display: the copy dialog's file name, destination and progress bars.
#include "../engine/CopyDisplay.h"

CopyDisplay& CopyDialogDisplay();

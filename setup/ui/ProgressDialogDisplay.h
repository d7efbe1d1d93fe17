#pragma once
// The setup's progress display: the copy dialog's file name, destination and bars, and the status dialog's line.
#include "../log/ProgressDisplay.h"

ProgressDisplay& ProgressDialogDisplay();

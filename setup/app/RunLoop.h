#pragma once
// The wizard, the installation phases and the finish.

// Returns 0 (failed), 1 (installed), 2 (restart cannot be prepared in server mode) or 4 (cancelled).
int RunLoop();

// The shipped answer of the fault seam: nothing is made to fail. Kept alone in its object file, so that a test
// program that defines ShouldFailOperation itself takes its own definition instead of this one.
#include "FaultSeam.h"

bool ShouldFailOperation(FaultOperation) { return false; }

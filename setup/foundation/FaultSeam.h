#pragma once
// A seam for the fault-injection build of the setup, which the reliability tests use to fail one operation of an
// installation after another. Each file, registry or service operation asks before it acts; the shipped programs
// link NoFaults.cpp, whose answer is always no. A test build links its own definition instead.

enum class FaultOperation { File, Registry, Service };

// True when this operation is to fail as if the system had refused it.
bool ShouldFailOperation(FaultOperation operation);

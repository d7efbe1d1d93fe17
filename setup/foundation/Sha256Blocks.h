#pragma once
// The block functions behind Sha256: the portable one, and one that uses the processor's SHA instructions where the
// processor has them and the system saves the SSE registers across thread switches.
#include <windows.h>

extern const DWORD kSha256RoundConstants[64];

// Runs `blocks` 64-byte blocks of `data` through the state.
using Sha256BlockFunction = void (*)(DWORD (&state)[8], const BYTE* data, size_t blocks);

void Sha256BlocksPortable(DWORD (&state)[8], const BYTE* data, size_t blocks);
void Sha256BlocksWithShaInstructions(DWORD (&state)[8], const BYTE* data, size_t blocks);

// True when Sha256BlocksWithShaInstructions may run here.
bool ShaInstructionsAvailable();

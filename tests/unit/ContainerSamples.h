#pragma once
// Small single-file containers for the container tests and the fuzz loop.
#include <windows.h>

#include <vector>

#include "ContainerWriter.h"

// A 512-byte program with a PE header: its check sum and signature entry lie where a real program's do.
std::vector<BYTE> SampleProgram();
constexpr size_t kSampleCheckSumAt = 0xD8;
constexpr size_t kSampleSignatureEntryAt = 0x118;
// setup.exe, a program and a help page in folders.
std::vector<PackedFile> SampleFiles();
std::vector<BYTE> SampleContainer();
// Where the payload of a container that ends in its trailer begins; 0 when the trailer is not there.
size_t PayloadOffsetOf(const std::vector<BYTE>& container);
// After a change to the payload or the program: the trailer's two hashes made to match them again, as a packer
// that packed the changed bytes would have written them. False when the container does not end in a trailer.
bool Reseal(std::vector<BYTE>& container);

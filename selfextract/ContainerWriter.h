#pragma once
// Writes the container of the single-file release behind its program (the release script's packer, and tests that
// need a container of their own).
#include <windows.h>

#include <string>
#include <vector>

struct PackedFile {
  std::wstring name;  // relative path with backslashes
  std::vector<BYTE> bytes;
};

// The program's bytes followed by the payload of `files` (in this order) and the trailer. False when a name is
// not a plain relative path, two names clash, or a bound is passed: a release the self-extracting program would
// refuse is not made.
bool BuildContainer(const std::vector<BYTE>& program, const std::vector<PackedFile>& files, std::vector<BYTE>* out,
                    std::wstring* problem);

#pragma once
// Reads and checks the container appended to the single-file release, wherever its bytes come from: the program's
// own file, or memory in the tests. Everything is checked before the caller unpacks anything: where the container
// lies, the program's and the payload's SHA-256, every member's name, size and SHA-256.
#include <windows.h>

#include <string>
#include <vector>

#include "../setup/foundation/Sha256.h"

class ContainerSource {
 public:
  virtual ~ContainerSource() = default;
  virtual ULONGLONG Size() const = 0;
  // Exactly `bytes` bytes from `offset`, or false.
  virtual bool Read(ULONGLONG offset, void* buffer, DWORD bytes) = 0;
};

// The bytes of one memory block.
class MemorySource : public ContainerSource {
 public:
  MemorySource(const BYTE* bytes, size_t size) : bytes_(bytes), size_(size) {}
  ULONGLONG Size() const override { return size_; }
  bool Read(ULONGLONG offset, void* buffer, DWORD bytes) override;

 private:
  const BYTE* bytes_;
  size_t size_;
};

struct ContainerMember {
  std::wstring name;  // relative path, backslashes
  ULONGLONG offset;   // of its first byte in the source
  ULONGLONG size;
  BYTE sha256[kSha256Bytes];
};

enum class ContainerFault {
  None,
  Incomplete,      // no trailer at the end: the file was cut, or carries no container
  ProgramChanged,  // the program before the payload differs from what was packed
  PayloadChanged,  // the payload's SHA-256 differs
  MemberChanged,   // a member's SHA-256 differs
  BadName,         // a member name that is no plain relative path
  DuplicateName,   // two members of one name, or a file where another member needs a folder
  Oversized,       // a member, the payload or the table beyond the bounds
  Malformed,       // numbers that do not add up
  ReadFailed,
};

struct ContainerCheck {
  ContainerFault fault = ContainerFault::None;
  std::wstring member;  // the member concerned, where there is one
  std::vector<ContainerMember> members;
  ULONGLONG payloadBytes = 0;
};

// True when the container is whole and every check passed; otherwise check->fault says why.
bool CheckContainer(ContainerSource& source, ContainerCheck* check);
// "the file is incomplete", "a member's name is not a plain relative path", ... (English, for the log).
const wchar_t* ContainerFaultText(ContainerFault fault);

// Where the program's header keeps the two fields a code signature changes: its check sum and its signature entry
// (the certificate table's offset and size). Hashing leaves them out, so that signing after packing keeps the
// program's SHA-256.
struct ProgramHeaderFields {
  ULONGLONG checkSumOffset = 0;   // 0: no PE header found
  ULONGLONG signatureEntryOffset = 0;
  DWORD certificateOffset = 0;   // the signature entry's values
  DWORD certificateBytes = 0;
};
ProgramHeaderFields FindProgramHeaderFields(const BYTE* head, DWORD headBytes);
// SHA-256 of source bytes [0, end) with the two header fields counted as zeros.
bool HashProgram(ContainerSource& source, ULONGLONG end, const ProgramHeaderFields& fields,
                 BYTE (&digest)[kSha256Bytes]);

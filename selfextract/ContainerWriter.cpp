#include "ContainerWriter.h"

#include <cstring>

#include "../setup/foundation/Sha256.h"
#include "ContainerReader.h"
#include "MemberName.h"
#include "SingleFileFormat.h"

namespace {

void Put16(std::vector<BYTE>& out, WORD value) {
  out.push_back(static_cast<BYTE>(value));
  out.push_back(static_cast<BYTE>(value >> 8));
}
void Put32(std::vector<BYTE>& out, DWORD value) {
  Put16(out, static_cast<WORD>(value));
  Put16(out, static_cast<WORD>(value >> 16));
}
void Put64(std::vector<BYTE>& out, ULONGLONG value) {
  Put32(out, static_cast<DWORD>(value));
  Put32(out, static_cast<DWORD>(value >> 32));
}
void PutBytes(std::vector<BYTE>& out, const void* bytes, size_t size) {
  const BYTE* p = static_cast<const BYTE*>(bytes);
  out.insert(out.end(), p, p + size);
}
void Digest(const void* bytes, size_t size, BYTE (&digest)[kSha256Bytes]) {
  Sha256 hash;
  hash.Update(bytes, size);
  hash.Final(digest);
}

}  // namespace

bool BuildContainer(const std::vector<BYTE>& program, const std::vector<PackedFile>& files, std::vector<BYTE>* out,
                    std::wstring* problem) {
  out->clear();
  if (files.size() > kMaxMembers) {
    *problem = L"too many files";
    return false;
  }
  std::vector<BYTE> table;
  ULONGLONG dataBytes = 0;
  for (const PackedFile& file : files) {
    if (!IsSafeMemberName(file.name.c_str(), static_cast<DWORD>(file.name.size()))) {
      *problem = L"not a plain relative name: " + file.name;
      return false;
    }
    if (file.bytes.size() > kMaxMemberBytes) {
      *problem = L"too large: " + file.name;
      return false;
    }
    BYTE digest[kSha256Bytes];
    Digest(file.bytes.data(), file.bytes.size(), digest);
    Put64(table, file.bytes.size());
    PutBytes(table, digest, kSha256Bytes);
    Put16(table, static_cast<WORD>(file.name.size()));
    for (wchar_t c : file.name) Put16(table, static_cast<WORD>(c));
    dataBytes += file.bytes.size();
  }
  if (kPayloadHeaderBytes + table.size() + dataBytes > kMaxPayloadBytes) {
    *problem = L"the distribution is larger than a single file can carry";
    return false;
  }

  *out = program;
  const ULONGLONG payloadOffset = out->size();
  PutBytes(*out, kPayloadMagic, 8);
  Put32(*out, static_cast<DWORD>(files.size()));
  Put32(*out, static_cast<DWORD>(table.size()));
  PutBytes(*out, table.data(), table.size());
  for (const PackedFile& file : files) PutBytes(*out, file.bytes.data(), file.bytes.size());
  const ULONGLONG payloadBytes = out->size() - payloadOffset;

  BYTE payloadDigest[kSha256Bytes], programDigest[kSha256Bytes];
  Digest(out->data() + payloadOffset, static_cast<size_t>(payloadBytes), payloadDigest);
  MemorySource programSource(program.data(), program.size());
  const ProgramHeaderFields fields =
      FindProgramHeaderFields(program.data(), static_cast<DWORD>(program.size() < 4096 ? program.size() : 4096));
  if (!HashProgram(programSource, program.size(), fields, programDigest)) {
    *problem = L"the program cannot be hashed";
    return false;
  }
  Put64(*out, payloadOffset);
  Put64(*out, payloadBytes);
  PutBytes(*out, payloadDigest, kSha256Bytes);
  PutBytes(*out, programDigest, kSha256Bytes);
  Put32(*out, kContainerFormat);
  Put32(*out, 0);
  PutBytes(*out, kTrailerMagic, 8);
  // What the self-extracting program would refuse (two names of one file, say) is not made.
  MemorySource made(out->data(), out->size());
  ContainerCheck check;
  if (!CheckContainer(made, &check)) {
    *problem = std::wstring(ContainerFaultText(check.fault)) + (check.member.empty() ? L"" : L": " + check.member);
    out->clear();
    return false;
  }
  return true;
}

#include "ContainerReader.h"

#include <algorithm>
#include <cstring>

#include "MemberName.h"
#include "SingleFileFormat.h"

namespace {

constexpr DWORD kChunkBytes = 64 * 1024;
constexpr DWORD kHeadBytes = 4096;

DWORD Le32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }
ULONGLONG Le64(const BYTE* p) { return Le32(p) | (static_cast<ULONGLONG>(Le32(p + 4)) << 32); }
WORD Le16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

bool Fail(ContainerCheck* check, ContainerFault fault, const std::wstring& member = std::wstring()) {
  check->fault = fault;
  check->member = member;
  check->members.clear();
  return false;
}

// Hashes source bytes [offset, offset + size) into each of the hashers given.
bool HashRange(ContainerSource& source, ULONGLONG offset, ULONGLONG size, Sha256* first, Sha256* second,
               std::vector<BYTE>& chunk) {
  while (size > 0) {
    const DWORD bytes = static_cast<DWORD>(std::min<ULONGLONG>(size, kChunkBytes));
    if (!source.Read(offset, chunk.data(), bytes)) return false;
    first->Update(chunk.data(), bytes);
    if (second) second->Update(chunk.data(), bytes);
    offset += bytes;
    size -= bytes;
  }
  return true;
}

std::wstring UpperName(const std::wstring& name) {
  std::wstring upper(name);
  for (wchar_t& c : upper)
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  return upper;
}

// Two members of one name, or a member where another one's folder must be: the name of the first one found.
bool FindNameClash(const std::vector<ContainerMember>& members, std::wstring* clash) {
  std::vector<std::wstring> names;
  names.reserve(members.size());
  for (const ContainerMember& member : members) names.push_back(UpperName(member.name));
  std::sort(names.begin(), names.end());
  for (size_t i = 1; i < names.size(); ++i)
    if (names[i] == names[i - 1]) {
      *clash = names[i];
      return true;
    }
  for (const std::wstring& name : names)
    for (size_t at = name.find(L'\\'); at != std::wstring::npos; at = name.find(L'\\', at + 1))
      if (std::binary_search(names.begin(), names.end(), name.substr(0, at))) {
        *clash = name.substr(0, at);
        return true;
      }
  return false;
}

// The member table: every entry within the table, its name plain, its size within the bounds and the data that
// follows the table; the entries fill the table and the sizes the data exactly.
bool ParseTable(const std::vector<BYTE>& table, DWORD count, ULONGLONG dataOffset, ULONGLONG dataBytes,
                ContainerCheck* check) {
  size_t at = 0;
  ULONGLONG used = 0;
  check->members.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    if (table.size() - at < kTableEntryFixedBytes) return Fail(check, ContainerFault::Malformed);
    ContainerMember member;
    member.size = Le64(&table[at]);
    std::memcpy(member.sha256, &table[at + 8], kSha256Bytes);
    const DWORD nameChars = Le16(&table[at + 40]);
    at += kTableEntryFixedBytes;
    if (nameChars > kMaxNameChars) return Fail(check, ContainerFault::BadName);
    if (table.size() - at < 2ull * nameChars) return Fail(check, ContainerFault::Malformed);
    member.name.resize(nameChars);
    for (DWORD c = 0; c < nameChars; ++c) member.name[c] = static_cast<wchar_t>(Le16(&table[at + 2 * c]));
    at += 2ull * nameChars;
    if (!IsSafeMemberName(member.name.c_str(), nameChars)) return Fail(check, ContainerFault::BadName, member.name);
    if (member.size > kMaxMemberBytes) return Fail(check, ContainerFault::Oversized, member.name);
    if (member.size > dataBytes - used) return Fail(check, ContainerFault::Malformed, member.name);
    member.offset = dataOffset + used;
    used += member.size;
    check->members.push_back(member);
  }
  if (at != table.size() || used != dataBytes) return Fail(check, ContainerFault::Malformed);
  std::wstring clash;
  if (FindNameClash(check->members, &clash)) return Fail(check, ContainerFault::DuplicateName, clash);
  return true;
}

}  // namespace

bool MemorySource::Read(ULONGLONG offset, void* buffer, DWORD bytes) {
  if (offset > size_ || bytes > size_ - offset) return false;
  std::memcpy(buffer, bytes_ + offset, bytes);
  return true;
}

ProgramHeaderFields FindProgramHeaderFields(const BYTE* head, DWORD headBytes) {
  ProgramHeaderFields fields;
  if (headBytes < 0x40 || head[0] != 'M' || head[1] != 'Z') return fields;
  const DWORD pe = Le32(head + 0x3C);
  // Signature, file header (20 bytes), then the optional header's magic.
  if (pe > headBytes || headBytes - pe < 24 + 2) return fields;
  if (std::memcmp(head + pe, "PE\0\0", 4) != 0) return fields;
  const DWORD optional = pe + 24;
  const WORD magic = Le16(head + optional);
  const DWORD entryAt = optional + (magic == 0x20B ? 144 : 128);  // data directory 4, the certificate table
  if ((magic != 0x10B && magic != 0x20B) || entryAt > headBytes || headBytes - entryAt < 8) return fields;
  fields.checkSumOffset = optional + 64;
  fields.signatureEntryOffset = entryAt;
  fields.certificateOffset = Le32(head + entryAt);
  fields.certificateBytes = Le32(head + entryAt + 4);
  return fields;
}

bool HashProgram(ContainerSource& source, ULONGLONG end, const ProgramHeaderFields& fields,
                 BYTE (&digest)[kSha256Bytes]) {
  Sha256 hash;
  std::vector<BYTE> chunk(kChunkBytes);
  for (ULONGLONG offset = 0; offset < end;) {
    const DWORD bytes = static_cast<DWORD>(std::min<ULONGLONG>(end - offset, kChunkBytes));
    if (!source.Read(offset, chunk.data(), bytes)) return false;
    const auto clear = [&](ULONGLONG at, DWORD size) {
      for (ULONGLONG i = at; i < at + size; ++i)
        if (i >= offset && i < offset + bytes) chunk[static_cast<size_t>(i - offset)] = 0;
    };
    if (fields.checkSumOffset) {
      clear(fields.checkSumOffset, 4);
      clear(fields.signatureEntryOffset, 8);
    }
    hash.Update(chunk.data(), bytes);
    offset += bytes;
  }
  hash.Final(digest);
  return true;
}

bool CheckContainer(ContainerSource& source, ContainerCheck* check) {
  *check = ContainerCheck{};
  const ULONGLONG size = source.Size();
  BYTE head[kHeadBytes];
  const DWORD headBytes = static_cast<DWORD>(std::min<ULONGLONG>(size, kHeadBytes));
  if (!source.Read(0, head, headBytes)) return Fail(check, ContainerFault::ReadFailed);
  const ProgramHeaderFields fields = FindProgramHeaderFields(head, headBytes);

  // The container ends where a code signature begins, before the zeros that align it. The program's hash leaves the
  // signature entry out, so an entry that does not name certificates at the very end of the file is refused.
  ULONGLONG end = size;
  if (fields.certificateOffset != 0 || fields.certificateBytes != 0) {
    if (fields.certificateOffset == 0 || fields.certificateBytes == 0 ||
        static_cast<ULONGLONG>(fields.certificateOffset) + fields.certificateBytes != size)
      return Fail(check, ContainerFault::Malformed);
    end = fields.certificateOffset;
  }
  if (end < kTrailerBytes + kPayloadHeaderBytes) return Fail(check, ContainerFault::Incomplete);
  BYTE tail[kTrailerBytes + kMaxSignaturePadding];
  const DWORD tailBytes = static_cast<DWORD>(std::min<ULONGLONG>(end, sizeof tail));
  if (!source.Read(end - tailBytes, tail, tailBytes)) return Fail(check, ContainerFault::ReadFailed);
  DWORD padding = 0;
  while (padding < kMaxSignaturePadding && padding < tailBytes && tail[tailBytes - 1 - padding] == 0) ++padding;
  if (tailBytes - padding < kTrailerBytes) return Fail(check, ContainerFault::Incomplete);
  const BYTE* trailer = tail + tailBytes - padding - kTrailerBytes;
  if (std::memcmp(trailer + 88, kTrailerMagic, 8) != 0) return Fail(check, ContainerFault::Incomplete);
  end -= padding;

  const ULONGLONG payloadOffset = Le64(trailer);
  const ULONGLONG payloadBytes = Le64(trailer + 8);
  const ULONGLONG trailerAt = end - kTrailerBytes;
  if (Le32(trailer + 80) != kContainerFormat || Le32(trailer + 84) != 0) return Fail(check, ContainerFault::Malformed);
  if (payloadBytes > kMaxPayloadBytes) return Fail(check, ContainerFault::Oversized);
  if (payloadOffset > trailerAt || trailerAt - payloadOffset != payloadBytes || payloadBytes < kPayloadHeaderBytes ||
      payloadOffset < 64)
    return Fail(check, ContainerFault::Malformed);

  // The program's own header, as the packer saw it: the bytes before the payload.
  const ProgramHeaderFields programFields =
      FindProgramHeaderFields(head, static_cast<DWORD>(std::min<ULONGLONG>(headBytes, payloadOffset)));
  BYTE digest[kSha256Bytes];
  if (!HashProgram(source, payloadOffset, programFields, digest)) return Fail(check, ContainerFault::ReadFailed);
  if (std::memcmp(digest, trailer + 48, kSha256Bytes) != 0) return Fail(check, ContainerFault::ProgramChanged);

  BYTE header[kPayloadHeaderBytes];
  if (!source.Read(payloadOffset, header, kPayloadHeaderBytes)) return Fail(check, ContainerFault::ReadFailed);
  // The payload's own hash decides first whether its bytes are the packed ones; the table is read from them.
  Sha256 payloadHash;
  std::vector<BYTE> chunk(kChunkBytes);
  if (!HashRange(source, payloadOffset, payloadBytes, &payloadHash, nullptr, chunk))
    return Fail(check, ContainerFault::ReadFailed);
  payloadHash.Final(digest);
  if (std::memcmp(digest, trailer + 16, kSha256Bytes) != 0) return Fail(check, ContainerFault::PayloadChanged);

  if (std::memcmp(header, kPayloadMagic, 8) != 0) return Fail(check, ContainerFault::Malformed);
  const DWORD count = Le32(header + 8);
  const DWORD tableBytes = Le32(header + 12);
  if (count > kMaxMembers || tableBytes > kMaxTableBytes) return Fail(check, ContainerFault::Oversized);
  if (tableBytes > payloadBytes - kPayloadHeaderBytes) return Fail(check, ContainerFault::Malformed);
  std::vector<BYTE> table(tableBytes);
  if (tableBytes && !source.Read(payloadOffset + kPayloadHeaderBytes, table.data(), tableBytes))
    return Fail(check, ContainerFault::ReadFailed);
  const ULONGLONG dataOffset = payloadOffset + kPayloadHeaderBytes + tableBytes;
  if (!ParseTable(table, count, dataOffset, payloadBytes - kPayloadHeaderBytes - tableBytes, check)) return false;

  for (const ContainerMember& member : check->members) {
    Sha256 memberHash;
    if (!HashRange(source, member.offset, member.size, &memberHash, nullptr, chunk))
      return Fail(check, ContainerFault::ReadFailed, member.name);
    memberHash.Final(digest);
    if (std::memcmp(digest, member.sha256, kSha256Bytes) != 0)
      return Fail(check, ContainerFault::MemberChanged, member.name);
  }
  check->payloadBytes = payloadBytes;
  return true;
}

const wchar_t* ContainerFaultText(ContainerFault fault) {
  switch (fault) {
    case ContainerFault::None: return L"intact";
    case ContainerFault::Incomplete: return L"the file is incomplete: its end is missing";
    case ContainerFault::ProgramChanged: return L"its program differs from the one packed";
    case ContainerFault::PayloadChanged: return L"its installation package differs from the one packed";
    case ContainerFault::MemberChanged: return L"a file of its installation package differs from the one packed";
    case ContainerFault::BadName: return L"a file of its installation package has a name that is not a plain relative path";
    case ContainerFault::DuplicateName: return L"its installation package names one file twice";
    case ContainerFault::Oversized: return L"its installation package declares more than a release can hold";
    case ContainerFault::Malformed: return L"its installation package is malformed";
    case ContainerFault::ReadFailed: return L"the file cannot be read";
  }
  return L"unknown";
}

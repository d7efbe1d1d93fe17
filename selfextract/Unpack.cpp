#include "Unpack.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "../setup/foundation/FormatW.h"
#include "../setup/foundation/Handles.h"
#include "../setup/foundation/TextLayer.h"

namespace {

constexpr DWORD kChunkBytes = 64 * 1024;

// Makes the folders of the member's path below the unpack folder; the names were checked before.
bool MakeParents(const wchar_t* path, size_t folderLength, DWORD* error) {
  wchar_t partial[MAX_PATH];
  lstrcpynW(partial, path, MAX_PATH);
  for (size_t i = folderLength; partial[i]; ++i) {
    if (partial[i] != L'\\') continue;
    partial[i] = L'\0';
    if (!Sys::CreateDirectoryW(partial, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      *error = GetLastError();
      return false;
    }
    partial[i] = L'\\';
  }
  return true;
}

bool WriteMember(ContainerSource& source, const ContainerMember& member, const wchar_t* path, std::vector<BYTE>& chunk,
                 DWORD* error) {
  UniqueHandle file(Sys::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    *error = GetLastError();
    return false;
  }
  Sha256 hash;
  for (ULONGLONG done = 0; done < member.size;) {
    const DWORD bytes = static_cast<DWORD>(std::min<ULONGLONG>(member.size - done, kChunkBytes));
    DWORD written = 0;
    if (!source.Read(member.offset + done, chunk.data(), bytes)) {
      *error = ERROR_READ_FAULT;
      return false;
    }
    hash.Update(chunk.data(), bytes);
    if (!WriteFile(file.Get(), chunk.data(), bytes, &written, nullptr) || written != bytes) {
      *error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
      return false;
    }
    done += bytes;
  }
  BYTE digest[kSha256Bytes];
  hash.Final(digest);
  if (std::memcmp(digest, member.sha256, kSha256Bytes) != 0) {
    *error = ERROR_CRC;
    return false;
  }
  return true;
}

}  // namespace

bool UnpackMembers(ContainerSource& source, const ContainerCheck& check, const wchar_t* folder, std::wstring* failed,
                   DWORD* error) {
  std::vector<BYTE> chunk(kChunkBytes);
  const size_t folderLength = static_cast<size_t>(lstrlenW(folder));
  for (const ContainerMember& member : check.members) {
    *failed = member.name;
    wchar_t path[MAX_PATH];
    if (!FormatFits(path, MAX_PATH, L"%s%s", folder, member.name.c_str())) {
      *error = ERROR_FILENAME_EXCED_RANGE;
      return false;
    }
    if (!MakeParents(path, folderLength, error) || !WriteMember(source, member, path, chunk, error)) return false;
  }
  failed->clear();
  *error = ERROR_SUCCESS;
  return true;
}

// qs_pack_single PROGRAM DIST OUT: writes OUT, the single-file release: PROGRAM (QSSingleFile.exe) with every file
// below the folder DIST appended as its container. qs_pack_single --version DIST prints the file version of DIST's
// main program, which the single file's name carries. Exit code 0 on success, 1 with a message otherwise.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ContainerWriter.h"
#include "engine/FileVersion.h"

namespace {

bool ReadAll(const std::wstring& path, std::vector<BYTE>* bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart < (1ll << 30);
  if (ok) {
    bytes->resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    ok = bytes->empty() || (ReadFile(file, bytes->data(), static_cast<DWORD>(bytes->size()), &read, nullptr) &&
                            read == bytes->size());
  }
  CloseHandle(file);
  return ok;
}

// Every file below root + relative, in name order so that the same distribution packs to the same bytes.
bool Collect(const std::wstring& root, const std::wstring& relative, std::vector<PackedFile>* files) {
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((root + relative + L"*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return false;
  std::vector<std::wstring> folders, names;
  do {
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      folders.push_back(name);
    else
      names.push_back(name);
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  std::sort(names.begin(), names.end());
  std::sort(folders.begin(), folders.end());
  for (const std::wstring& name : names) {
    PackedFile file;
    file.name = relative + name;
    if (!ReadAll(root + file.name, &file.bytes)) {
      fwprintf(stderr, L"cannot read %ls (%lu)\n", (root + file.name).c_str(), GetLastError());
      return false;
    }
    files->push_back(std::move(file));
  }
  for (const std::wstring& folder : folders)
    if (!Collect(root, relative + folder + L"\\", files)) return false;
  return true;
}

std::wstring WithBackslash(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wstring(argv[1]) == L"--version") {
    wchar_t version[64];
    DWORD capacity = ARRAYSIZE(version);
    const std::wstring program = WithBackslash(argv[2]) + L"Program Files\\Quellsafe.exe";
    if (!GetFileVersionString(program.c_str(), version, &capacity, L"FileVersion", 0)) {
      fwprintf(stderr, L"%ls carries no file version\n", program.c_str());
      return 1;
    }
    wprintf(L"%ls\n", version);
    return 0;
  }
  if (argc != 4) {
    fwprintf(stderr, L"usage: qs_pack_single PROGRAM DIST OUT | qs_pack_single --version DIST\n");
    return 1;
  }
  std::vector<BYTE> program;
  if (!ReadAll(argv[1], &program)) {
    fwprintf(stderr, L"cannot read %ls (%lu)\n", argv[1], GetLastError());
    return 1;
  }
  std::vector<PackedFile> files;
  if (!Collect(WithBackslash(argv[2]), L"", &files)) return 1;
  std::vector<BYTE> container;
  std::wstring problem;
  if (!BuildContainer(program, files, &container, &problem)) {
    fwprintf(stderr, L"cannot pack %ls: %ls\n", argv[2], problem.c_str());
    return 1;
  }
  const std::wstring temporary = std::wstring(argv[3]) + L".new";
  HANDLE out = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  const bool ok = out != INVALID_HANDLE_VALUE &&
                  WriteFile(out, container.data(), static_cast<DWORD>(container.size()), &written, nullptr) &&
                  written == container.size();
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  if (!ok || !MoveFileExW(temporary.c_str(), argv[3], MOVEFILE_REPLACE_EXISTING)) {
    fwprintf(stderr, L"cannot write %ls (%lu)\n", argv[3], GetLastError());
    DeleteFileW(temporary.c_str());
    return 1;
  }
  wprintf(L"%ls: %u files\n", argv[3], static_cast<unsigned>(files.size()));
  return 0;
}

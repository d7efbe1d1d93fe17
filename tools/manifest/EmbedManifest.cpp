// qs_embed_manifest SETUP MANIFEST: puts the manifest file into setup.exe as its resource 300 (RCDATA, neutral
// language), replacing the one the build put there; MANIFEST "-" takes it out (a setup that checks nothing, for
// the benchmarks). Exit code 0 on success, 1 with a message otherwise.
#include <windows.h>

#include <cstdio>
#include <vector>

namespace {

constexpr WORD kManifestResourceId = 300;
// Taking the manifest out leaves a resource of one zero byte, which the setup reads as none: Wine keeps a resource
// deleted with UpdateResource (no data) as it was.
char kNothing[1] = {};

bool ReadAll(const wchar_t* path, std::vector<char>* bytes) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const DWORD size = GetFileSize(file, nullptr);
  bytes->resize(size);
  DWORD read = 0;
  const bool ok = size == INVALID_FILE_SIZE ? false : (size == 0 || (ReadFile(file, bytes->data(), size, &read, nullptr) && read == size));
  CloseHandle(file);
  return ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    fwprintf(stderr, L"usage: qs_embed_manifest SETUP MANIFEST\n");
    return 1;
  }
  std::vector<char> manifest;
  const bool remove = lstrcmpW(argv[2], L"-") == 0;
  if (!remove && !ReadAll(argv[2], &manifest)) {
    fwprintf(stderr, L"cannot read %ls (%lu)\n", argv[2], GetLastError());
    return 1;
  }
  // No bytes would delete the resource, and a setup without a manifest checks nothing.
  if (!remove && manifest.empty()) {
    fwprintf(stderr, L"%ls is empty\n", argv[2]);
    return 1;
  }
  HANDLE update = BeginUpdateResourceW(argv[1], FALSE);
  if (!update) {
    fwprintf(stderr, L"cannot open %ls for its resources (%lu)\n", argv[1], GetLastError());
    return 1;
  }
  const bool updated = UpdateResourceW(update, MAKEINTRESOURCEW(10), MAKEINTRESOURCEW(kManifestResourceId),
                                       MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), remove ? kNothing : manifest.data(),
                                       remove ? 1 : static_cast<DWORD>(manifest.size()));
  if (!updated || !EndUpdateResourceW(update, FALSE)) {
    fwprintf(stderr, L"cannot write the manifest into %ls (%lu)\n", argv[1], GetLastError());
    if (!updated) EndUpdateResourceW(update, TRUE);
    return 1;
  }
  return 0;
}

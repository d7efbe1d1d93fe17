// The copy benchmark's program: copies one folder tree to another with the setup's copy engine or with a
// plain CopyFileW walker, so that bench/copy can time both as whole processes under the same conditions.
//   qscopybench engine <source\> <destination\>
//   qscopybench copyfilew <source\> <destination\>
// Exit code 0 when everything was copied.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "app/SetupApp.h"
#include "engine/CopyEngine.h"
#include "foundation/Handles.h"

namespace {

std::wstring WithBackslash(std::wstring folder) {
  if (folder.empty() || folder.back() != L'\\') folder += L'\\';
  return folder;
}

// The reference walker: what a program does without an engine of its own.
bool CopyWithCopyFileW(const std::wstring& source, const std::wstring& destination) {
  if (!CreateDirectoryW(destination.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  WIN32_FIND_DATAW entry;
  UniqueFindHandle search(FindFirstFileW((source + L"*").c_str(), &entry));
  if (!search) return false;
  do {
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!CopyWithCopyFileW(source + name + L"\\", destination + name + L"\\")) return false;
    } else if (!CopyFileW((source + name).c_str(), (destination + name).c_str(), FALSE)) {
      return false;
    }
  } while (FindNextFileW(search.Get(), &entry));
  return GetLastError() == ERROR_NO_MORE_FILES;
}

// The setup's engine as the copy phase drives it in a silent run, minus the dialog.
bool CopyWithEngine(const std::wstring& source, const std::wstring& destination) {
  CSetupApp app;
  g_setup.app = &app;
  app.silent = true;
  g_setup.quietOperations = true;
  if (!CreateDirectoryW(destination.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  const bool ok = CopyTree(source.c_str(), destination.c_str(), /*checkShared*/ false, /*wow64*/ false, L"*",
                           MessageRule::NotWhenQuiet);
  g_setup.app = nullptr;
  return ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fwprintf(stderr, L"usage: qscopybench engine|copyfilew <source\\> <destination\\>\n");
    return 2;
  }
  const std::wstring mode = argv[1];
  const std::wstring source = WithBackslash(argv[2]);
  const std::wstring destination = WithBackslash(argv[3]);
  bool ok;
  if (mode == L"engine") ok = CopyWithEngine(source, destination);
  else if (mode == L"copyfilew") ok = CopyWithCopyFileW(source, destination);
  else {
    std::fwprintf(stderr, L"unknown mode: %ls\n", mode.c_str());
    return 2;
  }
  if (!ok) std::fwprintf(stderr, L"%ls: copy failed (error %lu)\n", mode.c_str(), GetLastError());
  return ok ? 0 : 1;
}

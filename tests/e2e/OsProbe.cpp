// Writes what this process learns about the platform to the file named on its command line, one
// "name=value" per line, after exercising the text layer on files and the registry.
#include <windows.h>

#include <cstdio>
#include <string>

#include "app/SetupApp.h"
#include "foundation/OsVersion.h"
#include "foundation/TextLayer.h"

namespace {

// Round trips through the wrapped calls; true when each gives back what was put in.
bool ExerciseTextLayer() {
  wchar_t temp[MAX_PATH];
  if (!Sys::GetTempPathW(MAX_PATH, temp)) return false;
  // The space and the two non-ASCII letters make the path a real test of the conversion a narrow
  // platform needs. The letter t is no hex digit, so it ends the first escape.
  const std::wstring folder = std::wstring(temp) + L"qs probe \x00E9t\x00E9";
  const std::wstring file = folder + L"\\file.txt";
  // The result is not looked at: a folder left by an earlier run will do, and if there is none,
  // creating the file below fails.
  Sys::CreateDirectoryW(folder.c_str(), nullptr);
  HANDLE h = Sys::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  WIN32_FIND_DATAW data;
  HANDLE find = Sys::FindFirstFileW((folder + L"\\*.txt").c_str(), &data);
  const bool found = find != INVALID_HANDLE_VALUE && lstrcmpW(data.cFileName, L"file.txt") == 0;
  if (find != INVALID_HANDLE_VALUE) FindClose(find);
  // The file has to go first, because only an empty folder can be removed; the search handle is
  // closed before that so that it does not hold the folder.
  const bool deleted = Sys::DeleteFileW(file.c_str()) && Sys::RemoveDirectoryW(folder.c_str());

  HKEY key = nullptr;
  if (Sys::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Tarvel\\ProbeTest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           &key, nullptr) != ERROR_SUCCESS)
    return false;
  const wchar_t value[] = L"C:\\Program Files\\Tarvel\\Quellsafe\\";
  // The size is in bytes and includes the closing null: 34 characters and the null make 70. The
  // check below expects the same 70 back, even where the value passed through a narrow call.
  Sys::RegSetValueExW(key, L"Folder", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value);
  wchar_t back[MAX_PATH] = {};
  DWORD size = sizeof back, type = 0;
  const bool read = Sys::RegQueryValueExW(key, L"Folder", nullptr, &type, reinterpret_cast<BYTE*>(back), &size) ==
                        ERROR_SUCCESS &&
                    type == REG_SZ && lstrcmpW(back, value) == 0 && size == sizeof value;
  Sys::RegDeleteValueW(key, L"Folder");
  RegCloseKey(key);
  Sys::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Tarvel\\ProbeTest");
  return found && deleted && read;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  CSetupApp app;
  // This has to run before NarrowCallCount is read below, so that the count covers the file and
  // registry calls made here.
  const bool textLayerWorks = ExerciseTextLayer();
  // Binary mode keeps each line end a single \n, which the tests search for byte by byte.
  FILE* out = std::fopen(argv[1], "wb");
  if (!out) return 3;
  std::fprintf(out, "IsWin2000OrLater=%d\nIsXPOrLater=%d\nIsVistaOrLater=%d\nIsLimitedToken=%d\n", IsWin2000OrLater(),
               IsXPOrLater(), IsVistaOrLater(), IsLimitedToken());
  // The order of these lines, and of the first two of the next call, is fixed: kCommonNT in
  // PlatformVersionTest.cpp is searched for as one unbroken block.
  std::fprintf(out, "CanManageServices=%d\nnarrow=%d\nnarrowCalls=%d\ntextLayer=%d\n", CanManageServices(),
               Sys::IsNarrowPlatform(), Sys::NarrowCallCount() > 0, textLayerWorks);
  std::fprintf(out, "isWin9x=%d\nisNT=%d\nisWin98=%d\nisWinMe=%d\nisWin2000OrLater=%d\nisWinXPOrLater=%d\n",
               app.isWin9x, app.isNT, app.isWin98, app.isWinMe, app.isWin2000OrLater, app.isWinXPOrLater);
  std::fprintf(out, "isVistaOrLater=%d\n", app.isVistaOrLater);
  char line[256];
  WideCharToMultiByte(CP_ACP, 0, OsDiagnosticLine(), -1, line, sizeof line, nullptr, nullptr);
  std::fprintf(out, "diag=%s\n", line);
  std::fclose(out);
  return 0;
}

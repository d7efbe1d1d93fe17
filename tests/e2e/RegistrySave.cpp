// qs_regsave FOLDER: saves the machine's and the users' registry trees, whole and raw (every view, links as links),
// to FOLDER\machine.reg and FOLDER\users.reg. The registry itself writes them, in one call each, so a snapshot of
// the machine costs two calls instead of a walk over every key by a program of ours.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// Saving a tree needs the backup privilege, which an administrator holds but has not switched on.
bool EnableBackupPrivilege() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  const bool found = LookupPrivilegeValueW(nullptr, L"SeBackupPrivilege", &privileges.Privileges[0].Luid);
  const bool enabled = found && AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
                       GetLastError() == ERROR_SUCCESS;
  CloseHandle(token);
  return enabled;
}

bool SaveTree(HKEY root, const std::wstring& file) {
  DeleteFileW(file.c_str());  // the registry will not write over a file
  const LONG result = RegSaveKeyW(root, file.c_str(), nullptr);
  if (result != ERROR_SUCCESS) fwprintf(stderr, L"qs_regsave: %ls: error %ld\n", file.c_str(), result);
  return result == ERROR_SUCCESS;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    fwprintf(stderr, L"usage: qs_regsave FOLDER\n");
    return 2;
  }
  std::wstring folder = argv[1];
  if (folder.empty() || folder.back() != L'\\') folder += L'\\';
  if (!EnableBackupPrivilege()) fwprintf(stderr, L"qs_regsave: the backup privilege could not be switched on\n");
  const bool machine = SaveTree(HKEY_LOCAL_MACHINE, folder + L"machine.reg");
  const bool users = SaveTree(HKEY_USERS, folder + L"users.reg");
  return machine && users ? 0 : 1;
}

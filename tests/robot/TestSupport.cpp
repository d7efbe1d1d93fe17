/*
 * Gives tests their files and settings: scratch folders, a reduced copy of the built distribution,
 * whole-file reading and writing, Wine version overrides and parsed security descriptors. Folder
 * paths are passed around with a trailing backslash and names are appended directly, so a caller
 * who drops it addresses a different path. Failures are reported through return values, mostly
 * false or empty, and cleanup ignores them.
 */
#include "TestSupport.h"

#include <sddl.h>

std::wstring BuiltDistribution() {
  wchar_t path[MAX_PATH] = {};
  // When the variable is not set the buffer stays zeroed, the result is empty, and
  // MakeDistribution returns false on it.
  GetEnvironmentVariableW(L"QS_DIST_DIR", path, MAX_PATH);
  std::wstring folder = path;
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder;
}

ScratchFolder::ScratchFolder() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  static LONG counter = 0;
  for (;;) {
    wchar_t name[64];
    // The process id keeps test programs running side by side apart, the interlocked counter the
    // objects within one process.
    wsprintfW(name, L"qs-test-%lu-%ld\\", GetCurrentProcessId(), InterlockedIncrement(&counter));
    path_ = std::wstring(temp) + name;
    // Creation fails on a name that exists, so a folder left by an earlier run is passed over for
    // the next number, never adopted.
    if (CreateDirectoryW(path_.c_str(), nullptr)) break;
  }
}

ScratchFolder::~ScratchFolder() { RemoveTree(path_); }

// Works depth first, because RemoveDirectoryW only takes an empty folder. What can't be deleted is
// left behind without a report.
void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path + L"\\");
      } else {
        // DeleteFileW refuses read-only files, so the attribute is cleared first.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(find, &data));
    // Closed before the folder is removed, as an open search keeps the folder in use.
    FindClose(find);
  }
  RemoveDirectoryW(folder.c_str());
}

bool MakeDistribution(const std::wstring& folder, bool withMainProgram, bool with9xProgram) {
  const std::wstring built = BuiltDistribution();
  if (built.empty()) return false;
  // The chain stops at the first failure and leaves what was already copied. A "Program Files"
  // folder that is already there counts as success, so the same folder can be filled again.
  bool ok = CopyFileW((built + L"setup.exe").c_str(), (folder + L"setup.exe").c_str(), FALSE) &&
            CopyFileW((built + L"License.txt").c_str(), (folder + L"License.txt").c_str(), FALSE) &&
            (CreateDirectoryW((folder + L"Program Files").c_str(), nullptr) ||
             GetLastError() == ERROR_ALREADY_EXISTS);
  if (ok && withMainProgram)
    ok = CopyFileW((built + L"Program Files\\Quellsafe.exe").c_str(), (folder + L"Program Files\\Quellsafe.exe").c_str(),
                   FALSE);
  if (ok && with9xProgram)
    ok = CopyFileW((built + L"Program Files\\QS8_W95.exe").c_str(), (folder + L"Program Files\\QS8_W95.exe").c_str(),
                   FALSE);
  // A few files of the distribution are not the distribution its manifest names: this setup.exe carries none.
  if (ok) ok = RemoveManifest(folder + L"setup.exe");
  return ok;
}

bool RemoveManifest(const std::wstring& setupPath) {
  HANDLE update = BeginUpdateResourceW(setupPath.c_str(), FALSE);
  if (!update) return false;
  // One zero byte, which the setup reads as no manifest: Wine keeps a resource deleted with no data as it was.
  static char nothing[1] = {};
  UpdateResourceW(update, MAKEINTRESOURCEW(10), MAKEINTRESOURCEW(300), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), nothing,
                  1);
  // UpdateResourceW only collects the change; this call writes it to the file, FALSE meaning that
  // the changes are not discarded.
  return EndUpdateResourceW(update, FALSE) != FALSE;
}

// True for a folder as well as a file.
bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::vector<BYTE> ReadWholeFile(const std::wstring& path) {
  // Returned empty for a file that can't be opened, just as for one with no content.
  std::vector<BYTE> bytes;
  // Others may be writing it (a stand-in program its journal line): a read must not make their open fail.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  BYTE chunk[4096];
  // At the end of the file ReadFile succeeds with zero bytes, which ends the loop; a failed read
  // ends it too and keeps the bytes read so far.
  DWORD read = 0;
  while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read) bytes.insert(bytes.end(), chunk, chunk + read);
  CloseHandle(file);
  return bytes;
}

bool WriteWholeFile(const std::wstring& path, const void* data, size_t size) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // With size 0 nothing is written and written stays 0, so an empty file still counts as a success
  // below.
  const BOOL ok = size == 0 || WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr);
  CloseHandle(file);
  return ok && written == size;
}

std::wstring BesideThisProgram(const wchar_t* name) {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder = path;
  // Keeps the backslash: "C:\t\robot_tests.exe" is cut to "C:\t\".
  folder.resize(folder.rfind(L'\\') + 1);
  return folder + name;
}

std::string ReportValue(const std::string& report, const std::string& name) {
  const size_t at = report.find(name + "=");
  if (at == std::string::npos) return "";
  const size_t start = at + name.size() + 1;
  // In "a=5\nb=7\n" the name "a" gives start 2 and a line end at 3, so one character, "5". On a
  // last line without a line end the count is huge and substr stops at the end of the text.
  return report.substr(start, report.find('\n', start) - start);
}

void SetWineVersionFor(const std::wstring& program, const std::wstring& version) {
  const std::wstring key = L"Software\\Wine\\AppDefaults\\" + program;
  if (version.empty()) {
    // Removes the program's whole key with all its values, not just Version.
    RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
    return;
  }
  HKEY handle = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr) !=
      ERROR_SUCCESS)
    return;
  // The size is in bytes and includes the closing zero: "win98" gives (5 + 1) * 2 = 12.
  RegSetValueExW(handle, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                 static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(handle);
}

// Owner and list point into the descriptor's own memory, so they are valid only while this object
// lives, and a copy would free that memory twice. When the text can't be read all three stay null.
DescriptorFromText::DescriptorFromText(const wchar_t* text) {
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text, SDDL_REVISION_1, &descriptor_, nullptr)) return;
  BOOL defaulted = FALSE, present = FALSE;
  GetSecurityDescriptorOwner(descriptor_, &owner_, &defaulted);
  GetSecurityDescriptorDacl(descriptor_, &present, &access_, &defaulted);
  if (!present) access_ = nullptr;
}

DescriptorFromText::~DescriptorFromText() {
  // The conversion allocates the descriptor for the caller, who must release it with LocalFree.
  if (descriptor_) LocalFree(descriptor_);
}

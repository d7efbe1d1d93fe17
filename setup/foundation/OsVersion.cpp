#include "OsVersion.h"

#include "FormatW.h"
#include "Handles.h"
#include "SystemLibrary.h"

namespace {

OSVERSIONINFOA ReadVersion() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  GetVersionExA(&info);
  return info;
}

// Service functions are looked up at run time: the 95/98/Me family has none.
bool RealOpenServiceManager() {
  // GetModuleHandle finds only a library already loaded and adds no reference, so nothing is
  // freed; if it is not loaded, the answer is false.
  HMODULE advapi = GetModuleHandleW(L"advapi32.dll");
  if (!advapi) return false;
  using OpenManagerFn = SC_HANDLE(WINAPI*)(LPCWSTR, LPCWSTR, DWORD);
  using CloseFn = BOOL(WINAPI*)(SC_HANDLE);
  auto openManager = LibraryEntry<OpenManagerFn>(advapi, "OpenSCManagerW");
  auto closeHandle = LibraryEntry<CloseFn>(advapi, "CloseServiceHandle");
  if (!openManager || !closeHandle) return false;
  SC_HANDLE manager = openManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!manager) return false;
  // Only whether the manager opens matters, so the handle is closed at once.
  closeHandle(manager);
  return true;
}

// Token functions are looked up at run time: a system that lacks them has no limited tokens.
bool RealReadElevationType(DWORD* elevationType) {
  HMODULE advapi = GetModuleHandleW(L"advapi32.dll");
  if (!advapi) return false;
  using OpenTokenFn = BOOL(WINAPI*)(HANDLE, DWORD, PHANDLE);
  using TokenInfoFn = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD, PDWORD);
  auto openToken = LibraryEntry<OpenTokenFn>(advapi, "OpenProcessToken");
  auto tokenInfo = LibraryEntry<TokenInfoFn>(advapi, "GetTokenInformation");
  if (!openToken || !tokenInfo) return false;
  UniqueHandle token;
  if (!openToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive())) return false;
  DWORD type = 0, returned = 0;
  const int kTokenElevationType = 18;
  if (!tokenInfo(token.Get(), kTokenElevationType, &type, sizeof type, &returned)) return false;
  *elevationType = type;
  return true;
}

enum class Cached { kUnknown, kFalse, kTrue };

// What the predicates learned of the system, asked once a process (or again after a reset).
struct OsFacts {
  Cached vista = Cached::kUnknown;
  Cached limited = Cached::kUnknown;
  Cached manage = Cached::kUnknown;
};
OsFacts& Facts() {
  static OsFacts facts;
  return facts;
}

}  // namespace

OsProbes& ActiveOsProbes() {
  static OsProbes probes{RealOpenServiceManager, RealReadElevationType};
  return probes;
}

void ResetOsPredicateCache() {
  Facts() = OsFacts{};
}

bool IsWin2000OrLater() { return ReadVersion().dwMajorVersion >= 5; }

bool IsXPOrLater() {
  const OSVERSIONINFOA v = ReadVersion();
  // 5.0 is Windows 2000 and fails; 5.1 (XP) and 5.2 pass.
  return v.dwMajorVersion >= 6 || (v.dwMajorVersion == 5 && v.dwMinorVersion != 0);
}

bool IsVistaOrLater() {
  Cached& vista = Facts().vista;
  if (vista == Cached::kUnknown) {
    const OSVERSIONINFOA v = ReadVersion();
    vista = (v.dwPlatformId == VER_PLATFORM_WIN32_NT && v.dwMajorVersion >= 6) ? Cached::kTrue : Cached::kFalse;
  }
  return vista == Cached::kTrue;
}

bool IsLimitedToken(bool refresh) {
  Cached& cached = Facts().limited;
  if (refresh || cached == Cached::kUnknown) {
    DWORD type = 0;
    const bool limited = IsVistaOrLater() && ActiveOsProbes().readElevationType(&type) && type == 3;
    cached = limited ? Cached::kTrue : Cached::kFalse;
  }
  return cached == Cached::kTrue;
}

bool CanManageServices() {
  if (ReadVersion().dwPlatformId != VER_PLATFORM_WIN32_NT) return true;
  Cached& manage = Facts().manage;
  if (manage == Cached::kUnknown) {
    manage = ActiveOsProbes().openServiceManagerWithAllAccess() ? Cached::kTrue : Cached::kFalse;
  }
  return manage == Cached::kTrue;
}

const wchar_t* OsDiagnosticLine() {
  static WString line;
  // The static text keeps the returned pointer valid after the call; while it is still empty, the
  // next call formats again.
  if (line.Empty()) {
    const OSVERSIONINFOA v = ReadVersion();
    FormatW(line, L"OS: PlatformId %X, Major %d, Minor %d, Build %d ", v.dwPlatformId, v.dwMajorVersion,
            v.dwMinorVersion, v.dwBuildNumber);
  }
  return line.c_str();
}

#include "LibrarySearch.h"

#include "TextLayer.h"

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

namespace {

// The libraries that the setup, the uninstaller and the system libraries they bind at run time (shell, COM, common
// dialogs, version, security, network, device setup, themes) load by bare name, where each Windows generation has
// them. Those the loader binds at start (kernel32, user32, gdi32, advapi32, msvcrt, the common controls) are there
// already; shell32, ole32 and comdlg32 are bound by full path at their first call, and the system's known libraries
// always come from the system folder (those listed are not known to every generation).
constexpr const wchar_t* kPreloadedLibraries[] = {
    L"version.dll",  L"shlwapi.dll",  L"oleaut32.dll", L"uxtheme.dll",  L"dwmapi.dll",   L"propsys.dll",  L"apphelp.dll",  L"cryptbase.dll", L"cryptsp.dll",
    L"rsaenh.dll",   L"ntmarta.dll",  L"userenv.dll",  L"profapi.dll",  L"secur32.dll",  L"sspicli.dll",
    L"netapi32.dll", L"netutils.dll", L"srvcli.dll",   L"wkscli.dll",   L"samcli.dll",   L"samlib.dll",
    L"wtsapi32.dll", L"winsta.dll",   L"linkinfo.dll", L"ntshrui.dll",  L"cscapi.dll",   L"msimg32.dll",
    L"clbcatq.dll",  L"setupapi.dll", L"cfgmgr32.dll", L"devobj.dll",   L"wintrust.dll", L"crypt32.dll",
    L"msasn1.dll",   L"imagehlp.dll", L"wininet.dll",  L"iertutil.dll", L"urlmon.dll",   L"ws2_32.dll",
    L"wsock32.dll",  L"mswsock.dll",  L"dnsapi.dll",   L"iphlpapi.dll", L"winnsi.dll",   L"rasadhlp.dll",
    L"wship6.dll",   L"powrprof.dll", L"slc.dll",      L"sxs.dll",
};

// How many libraries the restriction of this process loaded ahead.
int& Preloaded() {
  static int count = 0;
  return count;
}

FARPROC SystemLookup(HMODULE module, const char* name) { return module ? GetProcAddress(module, name) : nullptr; }

// Loads each listed library from the system folder; with the altered search path, the libraries it needs in turn
// are looked for beside it (in the system folder) before the program's folder. Kept loaded for the whole run.
int PreloadSystemLibraries() {
  wchar_t path[MAX_PATH];
  const UINT length = Sys::GetSystemDirectoryW(path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH - 20) return 0;
  path[length] = L'\\';
  int loaded = 0;
  for (const wchar_t* name : kPreloadedLibraries) {
    lstrcpynW(path + length + 1, name, MAX_PATH - length - 1);
    if (Sys::GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) continue;  // not on this generation
    HMODULE module;
    if (Sys::IsNarrowPlatform()) {
      char narrow[MAX_PATH];
      if (!WideCharToMultiByte(CP_ACP, 0, path, -1, narrow, MAX_PATH, nullptr, nullptr)) continue;
      module = LoadLibraryExA(narrow, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    } else {
      module = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    if (module) ++loaded;
  }
  return loaded;
}

}  // namespace

LibrarySearch RestrictLibrarySearch(LibraryEntryLookup lookup) {
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  using SetDllDirectoryFn = BOOL(WINAPI*)(LPCWSTR);
  if (!lookup) lookup = SystemLookup;
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  Preloaded() = 0;
  const auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn>(
      reinterpret_cast<void*>(lookup(kernel, "SetDefaultDllDirectories")));
  if (setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return LibrarySearch::SystemFolderOnly;
  const auto setDirectory =
      reinterpret_cast<SetDllDirectoryFn>(reinterpret_cast<void*>(lookup(kernel, "SetDllDirectoryW")));
  const bool dropped = setDirectory && setDirectory(L"");
  // The program's own folder is still searched first for every bare name: what is loaded now is not searched for.
  Preloaded() = PreloadSystemLibraries();
  return dropped ? LibrarySearch::CurrentFolderDropped : LibrarySearch::Unrestricted;
}

int PreloadedSystemLibraries() { return Preloaded(); }

const wchar_t* LibrarySearchName(LibrarySearch search) {
  switch (search) {
    case LibrarySearch::SystemFolderOnly:
      return L"the system folder only";
    case LibrarySearch::CurrentFolderDropped:
      return L"without the current folder; the system's libraries loaded from the system folder first";
    case LibrarySearch::Unrestricted:
      break;
  }
  return L"unrestricted (this Windows cannot restrict it); the system's libraries loaded from the system folder first";
}

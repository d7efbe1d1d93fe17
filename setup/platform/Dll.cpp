#include "Dll.h"

#include <cstdio>

#include "../foundation/DiagnosticLog.h"
#include "../foundation/LoggedMessageBox.h"
#include "../foundation/TextLayer.h"

namespace {

bool IsBareName(const wchar_t* name) {
  for (const wchar_t* p = name; *p; ++p) {
    if (*p == L'\\' || *p == L'/' || *p == L':') return false;
  }
  return true;
}

// NT takes the wide path; the 95/98/Me family the ANSI one, with a plain load as the last resort
// because some of those systems refuse LoadLibraryExA without flags.
HMODULE LoadByPath(const wchar_t* path, DWORD flags) {
  if (!Sys::IsNarrowPlatform()) return LoadLibraryExW(path, nullptr, flags);
  char narrow[MAX_PATH];
  if (!WideCharToMultiByte(CP_ACP, 0, path, -1, narrow, MAX_PATH, nullptr, nullptr)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  HMODULE module = LoadLibraryExA(narrow, nullptr, flags);
  if (!module && flags == 0) module = LoadLibraryA(narrow);
  return module;
}

// The failure boxes are narrow so that they work before any text layer decision matters.
void ShowNarrowError(const char* text) {
  if (MessagesUnattended()) {
    Diag::Line(L"Message \"Error\": %S (not shown: nobody is asked in this run)", text);
    return;
  }
  MessageBoxA(nullptr, text, "Error", MB_ICONHAND);
}

}  // namespace

bool ResolveLibraryPath(const wchar_t* name, wchar_t* path, size_t capacity) {
  if (!name || !path || capacity == 0) return false;
  const size_t nameLength = static_cast<size_t>(lstrlenW(name));
  if (!IsBareName(name)) {
    if (nameLength >= capacity) return false;
    lstrcpynW(path, name, static_cast<int>(capacity));
    return true;
  }
  wchar_t folder[MAX_PATH];
  const UINT folderLength = Sys::GetSystemDirectoryW(folder, MAX_PATH);
  if (folderLength == 0 || folderLength >= MAX_PATH) return false;
  const bool needsSeparator = folder[folderLength - 1] != L'\\';
  if (folderLength + (needsSeparator ? 1 : 0) + nameLength >= capacity) return false;
  lstrcpynW(path, folder, static_cast<int>(capacity));
  if (needsSeparator) lstrcatW(path, L"\\");
  lstrcatW(path, name);
  return true;
}

FARPROC CDll::DefaultProcLookup(HMODULE module, const char* name) { return GetProcAddress(module, name); }

CDll::~CDll() { Free(); }

void CDll::Free() {
  if (module) FreeLibrary(module);
  module = nullptr;
  status = kNotLoaded;
  lastFunction = nullptr;
  showErrors = false;
  moduleName[0] = L'\0';
}

bool CDll::Load(bool alteredSearchPath, const wchar_t* name, const char* firstFunction, int showErrorsFlag) {
  Free();
  showErrors = showErrorsFlag == 1;
  wchar_t path[MAX_PATH];
  DWORD error = ERROR_INVALID_PARAMETER;
  if (name && *name) {
    if (ResolveLibraryPath(name, path, MAX_PATH)) {
      module = LoadByPath(path, alteredSearchPath ? LOAD_WITH_ALTERED_SEARCH_PATH : 0);
      if (!module) error = GetLastError();
    } else {
      error = ERROR_FILENAME_EXCED_RANGE;
    }
  }
  if (!module) {
    if (showErrors) {
      char narrowName[MAX_PATH] = "";
      if (name) WideCharToMultiByte(CP_ACP, 0, name, -1, narrowName, MAX_PATH, nullptr, nullptr);
      narrowName[MAX_PATH - 1] = '\0';
      char text[MAX_PATH + 64];
      std::snprintf(text, sizeof text, "%s '%s'\nerr - %d", "Can not load module", narrowName,
                    static_cast<int>(error));
      ShowNarrowError(text);
    }
    status = kNotLoaded;
    return false;
  }
  status = kLoaded;
  lstrcpynW(moduleName, name, MAX_PATH);
  return firstFunction ? Lookup(firstFunction, showErrors) : true;
}

bool CDll::Lookup(const char* functionName, bool showErrorsNow, FARPROC* address) {
  if (address) *address = nullptr;
  if (!module || !functionName) return false;
  lastFunction = procLookup(module, functionName);
  status = lastFunction ? kLoaded : kLookupFailed;
  if (!lastFunction) {
    if (showErrorsNow) {
      char text[MAX_PATH];  // the box text is cut to 260 bytes
      std::snprintf(text, sizeof text, "Can not get procedure address - '%s'", functionName);
      ShowNarrowError(text);
    }
    return false;
  }
  if (address) *address = lastFunction;
  return true;
}

// setup.exe and the translation library (which it loads at its start) bind the shell32, ole32 and comdlg32 entries
// they call at their first call rather than when they are loaded: the first page needs none of them, and each
// brings further libraries whose loading the user would wait for.
//
// The headers declare these entries as imports, so every call goes through the import slot "__imp__<name>@<n>".
// This file defines those slots itself, so the linker takes no import of the library. Each slot starts at a
// stand-in that loads the library from the system folder (never by a bare name, which would search the
// program's own folder first where the search cannot be restricted), looks the entry up, puts it in the slot
// for every later call, and makes this call. When the library or the entry is missing, the call fails the way
// the entry reports a failure, and the next call tries again. An entry missing from this file links as a plain
// import, as before.
#include <windows.h>
#include <commdlg.h>
#include <objbase.h>
#include <shellapi.h>

#include "../foundation/SystemLibrary.h"

namespace {

HMODULE Bound(HMODULE& module, const wchar_t* fileName) {
  if (!module) module = LoadSystemLibrary(fileName).Release();  // kept for the rest of the run, as an import is
  return module;
}
HMODULE Shell32() {
  static HMODULE module;
  return Bound(module, L"shell32.dll");
}
HMODULE Ole32() {
  static HMODULE module;
  return Bound(module, L"ole32.dll");
}
HMODULE ComDlg32() {
  static HMODULE module;
  return Bound(module, L"comdlg32.dll");
}

// The entry, put in its import slot; nullptr when missing. Two threads binding at once store the same address.
template <typename Fn>
Fn Bind(HMODULE module, const char* name, void** slot) {
  const Fn entry = LibraryEntry<Fn>(module, name);
  if (entry) InterlockedExchangePointer(slot, reinterpret_cast<void*>(entry));
  return entry;
}

}  // namespace

// One import slot and its stand-in: BIND_ENTRY(library, name, stack bytes, result type, failure result, typed
// parameters, arguments).
#define BIND_ENTRY(library, name, bytes, Result, failure, parameters, arguments)                          \
  extern "C" void* name##Slot __asm__("__imp__" #name "@" #bytes);                                        \
  namespace {                                                                                             \
  Result WINAPI First##name parameters {                                                                  \
    const auto entry = Bind<decltype(&First##name)>(library(), #name, &name##Slot);                       \
    if (!entry) return failure;                                                                           \
    return entry arguments;                                                                               \
  }                                                                                                       \
  }                                                                                                       \
  void* name##Slot = reinterpret_cast<void*>(&First##name);

// The failure of an entry without a result is doing nothing.
#define NOTHING

BIND_ENTRY(Shell32, ShellExecuteW, 24, HINSTANCE, reinterpret_cast<HINSTANCE>(SE_ERR_DLLNOTFOUND),
           (HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR folder, INT show),
           (owner, verb, file, parameters, folder, show))
BIND_ENTRY(Shell32, ShellExecuteA, 24, HINSTANCE, reinterpret_cast<HINSTANCE>(SE_ERR_DLLNOTFOUND),
           (HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR folder, INT show),
           (owner, verb, file, parameters, folder, show))
BIND_ENTRY(Shell32, SHGetFileInfoA, 20, DWORD_PTR, 0,
           (LPCSTR path, DWORD attributes, SHFILEINFOA* info, UINT size, UINT flags),
           (path, attributes, info, size, flags))

BIND_ENTRY(Ole32, CoInitialize, 4, HRESULT, E_FAIL, (LPVOID reserved), (reserved))
BIND_ENTRY(Ole32, CoUninitialize, 0, void, NOTHING, (), ())
BIND_ENTRY(Ole32, OleInitialize, 4, HRESULT, E_FAIL, (LPVOID reserved), (reserved))
BIND_ENTRY(Ole32, OleUninitialize, 0, void, NOTHING, (), ())
BIND_ENTRY(Ole32, CoTaskMemFree, 4, void, NOTHING, (LPVOID memory), (memory))
BIND_ENTRY(Ole32, CoCreateInstance, 20, HRESULT, REGDB_E_CLASSNOTREG,
           (REFCLSID classId, LPUNKNOWN outer, DWORD context, REFIID interfaceId, LPVOID* object),
           (classId, outer, context, interfaceId, object))

BIND_ENTRY(ComDlg32, GetOpenFileNameW, 4, BOOL, FALSE, (LPOPENFILENAMEW request), (request))
BIND_ENTRY(ComDlg32, GetOpenFileNameA, 4, BOOL, FALSE, (LPOPENFILENAMEA request), (request))
BIND_ENTRY(ComDlg32, GetSaveFileNameW, 4, BOOL, FALSE, (LPOPENFILENAMEW request), (request))
BIND_ENTRY(ComDlg32, GetSaveFileNameA, 4, BOOL, FALSE, (LPOPENFILENAMEA request), (request))


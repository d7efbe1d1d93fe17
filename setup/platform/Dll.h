#pragma once
// A library bound at run time: loads it, looks functions up by name and keeps the last address,
// so that a missing library or function is a false result for the caller instead of a failed start.
#include <windows.h>

class CDll {
 public:
  enum Status : DWORD { kLoaded = 0, kNotLoaded = 1, kLookupFailed = 2 };
  // How names are resolved to addresses; tests hand in a table that lacks some functions.
  using ProcLookup = FARPROC (*)(HMODULE module, const char* name);

  CDll() = default;
  ~CDll();
  CDll(const CDll&) = delete;
  CDll& operator=(const CDll&) = delete;

  // Frees any held library and loads `name`. A bare file name is taken from the system folder, a path
  // as given. showErrors counts only when it is exactly 1. With a first function name the result is
  // that lookup's.
  bool Load(bool alteredSearchPath, const wchar_t* name, const char* firstFunction, int showErrors);
  // False with no library held; status 0 when found, 2 when not. `address` (optional) gets the result.
  bool Lookup(const char* functionName, bool showErrors, FARPROC* address = nullptr);
  void Free();

  HMODULE Module() const { return module; }
  DWORD GetStatus() const { return status; }
  FARPROC LastFunction() const { return lastFunction; }
  bool ShowsErrors() const { return showErrors; }
  const wchar_t* ModuleName() const { return moduleName; }
  void SetProcLookup(ProcLookup lookup) { procLookup = lookup ? lookup : DefaultProcLookup; }
  static FARPROC DefaultProcLookup(HMODULE module, const char* name);

 protected:
  HMODULE module = nullptr;
  DWORD status = kNotLoaded;
  FARPROC lastFunction = nullptr;
  bool showErrors = false;
  wchar_t moduleName[MAX_PATH] = {};
  ProcLookup procLookup = DefaultProcLookup;
};

// The system folder path of a bare library name; a name with a folder part is copied as it is.
// False when the result does not fit in `capacity` characters.
bool ResolveLibraryPath(const wchar_t* name, wchar_t* path, size_t capacity);

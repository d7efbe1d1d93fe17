#include "CommandRecords.h"

#include <cwchar>

#include "PathGuard.h"
#include "UndoDispatch.h"
#include "foundation/DiagnosticLog.h"
#include "foundation/Handles.h"
#include "foundation/SystemLibrary.h"
#include "foundation/RunProgram.h"
#include "foundation/TextLayer.h"
#include "platform/Wow64.h"

namespace {

bool IsMissingFileError(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// The programs the setup records to run at removal, by kind; nothing else is run.
constexpr const wchar_t* kUninstallPrograms[] = {L"QSWipeTM.exe", L"QSWipeSvc.exe", L"qsveserv.exe"};
constexpr const wchar_t* kBusDriverPrograms[] = {L"insqsbus.exe"};
constexpr const wchar_t* kFirstPrograms[] = {L"qsfmgr.exe"};
constexpr const wchar_t* kRemovalLibraries[] = {L"qsgpupdt.dll"};

template <size_t N>
bool HasListedName(const wchar_t* path, const wchar_t* const (&names)[N]) {
  const wchar_t* separator = wcsrchr(path, L'\\');
  const wchar_t* name = separator ? separator + 1 : path;
  for (const wchar_t* listed : names)
    if (lstrcmpiW(name, listed) == 0) return true;
  return false;
}

bool IsListedProgram(DWORD kind, const wchar_t* path) {
  switch (kind) {
    case kLogKindUninstallCommand: return HasListedName(path, kUninstallPrograms);
    case kLogKindBusDriverRemoval: return HasListedName(path, kBusDriverPrograms);
    case kLogKindFirstCommand: return HasListedName(path, kFirstPrograms);
    default: return false;
  }
}

// Runs the command and waits for it; its exit code goes to *exitCode (0 when it did not run) and whether it ran to
// *ran. A program that is gone has nothing left to undo.
bool RunAndWait(const LogRecord& record, bool hidden, DWORD* exitCode, bool* ran) {
  *exitCode = 0;
  *ran = false;
  // The setup always quotes the program: an unquoted path with blanks would be read differently by the system.
  if (record.text[0] != L'"') return false;
  wchar_t program[MAX_PATH];
  const wchar_t* parameters = nullptr;
  if (!SplitCommandLine(record.text, program, &parameters)) return false;
  // Only one of the product's own programs, named by its full path, where the installation put it.
  wchar_t normalized[MAX_PATH];
  if (!NormalizeLoggedPath(program, normalized) || !IsListedProgram(KindOf(record), normalized)) return false;
  // A program that is not there has nothing to undo, wherever the log says it is: an installation rolled back
  // before its copy reached the program (or one into a folder it did not make, so unknown to the guard here).
  DWORD missingError = ERROR_SUCCESS;
  {
    WowRedirectionGuard redirection(Is64BitSide(record));
    if (Sys::GetFileAttributesW(normalized) == INVALID_FILE_ATTRIBUTES) missingError = GetLastError();
  }
  if (missingError != ERROR_SUCCESS) return IsMissingFileError(missingError);
  if (!MayRunProgramAt(normalized)) return false;
  wchar_t folder[MAX_PATH];
  lstrcpynW(folder, normalized, MAX_PATH);
  wchar_t* lastSeparator = wcsrchr(folder, L'\\');
  if (lastSeparator) lastSeparator[lastSeparator - folder <= 2 ? 1 : 0] = L'\0';

  WowRedirectionGuard redirection(Is64BitSide(record));
  RunProgramOptions options;
  options.wait = true;
  options.hidden = hidden;
  options.workingFolder = folder;
  options.applicationName = normalized;  // the file checked above, whatever the command line may be read as
  DWORD result = 0;
  const HANDLE started = RunProgram(record.text, options, &result);
  if (started == INVALID_HANDLE_VALUE) return IsMissingFileError(result);
  if (started) CloseHandle(started);
  *exitCode = result;
  *ran = true;
  return true;
}

// "<library>$Remove$<program>": loads the library by its full path and calls its removal entry.
bool CallRemoveEntry(const LogRecord& record) {
  const wchar_t* separator = wcsstr(record.text, kRemoveEntrySeparator);
  if (!separator || separator - record.text >= MAX_PATH) return false;
  wchar_t libraryText[MAX_PATH];
  lstrcpynW(libraryText, record.text, static_cast<int>(separator - record.text) + 1);
  wchar_t library[MAX_PATH];
  wchar_t program[MAX_PATH];
  if (!NormalizeLoggedPath(libraryText, library) ||
      !NormalizeLoggedPath(separator + wcslen(kRemoveEntrySeparator), program) ||
      !HasListedName(library, kRemovalLibraries) || !MayRunProgramAt(library)) {
    return false;
  }
  WowRedirectionGuard redirection(Is64BitSide(record));
  if (Sys::GetFileAttributesW(library) == INVALID_FILE_ATTRIBUTES) return IsMissingFileError(GetLastError());
  // The library's own folder is searched for what it imports, never the current folder first.
  UniqueModule module(LoadLibraryExW(library, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  if (!module) return false;
  auto remove = LibraryEntry<LibraryRemoveEntry>(module.Get(), kLibraryRemoveEntryName);
  return remove && remove(program) == 0;
}

}  // namespace

FirstCommandsVerdict RunFirstCommands(const std::vector<LogRecord>& records, UndoContext& context) {
  for (size_t index : UndoOrder(records)) {
    const LogRecord& record = records[index];
    if (KindOf(record) != kLogKindFirstCommand) break;  // they come first in the undo order
    // The volume-encryption manager may have to talk to the user before it lets go. One that cannot be asked
    // (missing, refused by the guards, or failing to start) has not said yes: nothing may go.
    DWORD exitCode = 0;
    bool ran = false;
    if (!RunAndWait(record, false, &exitCode, &ran) || !ran) {
      ++context.failures;
      ReportUndo(record, false);
      Diag::Line(L"The removal is refused: %s could not be asked", record.text);
      return FirstCommandsVerdict::Refused;
    }
    // A refusal: volumes are still encrypted, and removing the filter and drivers would make them unreadable.
    if (exitCode != 0) {
      Diag::Line(L"The removal is refused: %s ended with exit code %lu", record.text, static_cast<unsigned long>(exitCode));
      return FirstCommandsVerdict::Refused;
    }
    ReportUndo(record, true);
  }
  return FirstCommandsVerdict::Allowed;
}

bool UndoCommandRecord(const LogRecord& record, UndoContext&) {
  DWORD exitCode = 0;
  bool ran = false;
  switch (KindOf(record)) {
    case kLogKindFirstCommand:
      return RunAndWait(record, false, &exitCode, &ran);
    case kLogKindUninstallCommand:
    case kLogKindBusDriverRemoval:
      return RunAndWait(record, true, &exitCode, &ran);
    case kLogKindWipeRemoval:
      return CallRemoveEntry(record);
    default:
      return false;
  }
}

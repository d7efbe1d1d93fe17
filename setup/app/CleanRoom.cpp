#include "CleanRoom.h"

#include "../engine/DistributionManifest.h"
#include "../engine/DistributionStage.h"
#include "../log/RunningLogPlace.h"
#include "../foundation/DiagnosticLog.h"
#include "../foundation/FormatW.h"
#include "../foundation/Handles.h"
#include "../foundation/PathLinks.h"
#include "../foundation/RunningImageCopy.h"
#include "../foundation/TextLayer.h"

namespace {

// No switch of the command line begins with a slash, so the marker cannot be read as one of the user's.
constexpr wchar_t kMarker[] = L"/QSStagedFrom:\"";
constexpr int kCommandLineChars = 32768;

// The folder part of `path`, with its closing backslash.
bool FolderOf(const wchar_t* path, wchar_t (&folder)[kPathChars]) {
  int slash = -1;
  for (int i = 0; path[i]; ++i)
    if (path[i] == L'\\') slash = i;
  if (slash < 0 || slash + 1 >= kPathChars) return false;
  lstrcpynW(folder, path, slash + 2);
  return true;
}

}  // namespace

bool TakeStageMarker(const wchar_t** arguments, wchar_t (&source)[kPathChars]) {
  const wchar_t* p = *arguments;
  const int prefix = lstrlenW(kMarker);
  if (!p || wcsncmp(p, kMarker, prefix) != 0) return false;
  p += prefix;
  int length = 0;
  while (p[length] && p[length] != L'"') ++length;
  if (p[length] != L'"' || length == 0 || length >= kPathChars || p[length - 1] != L'\\') return false;
  lstrcpynW(source, p, length + 1);
  p += length + 1;
  if (*p && *p != L' ' && *p != L'\t') return false;
  while (*p == L' ' || *p == L'\t') ++p;
  *arguments = p;
  return true;
}

bool RunsFromStage(const wchar_t* modulePath, const wchar_t** why) {
  *why = L"this setup.exe does not run from a stage of the setup";
  wchar_t logFolder[MAX_PATH], folder[kPathChars];
  if (!RunningLogFolder(logFolder) || !FolderOf(modulePath, folder)) return false;
  const int logLength = lstrlenW(logFolder);
  if (CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, folder, logLength, logFolder, logLength) != CSTR_EQUAL ||
      folder[logLength] != L'\\')
    return false;
  // Directly below it: "Stage-<hex>\".
  wchar_t name[kPathChars];
  lstrcpynW(name, folder + logLength + 1, kPathChars);
  const int nameLength = lstrlenW(name);
  if (nameLength < 2) return false;
  name[nameLength - 1] = L'\0';
  for (const wchar_t* c = name; *c; ++c)
    if (*c == L'\\' || *c == L'/') return false;
  if (!IsStageFolderName(name)) return false;
  // Judged as it is now: the running-log folder as the setup accepts it, the stage itself no link.
  *why = L"the folder it runs from is not one only administrators can change";
  if (Sys::GetFileAttributesW(logFolder) == INVALID_FILE_ATTRIBUTES || !PrepareRunningLogFolder(logFolder))
    return false;
  folder[lstrlenW(folder) - 1] = L'\0';
  wchar_t link[MAX_PATH];
  if (FindLinkOnPath(folder, link)) return false;
  UniqueHandle held(Sys::CreateFileW(folder, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                     nullptr));
  BY_HANDLE_FILE_INFORMATION information;
  if (!held || !GetFileInformationByHandle(held.Get(), &information) ||
      !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || !OpenedAsNamed(held.Get(), folder))
    return false;
  *why = nullptr;
  return true;
}

bool RunFromStage(const wchar_t* arguments, int* exitCode) {
  // The 95/98/Me family has no access lists: no folder there is one only administrators can change.
  if (Sys::IsNarrowPlatform()) return false;
  ManifestSource manifest;
  int badLine = 0;
  RunManifest(&manifest, &badLine);
  // Without a manifest (a developer's build) nothing is staged; a damaged one is refused by the run itself.
  if (manifest != ManifestSource::Loaded) return false;
  wchar_t module[kPathChars], source[kPathChars], stage[kPathChars], staged[kPathChars];
  const DWORD moduleLength = Sys::GetModuleFileNameW(nullptr, module, kPathChars);
  if (moduleLength == 0 || moduleLength >= kPathChars || !FolderOf(module, source)) return false;
  if (!OpenDistributionStage(source) || !DistributionStageFolder(stage) ||
      !FormatFits(staged, kPathChars, L"%ssetup.exe", stage)) {
    Diag::Line(L"Library search: no stage for setup.exe; it runs from the distribution");
    CloseDistributionStage();
    return false;
  }
  DWORD error = 0;
  const ImageCopyFault fault = CopyRunningImage(module, staged, &error);
  if (fault != ImageCopyFault::None) {
    if (fault == ImageCopyFault::NotThisImage)
      Diag::Line(L"Library search: %s is not the program that runs; setup.exe runs from the distribution", module);
    else
      Diag::Failure(fault == ImageCopyFault::CannotRead ? L"reading" : L"staging",
                    fault == ImageCopyFault::CannotRead ? module : staged, error);
    CloseDistributionStage();
    return false;
  }
  static wchar_t commandLine[kCommandLineChars];
  if (!FormatFits(commandLine, kCommandLineChars, L"\"%s\" %s%s\" %s", staged, kMarker, source,
                  arguments ? arguments : L"")) {
    Diag::Line(L"Library search: the command line does not fit the staged run's; setup.exe runs from the distribution");
    CloseDistributionStage();
    return false;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  STARTUPINFOW own{};
  own.cb = sizeof own;
  GetStartupInfoW(&own);
  startup.dwFlags = own.dwFlags & STARTF_USESHOWWINDOW;
  startup.wShowWindow = own.wShowWindow;
  Diag::Line(L"Library search: this Windows lacks SetDefaultDllDirectories; the run restarts from the stage: %s",
             staged);
  // The staged run goes on in this log; its lines must not meet this process's.
  Diag::Stop();
  // The copy keeps this run's current folder: relative names on the command line (-L) mean what they meant. Its
  // libraries are not looked for there: those the loader binds come from the system folder before it, and the copy
  // drops it from the search first thing, as this run did.
  PROCESS_INFORMATION process{};
  const bool started = Sys::CreateProcessW(staged, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                           &startup, &process) != FALSE;
  const DWORD startError = started ? 0 : GetLastError();
  DWORD code = 0;
  if (started) {
    UniqueHandle processHandle(process.hProcess);
    UniqueHandle threadHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    if (!GetExitCodeProcess(process.hProcess, &code)) code = 0;
  }
  Diag::Start(true);
  if (!started) {
    Diag::Failure(L"starting the staged", staged, startError);
    Diag::Line(L"Library search: setup.exe runs from the distribution instead, with the system's libraries loaded "
               L"from the system folder first");
    CloseDistributionStage();
    return false;
  }
  CloseDistributionStage();
  Diag::Line(L"Library search: the staged run ended with exit code %lu; its stage is removed",
             static_cast<unsigned long>(code));
  *exitCode = static_cast<int>(code);
  return true;
}

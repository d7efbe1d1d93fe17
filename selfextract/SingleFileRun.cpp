#include "SingleFileRun.h"

#include <string>
#include <vector>

#include "../setup/foundation/DiagnosticLog.h"
#include "../setup/foundation/FormatW.h"
#include "../setup/foundation/LoggedMessageBox.h"
#include "../setup/foundation/RunProgram.h"
#include "../setup/foundation/SystemErrorText.h"
#include "../setup/foundation/TextLayer.h"
#include "ContainerReader.h"
#include "FileSource.h"
#include "Unpack.h"
#include "UnpackFolder.h"
#include "resources/resource.h"

namespace {

// Removing the folder waits this long for programs started from it (a rollback's uninstaller) to end.
constexpr DWORD kRemoveWaitMs = 60 * 1000;

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Lines for the diagnostic log, written once it is known whether setup.exe ran: then they go on at the end of its
// log, so that one file tells the whole run; otherwise they start a log of their own.
std::vector<std::wstring>& Notes() {
  static std::vector<std::wstring> notes;
  return notes;
}

void Note(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  WString line;
  FormatV(line, format, args);
  va_end(args);
  Notes().push_back(line.c_str());
}

// Where -L sends the log (a relative name in the current folder, as the setup takes it), else its usual place.
void WriteNotes(const SingleFileSwitches& switches, bool afterSetup) {
  wchar_t full[MAX_PATH];
  DWORD error = 0;
  const DWORD length = switches.logFile[0] ? GetFullPathNameW(switches.logFile, MAX_PATH, full, nullptr) : 0;
  if (length == 0 || length >= MAX_PATH || !Diag::StartAt(full, afterSetup, &error)) Diag::Start(afterSetup);
  for (const std::wstring& note : Notes()) Diag::Line(L"%s", note.c_str());
  Notes().clear();
}

void NoteLeftFolder(const wchar_t* folder, bool removed) {
  Note(removed ? L"Single file: removed %s, left by a run that ended before it could"
               : L"Single file: FAILED: removing %s, left by a run that ended before it could",
       folder);
}

std::wstring Text(HINSTANCE instance, UINT id) {
  wchar_t text[1024];
  if (Sys::LoadStringW(instance, id, text, ARRAYSIZE(text)) <= 0) return L"<NULL>";
  return text;
}

std::wstring ErrorText(DWORD error) {
  wchar_t text[512];
  SystemErrorText(error, text, ARRAYSIZE(text));
  return text;
}

// Ends a run before setup.exe: the log says why, a message box too unless the run is silent.
int Refuse(HINSTANCE instance, const SingleFileSwitches& switches, const std::wstring& message) {
  Note(L"Single file: FAILED: %s", message.c_str());
  const int code = switches.zeroSuccess ? 1 : 0;
  Note(L"Single file ends with exit code %d: failure", code);
  WriteNotes(switches, false);
  if (!switches.silent)
    LoggedMessageBox(nullptr, message.c_str(), Text(instance, IDS_TITLE).c_str(), MB_OK | MB_ICONERROR | MB_TOPMOST);
  return code;
}

std::wstring Formatted(HINSTANCE instance, UINT id, const wchar_t* a, const wchar_t* b, const wchar_t* c = L"") {
  WString text;
  FormatW(text, Text(instance, id).c_str(), a, b, c);
  return text.c_str();
}

}  // namespace

SingleFileSwitches ReadSingleFileSwitches(const wchar_t* arguments) {
  SingleFileSwitches switches;
  const wchar_t* p = arguments ? arguments : L"";
  // A value: quoted up to the next quote, else up to the next blank; copied to `out` when it fits.
  const auto readValue = [&p](wchar_t* out) {
    while (IsBlank(*p)) ++p;
    const wchar_t* start = p;
    const wchar_t* end;
    if (*p == L'"') {
      ++start;
      end = wcschr(start, L'"');
      if (!end) end = start + wcslen(start);
      p = *end ? end + 1 : end;
    } else {
      while (*p && !IsBlank(*p)) ++p;
      end = p;
    }
    if (out && end - start < MAX_PATH) lstrcpynW(out, start, static_cast<int>(end - start) + 1);
  };
  for (;;) {
    while (IsBlank(*p)) ++p;
    if (!*p) break;
    if (p[0] != L'-' || p[1] < L'A' || p[1] > L'Z') {
      readValue(nullptr);  // a token that is no switch: the setup refuses it
      continue;
    }
    const wchar_t letter = p[1];
    p += 2;
    const bool alone = !*p || IsBlank(*p);
    if ((letter == L'S' || letter == L'B' || letter == L'Q') && alone) switches.silent = true;
    if ((letter == L'Z' || letter == L'B') && alone) switches.zeroSuccess = true;
    if (letter == L'L') {
      readValue(switches.logFile);
    } else if (letter == L'P' || letter == L'G' || letter == L'R' || letter == L'N' || letter == L'I') {
      readValue(nullptr);
    } else if (!alone) {
      readValue(nullptr);
    }
  }
  return switches;
}

int RunSingleFile(HINSTANCE instance, const wchar_t* self, const wchar_t* unpackParent, const wchar_t* arguments) {
  const SingleFileSwitches switches = ReadSingleFileSwitches(arguments);
  Note(L"Quellsafe single file %s started: %s", self, arguments);

  // Everything is checked before anything is unpacked.
  const DWORD checkStart = GetTickCount();
  FileSource source;
  DWORD error = ERROR_SUCCESS;
  if (!source.Open(self, &error))
    return Refuse(instance, switches, Formatted(instance, IDS_DAMAGED, self, ErrorText(error).c_str()));
  ContainerCheck check;
  if (!CheckContainer(source, &check)) {
    std::wstring why = ContainerFaultText(check.fault);
    if (!check.member.empty()) why += L" (" + check.member + L")";
    return Refuse(instance, switches, Formatted(instance, IDS_DAMAGED, self, why.c_str()));
  }
  Note(L"Single file: %u files, %I64u bytes, match their SHA-256 (%lu ms)", static_cast<unsigned>(check.members.size()),
       check.payloadBytes, GetTickCount() - checkStart);

  RemoveLeftUnpackFolders(unpackParent, NoteLeftFolder);
  UnpackFolder folder;
  if (!folder.Make(unpackParent, &error))
    return Refuse(instance, switches, Formatted(instance, IDS_UNPACK_FAILED, self, unpackParent, ErrorText(error).c_str()));
  std::wstring failed;
  if (!UnpackMembers(source, check, folder.Distribution(), &failed, &error)) {
    const std::wstring place = std::wstring(folder.Distribution()) + failed;
    folder.Remove(kRemoveWaitMs);
    return Refuse(instance, switches, Formatted(instance, IDS_UNPACK_FAILED, self, place.c_str(), ErrorText(error).c_str()));
  }
  Note(L"Single file: unpacked into %s", folder.Distribution());

  // setup.exe with the same command line; the quotes keep a path with blanks one program name.
  wchar_t setup[MAX_PATH];
  WString commandLine;
  if (!FormatFits(setup, MAX_PATH, L"%ssetup.exe", folder.Distribution())) {
    folder.Remove(kRemoveWaitMs);
    return Refuse(instance, switches, Formatted(instance, IDS_START_FAILED, self, ErrorText(ERROR_FILENAME_EXCED_RANGE).c_str()));
  }
  commandLine.Assign(L"\"");
  commandLine.Append(setup);
  commandLine.Append(L"\" ");
  commandLine.Append(arguments);
  RunProgramOptions options;
  options.wait = true;
  options.applicationName = setup;
  DWORD exitCode = 0;
  if (RunProgram(commandLine.c_str(), options, &exitCode) == INVALID_HANDLE_VALUE) {
    folder.Remove(kRemoveWaitMs);
    return Refuse(instance, switches, Formatted(instance, IDS_START_FAILED, self, ErrorText(exitCode).c_str()));
  }
  const std::wstring unpacked = folder.Path();
  const bool removed = folder.Remove(kRemoveWaitMs);
  Note(removed ? L"Single file: removed %s" : L"Single file: FAILED: removing %s; the next run removes it",
       unpacked.c_str());
  Note(L"Single file ends with setup.exe's exit code %lu", exitCode);
  WriteNotes(switches, true);
  return static_cast<int>(exitCode);
}

#include "UsageViewer.h"

#include "../foundation/FormatW.h"
#include "../foundation/Handles.h"
#include "../foundation/LoggedMessageBox.h"
#include "../foundation/RunProgram.h"
#include "../foundation/TextLayer.h"
#include "../platform/LogFileSecurity.h"
#include "../ui/MessageBox.h"
#include "SetupApp.h"

namespace {

bool WriteAll(HANDLE file, const void* data, DWORD size) {
  DWORD written = 0;
  return WriteFile(file, data, size, &written, nullptr) && written == size;
}

bool RunEditorAndWait(const wchar_t* path) {
  wchar_t windows[kPathChars];
  const UINT length = Sys::GetWindowsDirectoryW(windows, kPathChars);
  if (length == 0 || length >= static_cast<UINT>(kPathChars)) return false;
  WString editor, commandLine;
  FormatW(editor, L"%s%snotepad.exe", windows, windows[length - 1] == L'\\' ? L"" : L"\\");
  FormatW(commandLine, L"\"%s\" \"%s\"", editor.c_str(), path);
  RunProgramOptions options;
  options.wait = true;
  DWORD exitCode = 0;
  return RunProgram(commandLine.c_str(), options, &exitCode) != INVALID_HANDLE_VALUE;
}

}  // namespace

bool WriteUsageFile(const wchar_t* path, const wchar_t* text) {
  // Never a file (or link) that is there already: the setup may run elevated, the folder is the user's.
  UniqueHandle file(Sys::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  static const BYTE kByteOrderMark[2] = {0xFF, 0xFE};
  static const wchar_t kLineEnd[2] = {L'\r', L'\n'};
  if (!WriteAll(file.Get(), kByteOrderMark, sizeof kByteOrderMark)) return false;
  const wchar_t* line = text;
  while (*line) {
    const wchar_t* end = line;
    while (*end && *end != L'\n') ++end;
    const DWORD bytes = static_cast<DWORD>(end - line) * sizeof(wchar_t);
    if (bytes && !WriteAll(file.Get(), line, bytes)) return false;
    if (!WriteAll(file.Get(), kLineEnd, sizeof kLineEnd)) return false;
    line = *end ? end + 1 : end;
  }
  return true;
}

void ShowUsageInViewer(const wchar_t* title, const wchar_t* text) {
  // Nobody would close the editor: the text goes to the log as an unanswered message.
  if (MessagesUnattended()) {
    SetupMessageBox(g_setup.wizardOwner, text, title, MB_OK);
    return;
  }
  // A folder of this run's own in the temporary folder, made with the protected list, holds the file under the
  // title the editor shows: nobody can have put a file or link there first.
  wchar_t temp[kPathChars], folder[kPathChars], path[kPathChars];
  bool shown = false;
  const DWORD tempLength = Sys::GetTempPathW(kPathChars, temp);
  LogFileSecurity security(true);
  if (tempLength > 0 && tempLength < static_cast<DWORD>(kPathChars) && !security.Missing() &&
      Sys::GetTempFileNameW(temp, L"QSU", 0, folder)) {
    Sys::DeleteFileW(folder);
    if (Sys::CreateDirectoryW(folder, security.Attributes())) {
      if (FormatFits(path, kPathChars, L"%s\\%s", folder, title) && WriteUsageFile(path, text)) {
        shown = RunEditorAndWait(path);
        Sys::DeleteFileW(path);
      }
      Sys::RemoveDirectoryW(folder);
    }
  }
  if (!shown) SetupMessageBox(g_setup.wizardOwner, text, title, MB_OK);
}

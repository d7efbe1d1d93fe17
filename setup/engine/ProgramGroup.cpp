#include "ProgramGroup.h"

#include <objbase.h>

#include "log/EngineContext.h"
#include "../foundation/FormatW.h"
#include "../resources/resource.h"
#include "log/EngineMessages.h"
#include "log/ProgressDisplay.h"

namespace {

constexpr DWORD kStatusPauseMs = 1000;

// Shows the wait cursor while it lives and puts the previous cursor back.
class WaitCursor {
 public:
  WaitCursor() : previous_(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { SetCursor(previous_); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  HCURSOR previous_;
};

void ShowStatus(HWND statusWindow) {
  Engine().progressDisplay->ShowStatus(statusWindow, MessageText(IDS_CREATING_PROGRAM_GROUP, 0));
  // Holds the calling thread for a second so that the text can be read.
  Sleep(kStatusPauseMs);
}

}  // namespace

bool ProgramGroupPath(wchar_t (&path)[MAX_PATH]) {
  const RunInputs& app = Inputs();
  // No separator is put in, so programsFolder has to end in a backslash.
  return FormatFits(path, MAX_PATH, L"%s%s", app.programsFolder, app.programGroupName);
}

bool CreateProgramGroup(HWND statusWindow, const wchar_t* groupFolder, ProgramGroupFill fill) {
  bool created;
  {
    WaitCursor cursor;
    if (statusWindow) ShowStatus(statusWindow);
    const HRESULT com = CoInitialize(nullptr);
    if (com != S_OK && com != S_FALSE) {
      ShowMessage(statusWindow, MessageText(IDS_COM_INIT_FAILED, 0),
                      L"Setup error", kErrorBoxFlags);
      return false;
    }
    created = fill(groupFolder, Inputs().destinationFolder);
    // S_FALSE: COM was already set up on this thread by someone who will also take it down.
    if (com == S_OK) CoUninitialize();
  }
  if (!created) {
    ShowMessage(Shared().wizardOwner, MessageText(IDS_PROGRAM_GROUP_FAILED, 0),
                    L"Setup Error", kErrorBoxFlags);
  }
  return created;
}

bool IsInsideProgramsFolder(const wchar_t* folder, const wchar_t* programsFolder) {
  int length = lstrlenW(programsFolder);
  while (length > 0 && programsFolder[length - 1] == L'\\') --length;
  // For "C:\Menu" (7 characters) "C:\Menu\" is refused as having nothing below it, "C:\MenuX\A"
  // because its character 7 is no backslash; "C:\Menu\A" goes on.
  if (length == 0 || lstrlenW(folder) <= length + 1 || folder[length] != L'\\') return false;
  if (length >= MAX_PATH) return false;
  wchar_t head[MAX_PATH], wanted[MAX_PATH];
  lstrcpynW(head, folder, length + 1);
  lstrcpynW(wanted, programsFolder, length + 1);
  if (lstrcmpiW(head, wanted) != 0) return false;
  for (const wchar_t* step = folder + length + 1; *step;) {
    const wchar_t* end = step;
    while (*end && *end != L'\\') ++end;
    // An empty step means a doubled backslash. A single one at the end passes, as the loop stops
    // there.
    if (end == step || (step[0] == L'.' && (end - step == 1 || (step[1] == L'.' && end - step == 2)))) return false;
    // Windows also takes "/" as a separator, so "A/.." would otherwise pass as one harmless name.
    for (const wchar_t* c = step; c < end; ++c)
      if (*c == L'/' || *c == L':') return false;
    step = *end ? end + 1 : end;
  }
  return true;
}

#include "ProgramGroup.h"

#include <objbase.h>

#include "../app/SetupApp.h"
#include "../components/ProgramGroupContent.h"
#include "../foundation/FormatW.h"
#include "../foundation/TextLayer.h"
#include "../resources/resource.h"
#include "../ui/MessageBox.h"
#include "../ui/ResourceStrings.h"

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
  Sys::SetDlgItemTextW(statusWindow, IDC_STATUS_LINE,
                       LoadResourceString(g_setup.languageInstance, IDS_CREATING_PROGRAM_GROUP, 0));
  ShowWindow(statusWindow, SW_SHOW);
  BringWindowToTop(statusWindow);
  SetForegroundWindow(statusWindow);
  Sleep(kStatusPauseMs);
}

}  // namespace

bool ProgramGroupPath(wchar_t (&path)[MAX_PATH]) {
  const CSetupApp& app = App();
  return FormatToBufferF(path, MAX_PATH, L"%s%s", app.programsFolder, app.programGroupName) < MAX_PATH - 1;
}

bool CreateProgramGroup(HWND statusWindow, const wchar_t* groupFolder) {
  bool created;
  {
    WaitCursor cursor;
    if (statusWindow) ShowStatus(statusWindow);
    const HRESULT com = CoInitialize(nullptr);
    if (com != S_OK && com != S_FALSE) {
      SetupMessageBox(statusWindow, LoadResourceString(g_setup.languageInstance, IDS_COM_INIT_FAILED, 0),
                      L"Setup error", kErrorBoxFlags);
      return false;
    }
    created = CreateProgramGroupContent(groupFolder, App().destinationFolder);
    // S_FALSE: COM was already set up on this thread by someone who will also take it down.
    if (com == S_OK) CoUninitialize();
  }
  if (!created) {
    SetupMessageBox(g_setup.wizardOwner, LoadResourceString(g_setup.languageInstance, IDS_PROGRAM_GROUP_FAILED, 0),
                    L"Setup Error", kErrorBoxFlags);
  }
  return created;
}

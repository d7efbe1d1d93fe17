// The Select Program Folder page: the program group's name, typed or chosen among the existing folders.
#include "../engine/Folders.h"
#include "../foundation/FormatW.h"
#include "../foundation/Handles.h"
#include "../foundation/TextLayer.h"
#include "../resources/resource.h"
#include "DialogText.h"
#include "PageButtons.h"
#include "PageRunner.h"
#include "WizardPages.h"
#include "WizardRun.h"

namespace {

// programsFolder must end with a backslash, since the asterisk is joined to it directly. The list
// stays empty when the pattern does not fit or the search finds nothing.
void ListExistingFolders(HWND list, const wchar_t* programsFolder) {
  wchar_t pattern[kPathChars];
  if (!FormatFits(pattern, kPathChars, L"%s*", programsFolder)) return;
  WIN32_FIND_DATAW entry;
  UniqueFindHandle find(Sys::FindFirstFileW(pattern, &entry));
  if (!find) return;
  do {
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    if (IsDotEntry(entry.cFileName)) continue;
    Sys::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.cFileName));
  } while (Sys::FindNextFileW(find.Get(), &entry));
}

void CopySelectedName(HWND page) {
  HWND list = GetDlgItem(page, IDC_EXISTING_FOLDERS);
  const LRESULT selected = Sys::SendMessageW(list, LB_GETCURSEL, 0, 0);
  // LB_GETCURSEL gives a negative value when nothing is selected. LB_GETTEXTLEN leaves out the
  // closing null, so a name of kPathChars characters would already overrun the buffer.
  if (selected < 0 || Sys::SendMessageW(list, LB_GETTEXTLEN, selected, 0) >= kPathChars) return;
  wchar_t name[kPathChars] = {};
  Sys::SendMessageW(list, LB_GETTEXT, selected, reinterpret_cast<LPARAM>(name));
  Sys::SetDlgItemTextW(page, IDC_GROUP_NAME, name);
}

INT_PTR CALLBACK ProgramFolderPageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  WizardRun& run = PageRun();
  switch (message) {
    case WM_INITDIALOG:
      KeepLeftToRightReading(page, IDC_GROUP_NAME);
      KeepLeftToRightReading(page, IDC_EXISTING_FOLDERS);
      Sys::SendMessageW(GetDlgItem(page, IDC_GROUP_NAME), EM_LIMITTEXT, kPathChars - 1, 0);
      Sys::SetDlgItemTextW(page, IDC_GROUP_NAME, run.programGroupName);
      ListExistingFolders(GetDlgItem(page, IDC_EXISTING_FOLDERS), run.programsFolder);
      return FocusOnOpening(page);
    case WM_COMMAND: {
      if (LOWORD(wParam) == IDC_EXISTING_FOLDERS && HIWORD(wParam) == LBN_SELCHANGE) {
        CopySelectedName(page);
        return TRUE;
      }
      const WORD button = LOWORD(wParam);
      if (HIWORD(wParam) == BN_CLICKED && (button == IDC_NEXT || button == IDC_BACK || button == IDC_CANCEL)) {
        // Back and Cancel keep what was typed too, so that the page shows it again.
        wchar_t typed[kPathChars] = {};
        Sys::GetDlgItemTextW(page, IDC_GROUP_NAME, typed, kPathChars);
        lstrcpyW(run.programGroupName, typed);
      }
      return EndOnPageButton(page, wParam);
    }
    default:
      return FALSE;
  }
}

}  // namespace

INT_PTR RunProgramFolderPage(WizardRun& run) {
  return RunPage(run, IDD_PROGRAM_FOLDER, ProgramFolderPageProc, 0);
}

#include "ConflictDialog.h"

#include "../engine/CopyProgress.h"
#include "../engine/SharedFiles.h"
#include "../foundation/TextLayer.h"
#include "../resources/resource.h"
#include "DialogGeometry.h"
#include "DialogText.h"
#include "PageRunner.h"
#include "ShellIcon.h"
#include "ResourceStrings.h"
#include "WizardRun.h"

namespace {

struct ConflictIcons {
  HICON existing = nullptr;
  HICON distribution = nullptr;
};

constexpr int kChoiceButtons[] = {IDC_OVERWRITE, IDC_OVERWRITE_ALL, IDC_SKIP, IDC_SKIP_ALL};

void MarkRecommended(HWND dialog) {
  const int button = RecommendedConflictChoice() == kChoiceSkip ? IDC_SKIP : IDC_OVERWRITE;
  CheckRadioButton(dialog, IDC_OVERWRITE, IDC_SKIP_ALL, button);
  wchar_t caption[kDialogTextChars] = {};
  Sys::GetDlgItemTextW(dialog, button, caption, kDialogTextChars);
  const wchar_t* recommended = LoadResourceString(Shared().languageInstance, IDS_RECOMMENDED, 0);
  if (lstrlenW(caption) + lstrlenW(recommended) + 2 < kDialogTextChars) {
    lstrcatW(caption, recommended);
    lstrcatW(caption, L"  ");
  }
  Sys::SetDlgItemTextW(dialog, button, caption);
}

void InitConflictDialog(HWND dialog, ConflictIcons* icons) {
  const ComparisonRecord& files = CurrentComparison();
  FormatDialogItem(dialog, IDC_EXISTING_TEXT, files.existing.path, files.existing.version, files.existing.date,
                   files.existing.size);
  FormatDialogItem(dialog, IDC_DISTRIBUTION_TEXT, files.distribution.version, files.distribution.date,
                   files.distribution.size);
  icons->existing = ShellFileIcon(files.existing.path, false);
  icons->distribution = ShellFileIcon(files.distribution.path, false);
  // The two places only mark where the icons go: drawn, they would paint over them.
  ShowWindow(GetDlgItem(dialog, IDC_EXISTING_ICON), SW_HIDE);
  ShowWindow(GetDlgItem(dialog, IDC_DISTRIBUTION_ICON), SW_HIDE);
  MarkRecommended(dialog);
  SetForegroundWindow(dialog);
  BringWindowToTop(dialog);
}

void DrawIconAt(HWND dialog, HDC dc, int placeId, HICON icon) {
  HWND place = GetDlgItem(dialog, placeId);
  if (!place || !icon) return;
  const RECT rect = ControlRect(dialog, place);
  DrawIcon(dc, rect.left, rect.top, icon);
}

int CheckedChoice(HWND dialog) {
  for (int i = 0; i < 4; ++i)
    if (IsChecked(dialog, kChoiceButtons[i])) return i + 1;
  return kChoiceOverwrite;
}

INT_PTR CALLBACK ConflictDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* icons = reinterpret_cast<ConflictIcons*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      InitConflictDialog(dialog, reinterpret_cast<ConflictIcons*>(lParam));
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(dialog, &paint);
      if (icons) {
        DrawIconAt(dialog, dc, IDC_EXISTING_ICON, icons->existing);
        DrawIconAt(dialog, dc, IDC_DISTRIBUTION_ICON, icons->distribution);
      }
      EndPaint(dialog, &paint);
      return TRUE;
    }
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      if (LOWORD(wParam) == IDOK) {
        EndDialog(dialog, ConflictAnswer(CheckedChoice(dialog)));
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        if (AskTermination(true)) EndDialog(dialog, kConflictTerminate);
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      if (icons) {
        if (icons->existing) DestroyIcon(icons->existing);
        if (icons->distribution) DestroyIcon(icons->distribution);
        *icons = ConflictIcons{};
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

int AskVersionConflict(HWND) {
  ConflictIcons icons;
  const INT_PTR answer = RunPage(Wizard(), IDD_CONFLICT, ConflictDialogProc, reinterpret_cast<LPARAM>(&icons));
  // A dialog that could not be shown leaves the recommended choice.
  if (answer <= 0) return ConflictAnswer(RecommendedConflictChoice());
  return static_cast<int>(answer);
}

void InstallVersionConflictDialog() { SetVersionConflictAsker(AskVersionConflict); }

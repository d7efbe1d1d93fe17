#include "InstallPlaceCheck.h"

#include "../foundation/DiagnosticLog.h"
#include "../foundation/FormatW.h"
#include "../platform/FolderAtUse.h"
#include "../platform/FolderTrust.h"
#include "MessageBox.h"
#include "ResourceStrings.h"
#include "WizardRun.h"

namespace {

// "<folder above the install folder>\<name>", where the copy puts the shared files.
bool SharedFolderBeside(const wchar_t* installFolder, const wchar_t* name, wchar_t (&path)[MAX_PATH]) {
  // For "C:\Apps\Tool\" end goes from 13 to 12, past the closing backslash, and then to 8, which
  // leaves "C:\Apps\" with its backslash for the name to follow. A bare "C:\" ends at 0 and has no
  // folder beside it.
  int end = lstrlenW(installFolder);
  if (end >= MAX_PATH) return false;
  while (end > 0 && installFolder[end - 1] == L'\\') --end;
  while (end > 0 && installFolder[end - 1] != L'\\') --end;
  if (end == 0) return false;
  return FormatFits(path, MAX_PATH, L"%.*s%s", end, installFolder, name);
}

}  // namespace

bool AcceptInstallPlace(const wchar_t* installFolder, unsigned messageId) {
  wchar_t refused[MAX_PATH] = {};
  FolderRefusal why = FolderRefusal::None;
  bool accepted = IsFolderPathGuarded(installFolder, refused, &why);
  static const wchar_t* const kSharedFolders[] = {L"Shared", L"Shared64"};
  for (const wchar_t* name : kSharedFolders) {
    wchar_t shared[MAX_PATH];
    if (accepted && SharedFolderBeside(installFolder, name, shared) && !IsExistingFolderGuarded(shared, &why)) {
      lstrcpyW(refused, shared);
      accepted = false;
    }
  }
  WizardReport().Check(L"install folder trust", accepted, WizardStop::FolderTrust,
                       accepted ? nullptr : refused[0] ? refused : installFolder);
  if (accepted) return true;
  const LocalizedRun& run = Localized();
  if (why == FolderRefusal::OthersCanChange) {
    Diag::Line(L"Install folder %s refused: users without administrator rights can change %s (its owner is not an "
               L"administrator, or its access list lets others write, delete or change it)",
               installFolder, refused[0] ? refused : installFolder);
  } else {
    Diag::Line(L"Install folder %s refused: %s: %s", installFolder, refused[0] ? refused : installFolder,
               FolderRefusalText(why));
  }
  if (!run.silent)
    SetupMessageBox(Shared().wizardOwner, FormatResourceString(messageId, refused, run.productName, run.productName),
                    run.setupTitle, kErrorBoxFlags);
  return false;
}

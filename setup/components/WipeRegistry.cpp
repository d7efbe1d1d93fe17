#include "WipeRegistry.h"

#include <initializer_list>

#include "../engine/AppPaths.h"
#include "../log/EngineContext.h"
#include "../log/EngineMessages.h"
#include "../log/RegistryLookups.h"
#include "../engine/RegistryOps.h"
#include "../foundation/FormatW.h"
#include "../resources/resource.h"
#include "../platform/Wow64.h"
#include "../engine/RecordedKeys.h"
#include "UtilityCatalogue.h"
#include "UtilityStepGuard.h"
#include "WipeService.h"

namespace {

constexpr wchar_t kRecycleBinKey[] = L"CLSID\\{645FF040-5081-101B-9F08-00AA002F954E}";
constexpr wchar_t kRecycleBinShell[] = L"CLSID\\{645FF040-5081-101B-9F08-00AA002F954E}\\Shell";
constexpr wchar_t kWipeVerb[] = L"CLSID\\{645FF040-5081-101B-9F08-00AA002F954E}\\Shell\\YQSWipe";
constexpr wchar_t kWipeVerbCommand[] = L"CLSID\\{645FF040-5081-101B-9F08-00AA002F954E}\\Shell\\YQSWipe\\command";
constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kRunValue[] = L"QSWipeTM Startup";

// The views the Recycle Bin's command lives in: both on 64-bit Windows.
bool EachClassView(bool (*step)(DWORD view)) {
  // The default view comes first, and its failure leaves the 64-bit view untouched.
  if (!step(kRegViewDefault)) return false;
  return !IsNative64BitProcessor() || step(kRegView64);
}

bool AddRecycleBinCommand(DWORD view) {
  if (!KeyExistsInView(HKEY_CLASSES_ROOT, view, kRecycleBinKey)) return true;
  wchar_t command[MAX_PATH + 32];
  FormatToBufferF(command, MAX_PATH + 32, L"\"%sQSWipe.exe\" RecycleBin", Inputs().destinationFolder);
  // The Shell key is recorded only when this brings it into being.
  return CreateRecordedKey(HKEY_CLASSES_ROOT, view, kRecycleBinShell) &&
         Setup::CreateKey(HKEY_CLASSES_ROOT, view, kWipeVerb, true) &&
         Setup::SetValue(HKEY_CLASSES_ROOT, view, kWipeVerb, L"",
                         MessageText(IDS_WIPE_RECYCLE_BIN, 0), false, false) &&
         Setup::CreateKey(HKEY_CLASSES_ROOT, view, kWipeVerbCommand, true) &&
         Setup::SetValue(HKEY_CLASSES_ROOT, view, kWipeVerbCommand, L"", command, false, false);
}

bool RemoveRecycleBinCommand(DWORD view) {
  // Takes the command key below along with the verb but leaves Shell, which may hold other verbs.
  // The result is not looked at, so a verb that was never there does not stop the action.
  DeleteKeyTree(HKEY_CLASSES_ROOT, view, kWipeVerb);
  return true;
}

}  // namespace

bool WipeUtilitiesAction() {
  UtilityStepGuard guard(kWipeUtilitiesName);
  if (guard.SeparatelyInstalled()) return true;
  const bool chosen = guard.Chosen();
  // The settings keys stay whether or not the utilities are chosen. The maker's other products keep theirs in them
  // too (a wipe utility of its own, the family's language): they are removed only once empty.
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    for (const wchar_t* key : {L"SOFTWARE\\Tarvel\\QSWipe", L"SOFTWARE\\Tarvel\\DezUded"})
      if (!CreateRecordedContainer(root, kRegViewDefault, key)) return false;
  }
  const RunInputs& app = Inputs();
  wchar_t program[MAX_PATH];
  if (!FormatFits(program, MAX_PATH, L"%sQSWipe.exe", app.destinationFolder) ||
      !RegisterAppPath(program, chosen)) {
    return false;
  }
  if (!EachClassView(chosen ? AddRecycleBinCommand : RemoveRecycleBinCommand)) return false;
  if (!chosen) {
    DeleteValue(HKEY_LOCAL_MACHINE, kRunKey, kRunValue);
    return true;
  }
  wchar_t startup[MAX_PATH + 32];
  FormatToBufferF(startup, MAX_PATH + 32, L"\"%sQSWipeTM.exe\" startup", app.destinationFolder);
  return Setup::SetValue(HKEY_LOCAL_MACHINE, kRunKey, kRunValue, startup, false, true) && SetUpWipeService();
}

#include "ComponentRegistryStep.h"

#include "../log/EngineContext.h"
#include "../log/RegistryLookups.h"
#include "../engine/RegistryOps.h"
#include "../foundation/FormatW.h"
#include "DriverUtilityActions.h"
#include "../platform/Wow64.h"
#include "ArchiveActions.h"
#include "WipeRegistry.h"

namespace {

constexpr wchar_t kMakerKey[] = L"SOFTWARE\\Tarvel";
constexpr wchar_t kUserKey[] = L"SOFTWARE\\Tarvel\\Quellsafe";

}  // namespace

// Keys the shell makes for the product as it is used; the uninstaller removes them with the product.
void RecordShellKeys() {
  wchar_t classId[MAX_PATH];
  FormatToBufferF(classId, MAX_PATH, L"CLSID\\%s", kShellExtensionClsid);
  LogRegistryKey(HKEY_CLASSES_ROOT, kRegViewDefault, L"Applications\\Quellsafe.exe");
  LogRegistryKey(HKEY_CLASSES_ROOT, kRegViewDefault, classId);
  // Under WOW64 the classes of the machine exist once for each side.
  const DWORD view = IsWow64() && GetNativeProcessorType() != kProcessorIntelPentium ? kRegViewBoth : kRegViewDefault;
  wchar_t machineClassId[MAX_PATH];
  FormatToBufferF(machineClassId, MAX_PATH, L"SOFTWARE\\Classes\\CLSID\\%s", kShellExtensionClsid);
  LogRegistryKey(HKEY_CURRENT_USER, view, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.tqc");
  LogRegistryKey(HKEY_LOCAL_MACHINE, view, L"SOFTWARE\\Classes\\Applications\\Quellsafe.exe");
  LogRegistryKey(HKEY_LOCAL_MACHINE, view, machineClassId);
}

// A maker's key that comes into being with it is recorded too: the actions after this one find it present and would
// not record it. A refusal at the question stops the step like any other write; Yes counts the key as made.
bool CreateUserProductKey() {
  if (KeyExists(HKEY_CURRENT_USER, kUserKey)) return true;
  // Recorded before it is made, so that a setup stopped in between leaves nothing the log does not name.
  if (!KeyExists(HKEY_CURRENT_USER, kMakerKey)) LogRegistryKey(HKEY_CURRENT_USER, kRegViewDefault, kMakerKey);
  return Setup::CreateKey(HKEY_CURRENT_USER, kUserKey, true);
}

bool WriteUtilityActions() {
  const wchar_t* destination = Inputs().destinationFolder;
  return SwapEncryptionAction(destination) && WipeUtilitiesAction() && EncryptedArchiveAction() &&
         VolumeEncryptionAction(destination);
}

bool WriteComponentRegistry() {
  if (!CreateUserProductKey() || !WriteUtilityActions()) return false;
  RecordShellKeys();
  return true;
}

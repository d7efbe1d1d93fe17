#include "ProductSettings.h"

#include "../components/ComponentRegistryStep.h"
#include "../components/ShellIntegration.h"
#include "../engine/AppPaths.h"
#include "../engine/CopyPlan.h"
#include "../engine/InstalledProgramsEntry.h"
#include "../engine/RegistryOps.h"
#include "../log/UninstallLog.h"
#include "../log/records/RegistryRecords.h"
#include "../foundation/FormatW.h"
#include "../foundation/TextLayer.h"
#include "../resources/resource.h"
#include "../ui/ResourceStrings.h"
#include "../integration/ModuleRegistration.h"
#include "../platform/Wow64.h"
#include "SetupApp.h"

const wchar_t kProductKey[] = L"SOFTWARE\\Tarvel\\Quellsafe";

namespace {

constexpr wchar_t kMakerKey[] = L"SOFTWARE\\Tarvel";
// The progress point recorded once the registry phase is through.
constexpr int kRegistryPhaseDone = 21;

// Notes the number of the settings step about to run, so that a failure's message names the step.
bool BeginStep(int step) {
  g_setup.errorPoint = step;
  return true;
}

// Setting the maker key's unnamed value marks it as the product's for the uninstaller.
bool MarkMakerKey() {
  // Recorded before the value is set, so that a setup stopped in between leaves nothing the log does not name.
  RecordProductKeyDefault(HKEY_LOCAL_MACHINE, kMakerKey);
  if (!Setup::SetValue(HKEY_LOCAL_MACHINE, kMakerKey, L"", L"", true, false)) return false;
  return !IsWow64() || Setup::SetValue(HKEY_LOCAL_MACHINE, kRegView64, kMakerKey, L"", L"", true, false);
}

bool CreateProductKey() {
  return Setup::CreateKey(HKEY_LOCAL_MACHINE, kProductKey, true) &&
         (!IsWow64() || Setup::CreateKey(HKEY_LOCAL_MACHINE, kRegView64, kProductKey, true));
}

bool WriteDefaultSettings() {
  // The extension names the file type's key: the built-in text, whatever the language.
  WString extension(LoadBuiltInString(g_setup.languageInstance, IDS_CONTAINER_EXTENSION, 0));
  return Setup::SetValue(HKEY_LOCAL_MACHINE, kProductKey, L"Extension", extension.c_str(), false, false) &&
         Setup::SetValue(HKEY_LOCAL_MACHINE, kProductKey, L"LastAlgName", L"RIJNDAEL", false, false) &&
         Setup::SetValue(HKEY_LOCAL_MACHINE, kProductKey, L"LastEncMode", L"LRW - Tweakable narrow-block", false,
                         false) &&
         Setup::SetValue(HKEY_LOCAL_MACHINE, kProductKey, L"LastKGName", L"KG-Vesper", false, false);
}

bool CreateVersionKey() {
  wchar_t key[kPathChars];
  // The subkey is kProductKey, a backslash and the version; only its unnamed value is set, with no
  // separate CreateKey call.
  FormatToBufferF(key, kPathChars, L"%s\\%s", kProductKey, kProductVersion);
  return Setup::SetValue(HKEY_LOCAL_MACHINE, key, L"", L"", false, false);
}

bool WriteTimings() {
  return Setup::SetValueDW(HKEY_LOCAL_MACHINE, kProductKey, L"HotKey", 0, false) &&
         Setup::SetValueDW(HKEY_LOCAL_MACHINE, kProductKey, L"TimeOut", 0, false);
}

bool RegisterKeyGeneratorsOfDistribution(const wchar_t* destination) {
  wchar_t folder[kPathChars];
  wchar_t key[kPathChars];
  FormatToBufferF(folder, kPathChars, L"%s%s", App().sourceFolder, L"Program Files\\");
  FormatToBufferF(key, kPathChars, L"%s%s", kProductKey, L"\\KeyGenerators");
  // The key generators are read from the install folder, where the copy put the checked bytes.
  return RegisterKeyGenerators(folder, key, destination, destination);
}

bool RegisterAlgorithmsOfDistribution() {
  const CSetupApp& app = App();
  wchar_t folder[kPathChars];
  wchar_t key[kPathChars];
  const DriverFolder drivers = DriverFolderFor(RunningPlatform());
  FormatToBufferF(folder, kPathChars, L"%s%s\\", app.sourceFolder, drivers.name);
  FormatToBufferF(key, kPathChars, L"%s%s", kProductKey, L"\\Algorithms\\");
  // The cipher drivers are read where the copy put the checked bytes: the drivers folder (the system folder on
  // 95/98/Me).
  wchar_t installed[kPathChars];
  const UINT length = Sys::GetSystemDirectoryW(installed, kPathChars);
  if (length == 0 ||
      !FormatFits(installed + length, kPathChars - length, drivers.intoDriversFolder ? L"\\drivers\\" : L"\\"))
    return false;
  return RegisterAlgorithmModules(folder, key, installed);
}

}  // namespace

bool RegisterProductSettings(const wchar_t* destination) {
  const CSetupApp& app = App();
  wchar_t mainProgram[kPathChars];
  if (!FormatFits(mainProgram, kPathChars, L"%s%s", destination, app.mainProgramName))
    return false;
  // In this order, each numbered before it runs; the first step that fails ends the phase. The container
  // extension (step 2) is read where it is written, in step 5.
  const bool done = BeginStep(1) && RegisterAppPath(mainProgram, true) && BeginStep(3) && MarkMakerKey() &&
                    BeginStep(4) && CreateProductKey() && BeginStep(5) && WriteDefaultSettings() && BeginStep(6) &&
                    CreateVersionKey() && BeginStep(7) && WriteTimings() && BeginStep(8) &&
                    RegisterKeyGeneratorsOfDistribution(destination) && BeginStep(9) &&
                    RegisterAlgorithmsOfDistribution() && BeginStep(10) && WriteProductShellIntegrationInEachView() &&
                    BeginStep(11) &&
                    WriteInstalledProgramsEntry(app.productName, app.makerName, destination, app.mainProgramName) &&
                    BeginStep(12) && CreateUserProductKey() && BeginStep(13) && WriteUtilityActions() &&
                    BeginStep(14);
  if (!done) return false;
  RecordShellKeys();
  g_setup.errorPoint = kRegistryPhaseDone;
  return true;
}

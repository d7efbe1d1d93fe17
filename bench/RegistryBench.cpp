// The registry benchmark's program: times, inside one process, the module registration of a distribution
// (key generators and cipher drivers: headers, registry values, driver copies and services), the header scan
// alone, a byte-by-byte scan as the reference, and the copy engine over the same files.
//   qsregbench <distribution\> <scratch\>
// Prints one "name seconds" line per figure; exit code 0 when every step succeeded.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/SetupApp.h"
#include "engine/CopyEngine.h"
#include "log/RegistryLookups.h"
#include "engine/CopyPlan.h"
#include "foundation/Handles.h"
#include "platform/AdvApiDll.h"
#include "integration/DriverService.h"
#include "integration/ModuleHeaders.h"
#include "integration/ModuleRegistration.h"
#include "app/ProductSettings.h"
#include "platform/Wow64.h"

namespace {

// The run deletes this whole tree under HKEY_LOCAL_MACHINE at its end, so it must not name a key
// that holds anything else.
constexpr wchar_t kBenchKey[] = L"SOFTWARE\\Tarvel\\QuellsafeBench";

// Performance counter ticks divided by ticks per second, thus seconds. Only the difference of two
// calls means anything, since the counter's zero point is arbitrary.
double Now() {
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Lists full paths of the files that match the pattern directly inside the folder. The pattern is
// appended as it is, so the folder must end with a backslash. No match and a missing folder both
// give an empty list.
std::vector<std::wstring> Files(const std::wstring& folder, const wchar_t* pattern) {
  std::vector<std::wstring> files;
  WIN32_FIND_DATAW entry;
  UniqueFindHandle find(FindFirstFileW((folder + pattern).c_str(), &entry));
  if (!find) return files;
  do {
    // The attribute test drops subfolders, and with them the "." and ".." entries.
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(folder + entry.cFileName);
  } while (FindNextFileW(find.Get(), &entry));
  return files;
}

// The scan as it was first written: one ReadFile call per byte.
bool ScanByteByByte(const std::wstring& path, const char* marker, void* buffer, DWORD headerSize) {
  UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
  if (!file) return false;
  // The marker's terminating zero belongs to the match: a marker of 7 letters needs 8 matching
  // bytes.
  const DWORD markerBytes = static_cast<DWORD>(strlen(marker)) + 1;
  char* out = static_cast<char*>(buffer);
  DWORD matched = 0, read = 0;
  char byte;
  while (ReadFile(file.Get(), &byte, 1, &read, nullptr) && read == 1) {
    if (byte != marker[matched]) {
      matched = 0;
      continue;
    }
    // The matched marker bytes become the start of the header in the caller's buffer. Once the
    // marker is complete, one larger read fills the remaining headerSize - markerBytes bytes, and
    // a file that ends too early counts as not found.
    out[matched++] = byte;
    if (matched == markerBytes)
      return ReadFile(file.Get(), out + markerBytes, headerSize - markerBytes, &read, nullptr) &&
             read == headerSize - markerBytes;
  }
  return false;
}

// Runs one scan function over both lists, so that the loop costs the same whichever scan is timed.
// Each success adds one to the result. The header buffers are reused from file to file and their
// contents are not looked at.
template <typename Scan>
int ScanAll(const std::vector<std::wstring>& drivers, const std::vector<std::wstring>& generators, Scan scan) {
  int found = 0;
  AlgorithmModuleHeader algorithm;
  KeyGeneratorHeader generator;
  for (const std::wstring& file : drivers) found += scan(file, kAlgorithmMarker, &algorithm, sizeof algorithm);
  for (const std::wstring& file : generators) found += scan(file, kKeyGeneratorMarker, &generator, sizeof generator);
  return found;
}

// Removes what the registration left in the system for these drivers: the service, its registry
// key and the driver file in the system folder. The name of all three comes from the module header
// and not from the file name, so each source file is scanned again and one without a header is
// skipped.
void DeleteBenchServices(const std::vector<std::wstring>& drivers) {
  CAdvAPIDll& advapi = AdvApi();
  for (const std::wstring& file : drivers) {
    AlgorithmModuleHeader header;
    if (!FindModuleHeader(file.c_str(), kAlgorithmMarker, &header, sizeof header)) continue;
    wchar_t name[64];
    HeaderText(header.driverName, sizeof header.driverName, name, 64);
    // A service that cannot be opened skips just the DeleteService call; its key and its driver
    // file are still removed below.
    UniqueServiceHandle service(advapi.OpenServiceW(advapi.ServiceManager(), name, SERVICE_ALL_ACCESS));
    if (service) advapi.DeleteService(service.Get());
    DeleteKeyTree(HKEY_LOCAL_MACHINE, (std::wstring(kServicesKeyPrefix) + name).c_str());
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    // On 64-bit Windows a 32-bit process has its system folder paths redirected to SysWOW64. The
    // guard covers the deletion below, so that it reaches the native drivers folder.
    WowRedirectionGuard native(IsWow64());
    DeleteFileW((std::wstring(system) + L"\\drivers\\" + name + L".sys").c_str());
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fwprintf(stderr, L"usage: qsregbench <distribution\\> <scratch\\>\n");
    return 2;
  }
  const std::wstring source = argv[1];
  const std::wstring scratch = argv[2];
  CSetupApp app;
  g_setup.app = &app;
  app.silent = true;
  g_setup.quietOperations = true;
  lstrcpynW(app.sourceFolder, source.c_str(), kPathChars);
  lstrcpynW(app.destinationFolder, (scratch + L"install\\").c_str(), kPathChars);
  lstrcpynW(app.uninstallLogPath, (scratch + L"UnInstall.log").c_str(), kPathChars);
  CreateDirectoryW(app.destinationFolder, nullptr);
  if (!AdvApi().Bind(false)) return 1;

  const std::wstring driverFolder =
      source + DriverFolderFor(RunningPlatform()).name + L"\\";
  const std::wstring generatorFolder = source + L"Program Files\\";
  const std::vector<std::wstring> drivers = Files(driverFolder, L"*");
  const std::vector<std::wstring> generators = Files(generatorFolder, L"*.dll");
  std::wprintf(L"files %u cipher drivers, %u key generators\n", static_cast<unsigned>(drivers.size()),
               static_cast<unsigned>(generators.size()));

  // The copy phase of the same files: the engine copies both folders.
  double start = Now();
  bool ok = CopyTree(driverFolder.c_str(), (scratch + L"copy-drivers\\").c_str(), false, false, L"*",
                       MessageRule::NotWhenQuiet) &&
            CopyTree(generatorFolder.c_str(), (scratch + L"copy-generators\\").c_str(), false, false, L"*.dll",
                     MessageRule::NotWhenQuiet);
  const double copy = Now() - start;

  start = Now();
  const int found = ScanAll(drivers, generators, [](const std::wstring& file, const char* marker, void* buffer,
                                                    DWORD size) { return FindModuleHeader(file.c_str(), marker, buffer, size); });
  const double scan = Now() - start;

  // One call per byte is slow enough under Wine that the reference reads the first two drivers only; the scan
  // is timed again over the same two.
  const std::vector<std::wstring> sample(drivers.begin(), drivers.begin() + (drivers.size() < 2 ? drivers.size() : 2));
  const std::vector<std::wstring> none;
  start = Now();
  const int foundInSample = ScanAll(sample, none, [](const std::wstring& file, const char* marker, void* buffer,
                                                     DWORD size) { return FindModuleHeader(file.c_str(), marker, buffer, size); });
  const double sampleScan = Now() - start;
  start = Now();
  const int foundBytewise = ScanAll(sample, none, ScanByteByByte);
  const double bytewise = Now() - start;

  start = Now();
  ok = ok && RegisterKeyGenerators(generatorFolder.c_str(), (std::wstring(kBenchKey) + L"\\KeyGenerators").c_str(),
                                   app.destinationFolder) &&
       RegisterAlgorithmModules(driverFolder.c_str(), (std::wstring(kBenchKey) + L"\\Algorithms\\").c_str());
  const double registration = Now() - start;

  DeleteBenchServices(drivers);
  DeleteKeyTree(HKEY_LOCAL_MACHINE, kBenchKey);
  std::wprintf(L"modules_found %d (two drivers: %d, byte by byte %d)\n", found, foundInSample, foundBytewise);
  std::wprintf(L"copy_phase %.3f\nmodule_scan %.3f\nmodule_scan_two_drivers %.4f\n"
               L"module_scan_two_drivers_byte_by_byte %.3f\nregistry_phase_modules %.3f\n",
               copy, scan, sampleScan, bytewise, registration);
  g_setup.app = nullptr;
  return ok && foundInSample == foundBytewise ? 0 : 1;
}

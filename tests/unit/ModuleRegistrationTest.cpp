// Cipher-driver and key-generator modules found by their headers, and the driver services behind them.
#include <cstring>
#include <functional>
#include <string>
#include <tuple>

#include "EngineFixture.h"
#include "log/RegistryLookups.h"
#include "log/UninstallLog.h"
#include "platform/AdvApiDll.h"
#include "integration/DriverService.h"
#include "integration/MinifilterInstance.h"
#include "integration/ModuleHeaders.h"
#include "integration/ModuleRegistration.h"
#include "platform/Wow64.h"

namespace {

constexpr wchar_t kTestKey[] = L"SOFTWARE\\Tarvel\\QuellsafeModuleTest";
constexpr wchar_t kAlgorithmsKey[] = L"SOFTWARE\\Tarvel\\QuellsafeModuleTest\\Algorithms\\";

AlgorithmModuleHeader Header(uint32_t id, const char* display, const char* driver, bool sizeMark, uint32_t size,
                             uint32_t block, uint32_t lrw) {
  AlgorithmModuleHeader header{};
  memcpy(header.marker, kAlgorithmMarker, kMarkerBytes);
  header.algorithmId = id;
  header.keyLength = 256;
  strcpy(header.displayName, display);
  strcpy(header.driverName, driver);
  if (sizeMark) memcpy(header.blockSizeMarker, kBlockSizeMarker, kMarkerBytes);
  header.headerSize = size;
  header.blockSize = block;
  header.lrwKeyLength = lrw;
  return header;
}

// A module file: `before` bytes of filler (with `prefix` at its end), then the header.
bool WriteModule(const std::wstring& path, const std::string& prefix, size_t before, const void* header,
                 size_t headerSize) {
  std::string bytes(before, 'Q');
  bytes.replace(before - prefix.size(), prefix.size(), prefix);
  bytes.append(static_cast<const char*>(header), headerSize);
  bytes.append(64, 'Q');
  return WriteTextFile(path, bytes);
}

DWORD ReadNumber(const std::wstring& key, const wchar_t* name) {
  DWORD value = 0xFFFFFFFF, size = sizeof value;
  ReadValue(HKEY_LOCAL_MACHINE, key.c_str(), name, nullptr, &value, &size);
  return value;
}

void DeleteService(const wchar_t* name) {
  CAdvAPIDll& advapi = AdvApi();
  SC_HANDLE service = advapi.OpenServiceW(advapi.ServiceManager(), name, SERVICE_ALL_ACCESS);
  if (!service) return;
  SERVICE_STATUS status;
  advapi.ControlService(service, SERVICE_CONTROL_STOP, &status);
  advapi.DeleteService(service);
  advapi.CloseServiceHandle(service);
}

class ModuleRegistrationTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(AdvApi().Bind(false));
    MakeFolders(Source() + L"Drivers2000\\");
  }
  void TearDown() override {
    DeleteKeyTree(HKEY_LOCAL_MACHINE, kTestKey);
    for (const wchar_t* name : {L"qstaes", L"qstbf", L"qstdes", L"qstsvc"}) {
      DeleteService(name);
      DeleteKeyTree(HKEY_LOCAL_MACHINE, (std::wstring(kServicesKeyPrefix) + name).c_str());
      WowRedirectionGuard native(IsWow64());
      DeleteFileW(DriverTarget(name).c_str());
    }
    EngineTest::TearDown();
  }
  static std::wstring DriverTarget(const wchar_t* name) {
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    return std::wstring(system) + L"\\drivers\\" + name + L".sys";
  }
};

TEST_F(ModuleRegistrationTest, HeaderScanKeepsItsRestartRule) {
  const AlgorithmModuleHeader header = Header(1, "RIJNDAEL", "qstaes", true, 116, 16, 512);
  struct Case {
    const char* label;
    std::string prefix;
    size_t before;
    bool found;
  };
  const Case cases[] = {
      {"plain", "", 100, true},
      {"across a read block", "", 65536 - 5, true},
      {"behind a cut marker and a NUL", std::string("__QSALG\0", 8), 100, true},
      // The byte that breaks a partial match is not tried as a new start.
      {"one extra underscore in front", "_", 100, false},
      {"right behind a cut marker", "__QSALG", 100, false},
  };
  for (const Case& c : cases) {
    const std::wstring path = Root() + L"module.sys";
    ASSERT_TRUE(WriteModule(path, c.prefix, c.before, &header, sizeof header));
    AlgorithmModuleHeader read{};
    EXPECT_EQ(FindModuleHeader(path.c_str(), kAlgorithmMarker, &read, sizeof read), c.found) << c.label;
    if (c.found) EXPECT_EQ(memcmp(&read, &header, sizeof header), 0) << c.label;
  }
  // A header cut short by the end of the file.
  const std::wstring cut = Root() + L"cut.sys";
  ASSERT_TRUE(WriteTextFile(cut, std::string("QQ") + std::string(reinterpret_cast<const char*>(&header), 60)));
  AlgorithmModuleHeader read{};
  EXPECT_FALSE(FindModuleHeader(cut.c_str(), kAlgorithmMarker, &read, sizeof read));
}

TEST_F(ModuleRegistrationTest, CipherDriversGetTheValuesTheirHeadersAllow) {
  const std::wstring folder = Source() + L"Drivers2000\\";
  const AlgorithmModuleHeader aes = Header(1, "RIJNDAEL", "qstaes", true, 116, 16, 512);
  const AlgorithmModuleHeader blowfish = Header(2, "blowfish", "qstbf", true, 112, 8, 999);
  const AlgorithmModuleHeader des = Header(3, "DES", "qstdes", false, 116, 8, 128);
  ASSERT_TRUE(WriteModule(folder + L"qstaes.sys", "", 600, &aes, sizeof aes));
  ASSERT_TRUE(WriteModule(folder + L"qstbf.sys", "", 600, &blowfish, sizeof blowfish));
  ASSERT_TRUE(WriteModule(folder + L"qstdes.sys", "", 600, &des, sizeof des));
  ASSERT_TRUE(WriteTextFile(folder + L"drivers.cat", "a catalogue without a header"));
  // A driver already in place is not overwritten; its values and service are still written.
  {
    WowRedirectionGuard native(IsWow64());
    ASSERT_TRUE(WriteTextFile(DriverTarget(L"qstdes"), "installed earlier"));
  }

  ASSERT_TRUE(RegisterAlgorithmModules(folder.c_str(), kAlgorithmsKey));

  const std::wstring key(kAlgorithmsKey);
  struct Expected {
    const wchar_t* driver;
    DWORD id, oldType, blockSize, lrw;
  };
  const Expected expected[] = {
      {L"qstaes", 1, 0xFFFFFFFF, 16, 512},
      {L"qstbf", 2, 1, 8, 0xFFFFFFFF},
      {L"qstdes", 3, 1, 0xFFFFFFFF, 0xFFFFFFFF},
  };
  for (const Expected& e : expected) {
    EXPECT_EQ(ReadNumber(key + e.driver, L"AlgorithmID"), e.id) << e.driver;
    EXPECT_EQ(ReadNumber(key + e.driver, L"OldType"), e.oldType) << e.driver;
    EXPECT_EQ(ReadNumber(key + e.driver, L"BlockSize"), e.blockSize) << e.driver;
    EXPECT_EQ(ReadNumber(key + e.driver, L"KeyLength_LRW"), e.lrw) << e.driver;
    const std::wstring service = std::wstring(kServicesKeyPrefix) + e.driver;
    EXPECT_EQ(ReadServiceStartType(e.driver), 1) << e.driver;
    EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, service, L"Group"), L"Primary disk");
    EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, service, L"ImagePath"), L"<none>") << e.driver;
    EXPECT_EQ(CountLogRecords(LogPath(), kLogKindService, e.driver, true), 1) << e.driver;
  }
  EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, key + L"qstbf", L"DisplayName"), L"blowfish");
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, (key + L"drivers").c_str()));
  WowRedirectionGuard native(IsWow64());
  EXPECT_EQ(ReadTextFile(DriverTarget(L"qstdes")), "installed earlier");
  EXPECT_TRUE(FileExists(DriverTarget(L"qstaes")));
}

// On 95/98/Me a cipher driver is a VxD: its key and file name end in ".vxd", it goes straight into the system
// folder, and there is no service.
TEST_F(ModuleRegistrationTest, On9xACipherDriverIsAVxd) {
  app_->isNT = false;
  const std::wstring folder = Source() + L"Drivers95\\";
  MakeFolders(folder);
  const AlgorithmModuleHeader aes = Header(1, "RIJNDAEL", "qstaes", true, 116, 16, 512);
  ASSERT_TRUE(WriteModule(folder + L"qstaes.vxd", "", 600, &aes, sizeof aes));
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  const std::wstring target = std::wstring(system) + L"\\qstaes.vxd";
  // The copy reaches the native system folder where the test runs under WOW64 (a 95/98/Me has no other).
  WowRedirectionGuard native(IsWow64());
  DeleteFileW(target.c_str());

  ASSERT_TRUE(RegisterAlgorithmModules(folder.c_str(), kAlgorithmsKey));
  const std::wstring key = std::wstring(kAlgorithmsKey) + L"qstaes.vxd";
  EXPECT_EQ(ReadNumber(key, L"AlgorithmID"), 1u);
  EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, key, L"DisplayName"), L"RIJNDAEL");
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, (std::wstring(kAlgorithmsKey) + L"qstaes").c_str()));
  EXPECT_TRUE(FileExists(target));
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindService, L"qstaes", true), 0);
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindService, L"qstaes.vxd", true), 0);
  DeleteFileW(target.c_str());
}

TEST_F(ModuleRegistrationTest, KeyGeneratorsAreRegisteredAndCopiedWhenMissing) {
  const std::wstring folder = Source() + L"Program Files\\";
  MakeFolders(folder);
  MakeFolders(Install());
  struct Generator {
    uint32_t id;
    const char* name;
    const char* file;
  };
  for (const Generator& g : {Generator{7, "KG-Vesper", "kgtest1.dll"}, Generator{8, "sha-1", "kgtest2.dll"}}) {
    KeyGeneratorHeader header{};
    memcpy(header.marker, kKeyGeneratorMarker, kMarkerBytes);
    header.keyGeneratorId = g.id;
    strcpy(header.displayName, g.name);
    strcpy(header.fileName, g.file);
    const std::wstring file(g.file, g.file + strlen(g.file));
    ASSERT_TRUE(WriteModule(folder + file, "", 300, &header, sizeof header));
  }
  ASSERT_TRUE(WriteTextFile(folder + L"plain.dll", "no header"));
  const std::wstring key = std::wstring(kTestKey) + L"\\KeyGenerators";

  ASSERT_TRUE(RegisterKeyGenerators(folder.c_str(), key.c_str(), Install().c_str()));

  EXPECT_EQ(ReadNumber(key + L"\\kgtest1.dll", L"KeyGenID"), 7u);
  EXPECT_EQ(ReadNumber(key + L"\\kgtest1.dll", L"OldType"), 0xFFFFFFFFu);
  EXPECT_EQ(ReadNumber(key + L"\\kgtest2.dll", L"OldType"), 1u);
  EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, key + L"\\kgtest2.dll", L"ImagePath"), L"kgtest2.dll");
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, (key + L"\\plain.dll").c_str()));
  EXPECT_TRUE(FileExists(Install() + L"kgtest1.dll"));
  EXPECT_FALSE(FileExists(Install() + L"plain.dll"));
}

// A header is outside input: a driver or key-generator name that could leave its folder is no module of ours, and
// nothing is written for it.
TEST_F(ModuleRegistrationTest, ModuleNamesWithPathCharactersAreRefused) {
  const std::wstring drivers = Source() + L"Drivers2000\\";
  const std::wstring generators = Source() + L"Program Files\\";
  MakeFolders(generators);
  MakeFolders(Install());
  const char* const driverNames[] = {"..\\qstevil", "sub/qstevil", "C:qstevil", "..", ".", "qst*evil", "qst\"evil", ""};
  const char* const generatorNames[] = {"..\\qstevil.dll", "sub/qstevil.dll", "C:qstevil.dll", "..", "qst*evil.dll",
                                        "qst|evil.dll", ""};
  int number = 0;
  for (const char* name : driverNames) {
    const AlgorithmModuleHeader cipher = Header(9, "EVIL", name, true, 116, 16, 0);
    ASSERT_TRUE(WriteModule(drivers + L"module" + std::to_wstring(++number) + L".sys", "", 100, &cipher, sizeof cipher));
  }
  for (const char* name : generatorNames) {
    KeyGeneratorHeader generator{};
    memcpy(generator.marker, kKeyGeneratorMarker, kMarkerBytes);
    generator.keyGeneratorId = 9;
    strcpy(generator.displayName, "EVIL");
    strcpy(generator.fileName, name);
    ASSERT_TRUE(WriteModule(generators + L"module" + std::to_wstring(++number) + L".dll", "", 100, &generator,
                            sizeof generator));
  }
  const std::wstring generatorKey = std::wstring(kTestKey) + L"\\KeyGenerators";
  EXPECT_TRUE(RegisterAlgorithmModules(drivers.c_str(), kAlgorithmsKey));
  EXPECT_TRUE(RegisterKeyGenerators(generators.c_str(), generatorKey.c_str(), Install().c_str()));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kAlgorithmsKey));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, generatorKey.c_str()));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, (std::wstring(kServicesKeyPrefix) + L"qstevil").c_str()));
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindService, L"..\\qstevil", true), 0);
  EXPECT_FALSE(FileExists(Root() + L"Tarvel\\qstevil.dll"));
  WowRedirectionGuard native(IsWow64());
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  EXPECT_FALSE(FileExists(std::wstring(system) + L"\\qstevil.sys"));
}

// A cipher driver that names a service the installation did not make (another driver's) is not registered: the
// service keeps its settings and gets no record that would let the removal delete it.
TEST_F(ModuleRegistrationTest, CipherDriverNamedLikeAForeignServiceIsNotRegistered) {
  const std::wstring service = std::wstring(kServicesKeyPrefix) + L"qstforeign";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, service.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const wchar_t group[] = L"Other products";
  RegSetValueExW(key, L"Group", 0, REG_SZ, reinterpret_cast<const BYTE*>(group), sizeof group);
  RegCloseKey(key);
  const std::wstring folder = Source() + L"Drivers2000\\";
  const AlgorithmModuleHeader cipher = Header(4, "FOREIGN", "qstforeign", true, 116, 16, 0);
  ASSERT_TRUE(WriteModule(folder + L"qstforeign.sys", "", 100, &cipher, sizeof cipher));

  EXPECT_TRUE(RegisterAlgorithmModules(folder.c_str(), kAlgorithmsKey));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, (std::wstring(kAlgorithmsKey) + L"qstforeign").c_str()));
  EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, service, L"Group"), group);
  EXPECT_EQ(ReadServiceStartType(L"qstforeign"), -1);
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindService, L"qstforeign", true), 0);
  {
    WowRedirectionGuard native(IsWow64());
    EXPECT_FALSE(FileExists(DriverTarget(L"qstforeign")));
  }
  DeleteKeyTree(HKEY_LOCAL_MACHINE, service.c_str());
}

TEST_F(ModuleRegistrationTest, ServicesAreCreatedOnceWithoutImagePath) {
  DriverServiceParams params{L"qstsvc", L"Primary disk", nullptr, kStartSystem, nullptr, nullptr, false, true,
                             kServiceKernelDriver};
  WatchMessages();
  EXPECT_TRUE(InstallDriverService(params));
  const std::wstring key = std::wstring(kServicesKeyPrefix) + L"qstsvc";
  EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, key, L"ImagePath"), L"<none>");
  EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, key, L"DisplayName"), L"qstsvc");
  EXPECT_EQ(g_setup.rebootRequired, 0);
  // Again: it exists, which asks for a restart and shows nothing.
  EXPECT_TRUE(InstallDriverService(params));
  EXPECT_EQ(g_setup.rebootRequired, 1);
  StopWatching();
  EXPECT_EQ(Transcript(), L"");
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindService, L"qstsvc", true), 1);
  // Its driver file is not there, so the start it was given failed: stopped.
  EXPECT_EQ(QueryServiceState(L"qstsvc"), static_cast<LONG>(SERVICE_STOPPED));
  EXPECT_TRUE(StopServiceByName(L"qstsvc"));

  EXPECT_EQ(QueryServiceState(L"qstmissing"), -1);
  EXPECT_EQ(ReadServiceStartType(L"qstmissing"), -1);
  EXPECT_TRUE(StopServiceByName(L"qstmissing"));
}

// A service deleted while a handle to it is still open stays marked for deletion: creating it again fails as
// the system refuses it, and the failure asks whether to go on unless the run asks nothing.
TEST_F(ModuleRegistrationTest, AServiceThatCannotBeCreatedAsksWhetherToGoOn) {
  CAdvAPIDll& advapi = AdvApi();
  DriverServiceParams params{L"qstsvc", L"Primary disk", nullptr, kStartSystem, nullptr, nullptr, false, false,
                             kServiceKernelDriver};
  ASSERT_TRUE(InstallDriverService(params));
  SC_HANDLE held = advapi.OpenServiceW(advapi.ServiceManager(), L"qstsvc", SERVICE_ALL_ACCESS);
  ASSERT_NE(held, nullptr);
  ASSERT_TRUE(advapi.DeleteService(held));
  struct Case {
    const char* label;
    bool quietRun;    // -S: nothing is asked
    bool quietCall;   // the caller's own quiet flag (a cipher driver in a silent run)
    int answer;       // 0: no box expected
    bool result;
  };
  const Case cases[] = {
      {"interactive, OK", false, false, IDOK, true},
      {"interactive, Cancel", false, false, IDCANCEL, false},
      {"silent", true, false, 0, true},
      {"quiet call", false, true, 0, true},
  };
  for (const Case& c : cases) {
    g_setup.quietOperations = c.quietRun;
    params.quiet = c.quietCall;
    Robot robot;
    robot.AnswerWith(L"Error in starting service", c.answer ? c.answer : IDOK);
    robot.StartInProcess();
    EXPECT_EQ(InstallDriverService(params), c.result) << c.label;
    robot.Stop();
    if (!c.answer) {
      EXPECT_TRUE(robot.Shown().empty()) << c.label;
      continue;
    }
    ASSERT_EQ(robot.Shown().size(), 1u) << c.label;
    const ShownWindow& box = robot.Shown()[0];
    EXPECT_EQ(box.title, L"Error in starting service") << c.label;
    EXPECT_EQ(box.text, L"Service qstsvc was not started\nErr 1072 (ERROR_SERVICE_MARKED_FOR_DELETE)") << c.label;
    EXPECT_EQ(box.buttons, L"OK,Cancel") << c.label;
  }
  advapi.CloseServiceHandle(held);
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindService, L"qstsvc", true), 1);
  EXPECT_EQ(g_setup.rebootRequired, 0);  // a refusal is no existing service

  // Any other error leaves the last placeholder empty.
  wchar_t text[256];
  EXPECT_STREQ(FormatServiceFailure(text, 256, L"fsh", 5), L"Service fsh was not started\nErr 5 ");
}

// The module step's own messages: each is shown once, read and answered, and says what the Part says.
TEST_F(ModuleRegistrationTest, ModuleFailuresShowTheirMessages) {
  const std::wstring folder = Source() + L"Drivers2000\\";
  const std::wstring module = folder + L"qstaes.sys";
  const AlgorithmModuleHeader aes = Header(1, "RIJNDAEL", "qstaes", true, 116, 16, 512);
  ASSERT_TRUE(WriteModule(module, "", 600, &aes, sizeof aes));
  const std::wstring missingFolder = Source() + L"NoSuchFolder\\";
  struct Case {
    const char* label;
    std::function<bool()> run;
    bool result;
    std::wstring title, text;
  };
  const Case cases[] = {
      {"a module that cannot be opened",
       [&] {
         // Held without sharing: the scan cannot open it.
         HANDLE held = CreateFileW(module.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
         const bool result = RegisterAlgorithmModule(module.c_str(), kAlgorithmsKey);
         CloseHandle(held);
         return result;
       },
       true, L"QSSetup Add Algorithms", L"Error in openig file " + module},
      {"a folder that cannot be listed", [&] { return RegisterAlgorithmModules(missingFolder.c_str(), kAlgorithmsKey); },
       false, L"Source folder is invalid", missingFolder},
      {"a registry key that cannot be made",
       [&] {
         // A lasting key cannot be made under a volatile one.
         HKEY key = nullptr;
         RegCreateKeyExW(HKEY_LOCAL_MACHINE, kTestKey, 0, nullptr, REG_OPTION_VOLATILE, KEY_WRITE, nullptr, &key, nullptr);
         RegCloseKey(key);
         const bool result = RegisterAlgorithmModule(module.c_str(), kAlgorithmsKey);
         DeleteKeyTree(HKEY_LOCAL_MACHINE, kTestKey);
         return result;
       },
       false, L"QSSetup Add Algorithms", L"Error in updating Windows Registry"},
  };
  for (const Case& c : cases) {
    g_setup.rebootRequired = 0;
    Robot robot;
    robot.StartInProcess();
    EXPECT_EQ(c.run(), c.result) << c.label;
    robot.Stop();
    ASSERT_EQ(robot.Shown().size(), 1u) << c.label;
    EXPECT_EQ(robot.Shown()[0].title, c.title) << c.label;
    EXPECT_EQ(robot.Shown()[0].text, c.text) << c.label;
    EXPECT_EQ(robot.Shown()[0].icon, L"stop") << c.label;
  }
  // The registry failure asks for a restart: the driver is in place but not registered.
  EXPECT_EQ(g_setup.rebootRequired, 1);
}

// Cancel at a cipher driver's service failure stops the scan: the next module is not registered.
TEST_F(ModuleRegistrationTest, CancelAtAServiceFailureStopsTheScan) {
  const std::wstring folder = Source() + L"Drivers2000\\";
  const AlgorithmModuleHeader aes = Header(1, "RIJNDAEL", "qstaes", true, 116, 16, 512);
  const AlgorithmModuleHeader blowfish = Header(2, "blowfish", "qstbf", true, 112, 8, 999);
  ASSERT_TRUE(WriteModule(folder + L"qstaes.sys", "", 600, &aes, sizeof aes));
  ASSERT_TRUE(WriteModule(folder + L"qstbf.sys", "", 600, &blowfish, sizeof blowfish));
  // qstaes is made and deleted while held open: creating it again is refused (marked for deletion). Its log
  // record says the installation made it, so it is the product's and is registered again.
  CAdvAPIDll& advapi = AdvApi();
  ASSERT_TRUE(InstallDriverService(DriverServiceParams{L"qstaes", L"Primary disk", nullptr, kStartSystem, nullptr,
                                                       nullptr, true, false, kServiceKernelDriver}));
  SC_HANDLE held = advapi.OpenServiceW(advapi.ServiceManager(), L"qstaes", SERVICE_ALL_ACCESS);
  ASSERT_NE(held, nullptr);
  ASSERT_TRUE(advapi.DeleteService(held));
  g_setup.quietOperations = false;
  Robot robot;
  robot.AnswerWith(L"Error in starting service", IDCANCEL);
  robot.StartInProcess();
  // The folder is listed in name order under Wine: qstaes comes before qstbf.
  EXPECT_FALSE(RegisterAlgorithmModules(folder.c_str(), kAlgorithmsKey));
  robot.Stop();
  advapi.CloseServiceHandle(held);
  ASSERT_EQ(robot.Shown().size(), 1u) << Transcript();
  EXPECT_EQ(robot.Shown()[0].text, L"Service qstaes was not started\nErr 1072 (ERROR_SERVICE_MARKED_FOR_DELETE)");
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, (std::wstring(kAlgorithmsKey) + L"qstbf").c_str()));
}

TEST_F(ModuleRegistrationTest, MinifilterInstanceBearsTheServiceName) {
  ASSERT_TRUE(WriteMinifilterInstance(L"qstsvc", L"1", 0));
  const std::wstring instances = std::wstring(L"System\\CurrentControlSet\\services\\qstsvc\\Instances");
  EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, instances, L"DefaultInstance"), L"qstsvc");
  EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, instances + L"\\qstsvc", L"Altitude"), L"1");
  EXPECT_EQ(ReadNumber(instances + L"\\qstsvc", L"Flags"), 0u);
  // Both texts are stored without their terminating NUL: twice the character count.
  for (const auto& [key, name, bytes] : {std::make_tuple(instances, L"DefaultInstance", 12ul),
                                         std::make_tuple(instances + L"\\qstsvc", L"Altitude", 2ul)}) {
    HKEY opened = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &opened), ERROR_SUCCESS) << name;
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(opened, name, nullptr, nullptr, nullptr, &size), ERROR_SUCCESS) << name;
    RegCloseKey(opened);
    EXPECT_EQ(size, bytes) << name;
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Robot.h"
#include "TestSupport.h"
#include "app/MainWindow.h"
#include "log/ExitCode.h"
#include "app/Installation.h"
#include "app/SetupApp.h"
#include "app/StartUp.h"
#include "foundation/DiagnosticLog.h"
#include "foundation/OsVersion.h"
#include "platform/AdvApiDll.h"
#include "management/CredentialsPipe.h"
#include "management/ServerAccount.h"
#include "management/ServerClient.h"
#include "management/ServerConnection.h"
#include "management/ServerPacket.h"
#include "management/ServerRights.h"
#include "management/Winsock.h"
#include "resources/resource.h"
#include "ui/ProgressDialogs.h"

namespace {

// Under Wine everyone is an administrator: the service-manager probe plays a user without rights, who gains them
// only once the server account's logon (also played here) has happened.
bool g_loggedOn = false;
// The arguments of the latest fake logon. SetUp clears both, so a value found here comes from the
// running test.
std::wstring g_logonUser, g_logonPassword;

// Accepts whatever account it is given and returns this process's own token, so the caller gets a
// real handle without the account having to exist.
BOOL FakeLogon(const wchar_t* user, const wchar_t* password, HANDLE* token) {
  g_logonUser = user;
  g_logonPassword = password;
  g_loggedOn = true;
  // A process token is a primary token, and impersonating with one takes query and duplicate
  // access.
  return OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_IMPERSONATE, token);
}

struct LogonStart {
  std::wstring user, password, application, commandLine, currentFolder;
  DWORD creationFlags = 0, startupFlags = 0;
  // SW_HIDE is 0, so a default of 0 would look like a hidden start even when nothing had been
  // recorded.
  WORD showWindow = 0xFFFF;
};
LogonStart g_logonStart;

BOOL FakeCreateProcessWithLogon(const wchar_t* user, const wchar_t* password, const wchar_t* application,
                                wchar_t* commandLine, DWORD creationFlags, const wchar_t* currentFolder,
                                STARTUPINFOW* startup, PROCESS_INFORMATION* process) {
  g_logonStart = {user,          password,         application ? application : L"", commandLine,
                  currentFolder ? currentFolder : L"", creationFlags, startup->dwFlags, startup->wShowWindow};
  return CreateProcessW(application, commandLine, nullptr, nullptr, FALSE, creationFlags, nullptr, currentFolder,
                        startup, process);
}

// The zeroed buffer turns an unset variable into an empty string, which is how ShareFolder knows
// to fall back to HOME.
std::wstring Environment(const wchar_t* name) {
  wchar_t value[MAX_PATH] = {};
  GetEnvironmentVariableW(name, value, MAX_PATH);
  return value;
}

// Where Wine looks for \\<server>\QSInstal.
std::wstring ShareFolder(const std::wstring& server) {
  std::wstring prefix = Environment(L"WINEPREFIX");
  if (prefix.empty()) prefix = Environment(L"HOME") + L"/.wine";
  std::wstring path = L"Z:" + prefix + L"/dosdevices/unc/" + server + L"/QSInstal\\";
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

std::string ThisComputer() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  // GetComputerNameA expects the room in characters, terminator included; for a char array sizeof
  // is that number.
  DWORD length = sizeof name;
  GetComputerNameA(name, &length);
  return name;
}

// Two lower-case digits for each byte and nothing between them: 0x0b 0xff becomes "0bff". The
// journal is compared as text, so case and spacing matter.
std::string Hex(const void* data, size_t size) {
  std::string text;
  char digits[3];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(digits, sizeof digits, "%02x", static_cast<const BYTE*>(data)[i]);
    text += digits;
  }
  return text;
}

// The bytes the server must see for a command: head, then the data zero-padded to the packet's size.
std::string ExpectedPacket(DWORD command, const std::string& data) {
  // Bytes 0 to 7 hold the mark, 8 to 11 the command, 12 to 15 the status, 16 to 51 stay zero, and
  // the data begins at 52. The data must fit in what remains: command 11 has 84 bytes in all,
  // which leaves 32.
  std::vector<BYTE> bytes(ServerPacketSize(command), 0);
  std::memcpy(bytes.data(), "QSSCXXXX", 8);
  std::memcpy(bytes.data() + 8, &command, 4);
  // Four 0xFF bytes read as the signed number -1, the status of a packet that has just been built.
  std::memset(bytes.data() + 12, 0xFF, 4);
  std::memcpy(bytes.data() + 52, data.data(), data.size());
  // The form of a journal line: command, size and contents, so command 11 begins "packet 11 84
  // 5153". Tests can then compare whole lines.
  return "packet " + std::to_string(command) + " " + std::to_string(bytes.size()) + " " +
         Hex(bytes.data(), bytes.size());
}

// The stand-in management server, run as a program of its own for one test.
class StandInServer {
 public:
  // Ends the process even when an ASSERT leaves the test early. This body runs before folder_ is
  // destroyed, so the journal's writer is gone by then.
  ~StandInServer() { Stop(); }
  // True means that the journal's first line begins with "ready ". The wait is up to 600 rounds of
  // 50 ms, about 30 seconds, and ends early if the process exits. Call it once for an object, or
  // again only after Stop, because process_ is overwritten.
  bool Start(const std::wstring& server, const std::wstring& options = L"") {
    journal_ = folder_.Path() + L"journal.txt";
    std::wstring command = L"\"" + BesideThisProgram(L"qs_server_standin.exe") + L"\" " + server + L" \"" +
                           journal_ + L"\" " + options;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // CreateProcessW needs a writable command line, hence the std::wstring and its data() in place
    // of a literal.
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
      return false;
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    for (int i = 0; i < 600; ++i) {
      if (Lines().size() && Lines()[0].rfind("ready ", 0) == 0) return true;
      // This wait is both the pause between two looks at the journal and the check that the
      // process is still alive.
      if (WaitForSingleObject(process_, 50) == WAIT_OBJECT_0) return false;
    }
    return false;
  }
  // Does nothing without a process, so the destructor may follow an explicit call.
  void Stop() {
    if (!process_) return;
    TerminateProcess(process_, 0);
    // TerminateProcess only starts the ending; the process may hold its files until the handle is
    // signalled.
    WaitForSingleObject(process_, 10000);
    CloseHandle(process_);
    process_ = nullptr;
  }
  // Reads the journal afresh on each call, so the result is a snapshot and later calls may return
  // more lines. A journal that does not exist yet gives an empty list, which Start meets while it
  // polls.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::ifstream in(journal_.c_str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The packets received, without the "ready" and pipe lines.
  std::vector<std::string> Packets() const {
    std::vector<std::string> packets;
    for (const std::string& line : Lines())
      if (line.rfind("packet ", 0) == 0) packets.push_back(line);
    return packets;
  }

 private:
  ScratchFolder folder_;
  std::wstring journal_;
  HANDLE process_ = nullptr;
};

class ServerClientTest : public testing::Test {
 protected:
  void SetUp() override {
    savedOs_ = ActiveOsProbes();
    savedAccount_ = ActiveServerAccountProbes();
    savedClient_ = ActiveServerClientProbes();
    g_loggedOn = false;
    g_logonUser.clear();
    g_logonPassword.clear();
    g_logonStart = LogonStart{};
    ActiveServerAccountProbes().logonUser = FakeLogon;
    ActiveServerAccountProbes().createProcessWithLogon = FakeCreateProcessWithLogon;
  }
  void TearDown() override {
    RevertToSelf();
    ForgetServerPassword();
    ForgetServerRights();
    ActiveOsProbes() = savedOs_;
    ActiveServerAccountProbes() = savedAccount_;
    ActiveServerClientProbes() = savedClient_;
    ResetOsPredicateCache();
    for (const wchar_t* server : {L"localhost", L"127.0.0.1"}) RemoveTree(ShareFolder(server));
  }
  static void PlayAdministrator() { ActiveOsProbes().openServiceManagerWithAllAccess = [] { return true; }; }
  static void PlayUserWithoutRights() {
    ActiveOsProbes().openServiceManagerWithAllAccess = [] { return g_loggedOn; };
  }
  static void WriteClientIni(const std::wstring& server, const char* content) {
    const std::wstring folder = ShareFolder(server);
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    ASSERT_TRUE(WriteWholeFile(folder + L"client.ini", content, std::strlen(content)));
  }

  OsProbes savedOs_{};
  ServerAccountProbes savedAccount_{};
  ServerClientProbes savedClient_{};
};

TEST_F(ServerClientTest, AdministratorSendsNothing) {
  // The server is running and reachable, so an empty packet list shows that the client chose not
  // to ask.
  StandInServer server;
  ASSERT_TRUE(server.Start(L"localhost"));
  PlayAdministrator();
  Diag::Start(false);
  EXPECT_TRUE(AcquireServerPrivilege(L"localhost"));
  Diag::Stop();
  EXPECT_TRUE(server.Packets().empty());
  EXPECT_EQ(ServerPasswordLength(), 0);
  // The log says why the server heard nothing.
  wchar_t logPath[MAX_PATH];
  ASSERT_TRUE(Diag::LogPath(logPath, false));
  const std::vector<BYTE> log = ReadWholeFile(logPath);
  const std::string text(log.begin(), log.end());
  EXPECT_NE(text.find("Server localhost not asked: this setup can manage services already"), std::string::npos)
      << text;
}

// The whole hand-over: command 1, command 10 with the pipe's remote name, the two pipe messages, the logon with the
// password; then command 11 and a program started under the account.
TEST_F(ServerClientTest, ServerHandsOverTheAccount) {
  // Both names mean this computer, and the pipe's client has to be accepted as the server under
  // either.
  for (const std::wstring serverName : {L"localhost", L"127.0.0.1"}) {
    SCOPED_TRACE(std::string(serverName.begin(), serverName.end()));
    StandInServer server;
    ASSERT_TRUE(server.Start(serverName, L"--password \"Pa55 word\""));
    PlayUserWithoutRights();
    // The first pass leaves the flag true. Without this reset the second would look like an
    // administrator's run and send nothing.
    g_loggedOn = false;
    // In the clock's own form this is second 42 (0x2A) and 999 milliseconds (0x3E7). Fixing it
    // makes the pipe's name predictable.
    ActiveServerClientProbes().pipeNumber = [] { return DWORD{0x2A03E7}; };

    ASSERT_TRUE(AcquireServerPrivilege(serverName.c_str()));
    EXPECT_EQ(g_logonUser, L"QSServerAccount");
    EXPECT_EQ(g_logonPassword, L"Pa55 word");
    EXPECT_EQ(ServerPasswordLength(), 9);
    // The server gets the name with the computer in it, because \\.\pipe would mean the server's
    // own machine. The number appears in lower-case hex.
    const std::string remotePipe = "\\\\" + ThisComputer() + "\\pipe\\QSPipe#2a03e7";
    ASSERT_EQ(server.Packets().size(), 2u);
    EXPECT_EQ(server.Packets()[0], ExpectedPacket(1, ""));
    EXPECT_EQ(server.Packets()[1], ExpectedPacket(10, remotePipe));
    EXPECT_EQ(server.Lines().back(), "pipe wrote");

    EXPECT_TRUE(ReportRestartToServer(serverName.c_str()));
    ASSERT_EQ(server.Packets().size(), 3u);
    EXPECT_EQ(server.Packets()[2], ExpectedPacket(11, ThisComputer()));
    // TearDown runs only after both passes, so the impersonation and the password of this one are
    // dropped here.
    RevertToSelf();
    ForgetServerPassword();
  }
}

TEST_F(ServerClientTest, ProgramsRunUnderTheAccountOnceAPasswordCame) {
  // The diagnostic log follows the run, and never holds the password.
  Diag::Start(false);
  ASSERT_TRUE(LogOnServerAccount(L"Pa55 word"));
  // The program start below works from the remembered password, so it does not need the thread to
  // go on impersonating.
  RevertToSelf();
  DWORD exitCode = 0;
  ASSERT_TRUE(RunAsServerAccount(L"cmd.exe /c exit 7", &exitCode));
  EXPECT_EQ(exitCode, 7u);
  EXPECT_EQ(g_logonStart.user, L"QSServerAccount");
  EXPECT_EQ(g_logonStart.password, L"Pa55 word");
  EXPECT_EQ(g_logonStart.creationFlags, 0x1000u);
  // Windows ignores wShowWindow unless this flag is set, so the flag and SW_HIDE are checked
  // together.
  EXPECT_EQ(g_logonStart.startupFlags, static_cast<DWORD>(STARTF_USESHOWWINDOW));
  EXPECT_EQ(g_logonStart.showWindow, SW_HIDE);

  // Without a password the program starts as an ordinary process, waited for all the same.
  ForgetServerPassword();
  // Emptied so that the empty user found below proves the logon route was not taken again.
  g_logonStart = LogonStart{};
  ASSERT_TRUE(RunAsServerAccount(L"cmd.exe /c exit 5", &exitCode));
  EXPECT_EQ(exitCode, 5u);
  EXPECT_TRUE(g_logonStart.user.empty());
  Diag::Stop();
  wchar_t logPath[MAX_PATH];
  ASSERT_TRUE(Diag::LogPath(logPath, false));
  const std::vector<BYTE> log = ReadWholeFile(logPath);
  const std::string text(log.begin(), log.end());
  EXPECT_NE(text.find("cmd.exe /c exit 7 (as the server account)"), std::string::npos) << text;
  EXPECT_EQ(text.find("Pa55"), std::string::npos) << text;
}

// What a user without rights meets, per thread: a thread may manage services and write the machine's keys only
// while it works with a token of the server's account (Wine lets every thread do everything).
bool ThreadHoldsAToken() {
  HANDLE token = nullptr;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) return false;
  CloseHandle(token);
  return true;
}

bool g_workerMayManage = false;
void AskingWorker(HWND dialog) {
  g_workerMayManage = ActiveOsProbes().openServiceManagerWithAllAccess();
  SendWorkerResult(dialog, true);
}

DWORD WINAPI AskingThread(void* answer) {
  *static_cast<bool*>(answer) = ActiveOsProbes().openServiceManagerWithAllAccess();
  return 0;
}

// The rights are taken once, at start-up, on the thread that serves the pipe; every worker behind a progress dialog
// (the copy, the registry phase, the language download) works with them, and the server is not asked again.
TEST_F(ServerClientTest, EveryWorkerWorksWithTheRightsTakenOnce) {
  StandInServer server;
  ASSERT_TRUE(server.Start(L"localhost", L"--password \"Pa55 word\""));
  ActiveOsProbes().openServiceManagerWithAllAccess = ThreadHoldsAToken;
  ASSERT_FALSE(ThreadHoldsAToken());
  Diag::Start(false);
  ASSERT_TRUE(AcquireServerPrivilege(L"localhost"));
  EXPECT_TRUE(ActiveOsProbes().openServiceManagerWithAllAccess());

  // A thread the rights are not handed to has none of them.
  bool plainThread = true;
  UniqueHandle thread(CreateThread(nullptr, 0, AskingThread, &plainThread, 0, nullptr));
  ASSERT_TRUE(thread.Valid());
  WaitForSingleObject(thread.Get(), INFINITE);
  EXPECT_FALSE(plainThread);

  CSetupApp app;
  g_setup = SetupState{};
  g_setup.app = &app;
  g_setup.languageInstance = GetModuleHandleW(nullptr);
  const struct {
    const char* dialog;
    INT_PTR (*run)();
  } dialogs[] = {{"status dialog", [] { return RunStatusDialog(AskingWorker); }},
                 {"copy dialog", [] { return RunCopyDialog(IDD_COPY_FULL, AskingWorker); }}};
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.dialog);
    g_workerMayManage = false;
    EXPECT_EQ(d.run(), kDialogWorkerSucceeded);
    WaitForCopyWorker(10000);
    EXPECT_TRUE(g_workerMayManage);
  }
  g_setup = SetupState{};
  Diag::Stop();
  EXPECT_EQ(server.Packets().size(), 2u);  // asked once: prepare, credentials

  // The diagnostic log names the thread that took the rights and each that works with them.
  wchar_t logPath[MAX_PATH];
  ASSERT_TRUE(Diag::LogPath(logPath, false));
  const std::vector<BYTE> log = ReadWholeFile(logPath);
  const std::string text(log.begin(), log.end());
  const std::string taken = "Server account's rights taken on this thread";
  const std::string handed = "Worker: this thread works with the server account's rights";
  EXPECT_NE(text.find(taken), std::string::npos) << text;
  size_t count = 0;
  for (size_t at = text.find(handed); at != std::string::npos; at = text.find(handed, at + 1)) ++count;
  EXPECT_EQ(count, 2u) << text;
}

// A program that registers a service is started under the account while a password is held, in the folder and
// from the file it names: CreateProcess would give it the user's own token, whatever the thread impersonates.
TEST_F(ServerClientTest, ServiceProgramsStartUnderTheAccount) {
  ASSERT_TRUE(LogOnServerAccount(L"Pa55 word"));
  RevertToSelf();
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  const std::wstring cmd = std::wstring(system) + L"\\cmd.exe";
  RunProgramOptions options;
  options.applicationName = cmd.c_str();
  options.workingFolder = system;
  options.hidden = true;
  DWORD exitCode = 0;
  ASSERT_TRUE(RunMachineProgram(L"cmd.exe /c exit 6", options, &exitCode));
  EXPECT_EQ(exitCode, 6u);
  EXPECT_EQ(g_logonStart.user, L"QSServerAccount");
  EXPECT_EQ(g_logonStart.application, cmd);
  EXPECT_EQ(g_logonStart.currentFolder, system);
  EXPECT_EQ(g_logonStart.showWindow, SW_HIDE);

  // Without one, an ordinary start, waited for all the same.
  ForgetServerPassword();
  g_logonStart = LogonStart{};
  ASSERT_TRUE(RunMachineProgram(L"cmd.exe /c exit 5", options, &exitCode));
  EXPECT_EQ(exitCode, 5u);
  EXPECT_TRUE(g_logonStart.user.empty());
  options.applicationName = L"C:\\qs-no-such-program.exe";
  EXPECT_FALSE(RunMachineProgram(L"qs-no-such-program.exe", options, &exitCode));
}

TEST_F(ServerClientTest, ReplyWithNonZeroStatusFails) {
  StandInServer server;
  ASSERT_TRUE(server.Start(L"localhost", L"--status 7"));
  PlayUserWithoutRights();
  EXPECT_FALSE(AcquireServerPrivilege(L"localhost"));
  ASSERT_EQ(server.Packets().size(), 1u);  // the connection worked; the answer was no
  EXPECT_EQ(server.Packets()[0], ExpectedPacket(1, ""));
  // A refusal counts for the restart report as well, not just for the first command.
  EXPECT_FALSE(ReportRestartToServer(L"localhost"));
  EXPECT_FALSE(g_loggedOn);
}

// Another process holding the pipe's name gets nothing: the server is never told to connect to it.
TEST_F(ServerClientTest, SquattedPipeNameFailsSafely) {
  StandInServer server;
  ASSERT_TRUE(server.Start(L"localhost"));
  PlayUserWithoutRights();
  ActiveServerClientProbes().pipeNumber = [] { return DWORD{0x1234}; };
  // The number is fixed above so that this name can be taken in advance. Unlimited instances are
  // allowed here, so the instance count is not what keeps the client from adding its own pipe.
  UniqueHandle squatter(CreateNamedPipeW(L"\\\\.\\pipe\\QSPipe#1234", PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                         PIPE_TYPE_BYTE, PIPE_UNLIMITED_INSTANCES, 0, 0, 0, nullptr));
  ASSERT_TRUE(squatter.Valid());
  UniqueHandle connected(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  OVERLAPPED overlapped{};
  overlapped.hEvent = connected.Get();
  // Overlapped, so the call returns at once and the event is signalled only if somebody connects.
  ConnectNamedPipe(squatter.Get(), &overlapped);

  EXPECT_FALSE(AcquireServerPrivilege(L"localhost"));
  ASSERT_EQ(server.Packets().size(), 1u);
  EXPECT_EQ(server.Packets()[0], ExpectedPacket(1, ""));
  // A wait of zero just looks at the event: a timeout means that nobody reached the squatter's
  // pipe.
  EXPECT_EQ(WaitForSingleObject(connected.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_FALSE(g_loggedOn);
  // The pending connect refers to the local overlapped, so it is cancelled before that variable
  // goes away.
  CancelIo(squatter.Get());
}

// A pipe made by the client is the first and only instance: nobody can open a second one beside it.
TEST_F(ServerClientTest, CredentialsPipeAdmitsNoSecondInstance) {
  UniqueHandle pipe;
  ASSERT_TRUE(CreateCredentialsPipe(L"\\\\.\\pipe\\QSPipe#beef", pipe));
  // Tried in two ways while the first pipe is still open: with a plain CreateNamedPipeW, as
  // another program would, and then with the client's own function.
  UniqueHandle second(CreateNamedPipeW(L"\\\\.\\pipe\\QSPipe#beef", PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE,
                                       PIPE_UNLIMITED_INSTANCES, 0, 0, 0, nullptr));
  EXPECT_FALSE(second.Valid());
  UniqueHandle again;
  EXPECT_FALSE(CreateCredentialsPipe(L"\\\\.\\pipe\\QSPipe#beef", again));
}

// The pipe's client must be the server computer: by name, by the name its address resolves to, or this computer
// when the server named is this one.
TEST(PipeClientCheck, ClientMustBeTheServerComputer) {
  // Case is ignored and only the first part of a dotted name counts, so MGMT matches
  // mgmt.example.com while MGMTX does not match mgmt. An address is judged by the name it resolves
  // to, and without such a name a remote client is refused.
  const struct {
    const wchar_t* client;  // nullptr: a client on this computer
    const wchar_t* server;
    const wchar_t* hostName;
    bool accepted;
  } cases[] = {
      {L"MGMT", L"mgmt", nullptr, true},
      {L"MGMT", L"mgmt.example.com", nullptr, true},
      {L"MGMT", L"other", nullptr, false},
      {L"MGMTX", L"mgmt", nullptr, false},
      {L"MGMT", L"10.1.2.3", L"mgmt.example.com", true},
      {L"ROGUE", L"10.1.2.3", L"mgmt.example.com", false},
      {L"MGMT", L"10.1.2.3", nullptr, false},
      {nullptr, L"localhost", nullptr, true},
      {nullptr, L"127.0.0.1", nullptr, true},
      {nullptr, L"HERE", nullptr, true},
      {nullptr, L"mgmt", nullptr, false},
      {L"HERE", L"localhost", nullptr, true},
      {L"ROGUE", L"localhost", nullptr, false},
  };
  for (const auto& c : cases) {
    // HERE plays this computer's name. It makes a client named HERE acceptable for localhost, just
    // as a local client is.
    EXPECT_EQ(PipeClientIsServer(c.client, c.server, L"HERE", c.hostName), c.accepted)
        << (c.client ? std::wstring(c.client).size() : 0) << " " << std::wstring(c.server).size();
  }
}

// The pipe's number is the system time's second and milliseconds, ((second << 16) | milliseconds) & 0x7FFFFFFF,
// which the server reads back from the name it is given.
TEST(PipeNumber, IsTheSecondAndMillisecondsOfTheSystemTime) {
  // Second 42 and 999 milliseconds give 0x2A03E7. Seconds stay below 60, so the mask changes
  // nothing for an ordinary time.
  const auto number = [](const SYSTEMTIME& time) {
    return ((static_cast<DWORD>(time.wSecond) << 16) | time.wMilliseconds) & 0x7FFFFFFF;
  };
  // Read between two readings of the clock that agree, so that it can only be that one value.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    SYSTEMTIME before, after;
    GetSystemTime(&before);
    const DWORD pipe = ActiveServerClientProbes().pipeNumber();
    GetSystemTime(&after);
    if (number(before) != number(after)) continue;
    EXPECT_EQ(pipe, number(before));
    // Milliseconds end at 999 and fit in the low 16 bits, so the two halves never overlap and can
    // be read back separately.
    EXPECT_EQ(pipe >> 16, before.wSecond);
    EXPECT_EQ(pipe & 0xFFFF, before.wMilliseconds);
    return;
  }
  FAIL() << "the clock never held still for one reading";
}

TEST(ServerPacket, LayoutAndLimits) {
  ServerPacket packet;
  ASSERT_TRUE(BuildServerPacket(kServerCommandRestartNeeded, "HOST", packet));
  EXPECT_EQ(packet.size, 84u);
  EXPECT_EQ(ServerPacketStatus(packet), -1);
  // The literal contains zero bytes, so its length is passed explicitly. The command is stored low
  // byte first: 0b 00 00 00 is 11.
  EXPECT_EQ(Hex(packet.bytes, 20), Hex("QSSCXXXX\x0b\0\0\0\xff\xff\xff\xff\0\0\0\0", 20));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(packet.bytes + 52)), "HOST");
  // The terminating zero has to fit too. Here 84 - 52 leaves 32 bytes, so 32 characters are one
  // too many; the credentials command takes 63 characters but not 64.
  EXPECT_FALSE(BuildServerPacket(kServerCommandRestartNeeded, std::string(32, 'x').c_str(), packet));
  EXPECT_TRUE(BuildServerPacket(kServerCommandSendCredentials, std::string(63, 'x').c_str(), packet));
  EXPECT_FALSE(BuildServerPacket(kServerCommandSendCredentials, std::string(64, 'x').c_str(), packet));
  // The prepare command accepts no text, and 2 is not a command for which a packet can be built.
  EXPECT_FALSE(BuildServerPacket(kServerCommandPrepare, "x", packet));
  EXPECT_FALSE(BuildServerPacket(2, nullptr, packet));
}

TEST(ServerPort, OnlyADecimalPortIsTaken) {
  // Spaces around the digits are allowed, other characters are not, and the range is 1 to 65535.
  // 65536 is the first value that would wrap to 0 in a WORD, so the range has to be judged on a
  // wider number.
  const struct {
    const wchar_t* text;
    int port;  // -1: rejected
  } cases[] = {{L"8080", 8080}, {L" 5001 ", 5001}, {L"65535", 65535}, {L"1", 1},     {L"abc", -1},
               {L"12abc", -1},  {L"", -1},          {L"0", -1},         {L"65536", -1}, {L"-1", -1},
               {L"0x50", -1},   {L"123456", -1}};
  for (const auto& c : cases) {
    WORD port = 0;
    const bool taken = ParseServerPort(c.text, &port);
    EXPECT_EQ(taken, c.port >= 0) << std::wstring(c.text).size();
    // The port is compared only after acceptance; what it holds after a rejection is left open.
    if (taken) {
      EXPECT_EQ(port, c.port);
    }
  }
}

TEST(ServerName, OnlyHostNamesAndAddresses) {
  EXPECT_TRUE(IsPlainServerName(L"server"));
  EXPECT_TRUE(IsPlainServerName(L"srv-01.example.com"));
  EXPECT_TRUE(IsPlainServerName(L"10.0.0.7"));
  // An empty name is refused, and so are characters with a meaning of their own: a space or a
  // quote changes how a command line is split, and a backslash adds a step to a share path.
  EXPECT_FALSE(IsPlainServerName(L""));
  EXPECT_FALSE(IsPlainServerName(L"a b"));
  EXPECT_FALSE(IsPlainServerName(L"a\" -u"));
  EXPECT_FALSE(IsPlainServerName(L"srv\\share"));
  EXPECT_FALSE(IsPlainServerName(std::wstring(256, L'a').c_str()));
}

TEST(WinsockBinding, FallsBackToTheOlderLibrary) {
  // A list ends with nullptr and is tried in order, so the missing first library must not end the
  // search.
  const wchar_t* const libraries[] = {L"qs-no-such-socket-library.dll", L"Wsock32.dll", nullptr};
  CWinsockDll binding;
  ASSERT_TRUE(binding.Bind(libraries));
  EXPECT_NE(std::wstring(binding.LibraryName()).find(L"Wsock32.dll"), std::wstring::npos);
  EXPECT_NE(binding.Calls().gethostbyaddr, nullptr);
  // When no library in the list can be loaded, Bind reports failure.
  const wchar_t* const none[] = {L"qs-no-such-socket-library.dll", nullptr};
  CWinsockDll missing;
  EXPECT_FALSE(missing.Bind(none));
}

// Start-up in server mode: a server whose share does not give a usable port stops the setup with the message.
class ServerModeStartUpTest : public ServerClientTest {
 protected:
  // Returns a value, so it has to use EXPECT: an ASSERT would need a void function.
  int Run(const wchar_t* commandLine, Robot& robot) {
    // Another case of this process may have registered the class already.
    WNDCLASSEXW known{sizeof known};
    // Static, so the class is registered at most once through here. Registering an existing class
    // fails, and the second call then confirms that it is known.
    static bool classRegistered = RegisterMainWindowClass(GetModuleHandleW(nullptr)) ||
                                  GetClassInfoExW(GetModuleHandleW(nullptr), kMainWindowClass, &known);
    EXPECT_TRUE(classRegistered);
    PlayUserWithoutRights();
    // Follows the change of probe, so that RunSetup asks the fake and does not reuse an earlier
    // answer.
    ResetOsPredicateCache();
    EXPECT_TRUE(MakeDistribution(dist_.Path(), true, false));
    // RunSetup does not return while a window waits for an answer, so the robot has to be at work
    // before it is called.
    robot.StartInProcess();
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const int code = RunSetup(instance, instance, commandLine, (dist_.Path() + L"setup.exe").c_str());
    robot.Stop();
    return code;
  }
  ScratchFolder dist_;
};

TEST_F(ServerModeStartUpTest, ShareWithoutAUsablePortFailsStartUp) {
  const struct {
    const char* label;
    const char* clientIni;  // nullptr: no client.ini on the share
  } cases[] = {{"no client.ini", nullptr},
               {"PortKey not a number", "[PortSection]\r\nPortKey=abc\r\n"},
               {"no PortKey", "[PortSection]\r\nOtherKey=5000\r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The localhost folder outlives a single case, so a client.ini from the one before would
    // otherwise still be read.
    RemoveTree(ShareFolder(L"localhost"));
    if (c.clientIni) WriteClientIni(L"localhost", c.clientIni);
    Robot robot;
    // The exit code is 0 even when start-up fails; only the message box tells the difference.
    EXPECT_EQ(Run(L"-S -R localhost", robot), 0);
    ASSERT_EQ(robot.Shown().size(), 1u);
    const ShownWindow& box = robot.Shown()[0];
    EXPECT_EQ(box.title, L"Quellsafe Install Error");
    EXPECT_EQ(box.text, L"Error in setting of administrator privilege\nfor computer localhost");
    EXPECT_EQ(box.icon, L"stop");
  }
}

// -C with -R: the server's port is tried as the installation would reach it, and nothing is asked of it (no packet,
// no logon); the rights it would give count as given. Without a server the pre-flight fails as the installation
// would, and shows nothing.
TEST_F(ServerModeStartUpTest, PreflightReachesTheServerAndAsksNothing) {
  wchar_t logPath[MAX_PATH];
  ASSERT_TRUE(Diag::LogPath(logPath, false));
  auto log = [&logPath] {
    const std::vector<BYTE> bytes = ReadWholeFile(logPath);
    return std::string(bytes.begin(), bytes.end());
  };
  {
    StandInServer server;
    ASSERT_TRUE(server.Start(L"localhost"));
    Robot robot;
    Diag::Start(false);
    EXPECT_EQ(Run(L"-C -R localhost", robot), 1);
    Diag::Stop();
    EXPECT_TRUE(robot.Shown().empty());
    EXPECT_TRUE(server.Packets().empty());
    EXPECT_FALSE(g_loggedOn);
    EXPECT_NE(log().find("Check management server: passed (localhost)"), std::string::npos) << log();
    EXPECT_NE(log().find("Check administrator rights: passed (the installation takes them from the management"),
              std::string::npos)
        << log();
  }
  RemoveTree(ShareFolder(L"localhost"));
  Robot robot;
  Diag::Start(false);
  EXPECT_EQ(Run(L"-C -R localhost", robot), 0);
  Diag::Stop();
  EXPECT_TRUE(robot.Shown().empty());
  EXPECT_NE(log().find("Check management server: FAILED (localhost)"), std::string::npos) << log();
  EXPECT_NE(log().find("Summary: run=check result=failure exit=0 reason=server "), std::string::npos) << log();
}

}  // namespace

namespace {

// With the server's answer the run goes on past start-up (here to an install folder that cannot be made).
TEST_F(ServerModeStartUpTest, ServerRightsLetTheRunGoOn) {
  StandInServer server;
  ASSERT_TRUE(server.Start(L"localhost"));
  Robot robot;
  // win.ini is a file, so no folder can be made below it. The run gets past start-up and stops
  // there without installing anything.
  EXPECT_EQ(Run(L"-S -R localhost -P C:\\windows\\win.ini\\Quellsafe", robot), 0);
  EXPECT_TRUE(g_loggedOn);
  ASSERT_EQ(server.Packets().size(), 2u);
  ASSERT_EQ(robot.Shown().size(), 1u);
  EXPECT_EQ(robot.Shown()[0].title, L"Error in creation directory");
}

// A user without rights cannot make the running log's folder in the Windows folder: the server's rights are taken
// before it is prepared (which names the logs of other runs it finds there).
TEST_F(ServerModeStartUpTest, RightsComeBeforeTheRunningLogsFolder) {
  StandInServer server;
  ASSERT_TRUE(server.Start(L"localhost"));
  wchar_t windows[MAX_PATH];
  ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
  const std::wstring logFolder = std::wstring(windows) + L"\\QSSetupLog\\";
  const bool folderThere = GetFileAttributesW(logFolder.c_str()) != INVALID_FILE_ATTRIBUTES;
  CreateDirectoryW(logFolder.c_str(), nullptr);
  const std::wstring leftover = logFolder + L"UnInstall-qs-server-test.log";
  ASSERT_TRUE(WriteWholeFile(leftover, "\xFF\xFE", 2));
  Robot robot;
  Diag::Start(false);
  EXPECT_EQ(Run(L"-S -R localhost -P C:\\windows\\win.ini\\Quellsafe", robot), 0);
  Diag::Stop();
  DeleteFileW(leftover.c_str());
  if (!folderThere) RemoveDirectoryW(logFolder.c_str());
  wchar_t logPath[MAX_PATH];
  ASSERT_TRUE(Diag::LogPath(logPath, false));
  const std::vector<BYTE> log = ReadWholeFile(logPath);
  const std::string text(log.begin(), log.end());
  const size_t rights = text.find("Server account's rights taken on this thread");
  const size_t folder = text.find("UnInstall-qs-server-test.log of another run is left as it is");
  ASSERT_NE(rights, std::string::npos) << text;
  ASSERT_NE(folder, std::string::npos) << text;
  EXPECT_LT(rights, folder) << text;
}

// A restart the setup cannot make itself in server mode (here the shutdown privilege cannot be had: the process's
// advapi32 binding lacks OpenProcessToken) is handed to the server, asking nothing, and the run ends with exit code
// 2. The binding is made once a process: this case has a process of its own.
FARPROC LookupWithoutProcessToken(HMODULE module, const char* name) {
  return std::strcmp(name, "OpenProcessToken") == 0 ? nullptr : GetProcAddress(module, name);
}

TEST_F(ServerClientTest, ServerModeRestartWithoutShutdownPrivilegeIsHandedToTheServer) {
  ASSERT_FALSE(AdvApi().Bound()) << "the process bound advapi32 before this case";
  AdvApi().SetProcLookup(LookupWithoutProcessToken);
  StandInServer server;
  ASSERT_TRUE(server.Start(L"localhost"));
  CSetupApp app;
  SetupState saved = g_setup;
  g_setup = SetupState{};
  g_setup.app = &app;
  g_setup.languageInstance = GetModuleHandleW(nullptr);
  app.isNT = true;
  app.serverMode = true;
  app.forceReboot = true;
  lstrcpyW(app.serverComputer, L"localhost");
  g_setup.rebootRequired = 1;
  Robot robot;
  robot.StartInProcess();
  const int result = FinishWithRestart();
  robot.Stop();
  EXPECT_EQ(result, 2);
  EXPECT_TRUE(robot.Shown().empty()) << "a box was shown";
  ASSERT_EQ(server.Packets().size(), 1u);
  EXPECT_EQ(server.Packets()[0], ExpectedPacket(11, ThisComputer()));
  EXPECT_EQ(ShapeExitCode(result, g_setup.rebootRequired, false), 2);
  g_setup = saved;
}

}  // namespace

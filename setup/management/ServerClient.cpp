#include "ServerClient.h"

#include <cstdio>
#include <new>

#include "../foundation/DiagnosticLog.h"
#include "../foundation/FormatW.h"
#include "../foundation/Handles.h"
#include "../foundation/OsVersion.h"
#include "../foundation/TextLayer.h"
#include "../platform/AdvApiDll.h"
#include "CredentialsPipe.h"
#include "ServerAccount.h"
#include "ServerConnection.h"
#include "ServerPacket.h"
#include "ServerRights.h"
#include "Winsock.h"

namespace {

constexpr DWORD kWorkerWaitMs = 30000;
constexpr DWORD kWorkerWaitAfterFailureMs = 10000;

DWORD PipeNumberFromClock() {
  SYSTEMTIME now;
  GetSystemTime(&now);
  return ((static_cast<DWORD>(now.wSecond) << 16) | now.wMilliseconds) & 0x7FFFFFFF;
}

// Asked afresh each time: the answer changes once this thread impersonates the server's account.
bool CanManageServicesNow() { return ActiveOsProbes().openServiceManagerWithAllAccess(); }

bool SendCommand(const wchar_t* server, DWORD command, const char* data) {
  ServerPacket packet;
  return BuildServerPacket(command, data, packet) && SendServerCommand(server, packet);
}

// What the calling thread and the worker that sends command 10 share. Either may be the last to let go: a worker
// that outlives the bounded wait still finds its names and its semaphore.
struct CredentialsRequest {
  wchar_t server[MAX_PATH];
  char remotePipeName[MAX_PATH];
  UniqueHandle done;  // semaphore, released once by the worker
  volatile LONG succeeded = 0;
  volatile LONG references = 2;

  void Release() {
    if (InterlockedDecrement(&references) == 0) delete this;
  }
};

DWORD WINAPI CredentialsWorker(void* parameter) {
  auto* request = static_cast<CredentialsRequest*>(parameter);
  const bool sent = SendCommand(request->server, kServerCommandSendCredentials, request->remotePipeName);
  InterlockedExchange(&request->succeeded, sent ? 1 : 0);
  ReleaseSemaphore(request->done.Get(), 1, nullptr);
  request->Release();
  return 0;
}

// The first message is read as the pipe's client wrote it, the password as that client: reading it under the
// client's identity is what lets the server see who takes it. The password is wiped from every buffer it passed.
bool ReceivePassword(HANDLE pipe, wchar_t (&password)[kServerPasswordChars + 1]) {
  BYTE message[kPipeMessageBytes];
  if (!ReadPipeMessage(pipe, message)) return false;
  if (!AdvApi().ImpersonateNamedPipeClient(pipe)) return false;
  const bool received = ReadPipeMessage(pipe, message);
  const bool taken = received && PasswordFromPipeMessage(message, password);
  if (!received) password[0] = L'\0';
  SecureZeroMemory(message, sizeof message);
  return taken;
}

// Serves the pipe: the server connects, hands over the password, and this thread takes on the rights it gives.
bool TakeServerRights(HANDLE pipe, const wchar_t* server, CredentialsRequest& request, bool* workerFinished) {
  if (!AwaitPipeClient(pipe, request.done.Get(), &request.succeeded, workerFinished)) return false;
  if (!ClientIsServerComputer(pipe, server)) return false;
  wchar_t password[kServerPasswordChars + 1] = {};
  bool ok = ReceivePassword(pipe, password);
  // Rights that come through the pipe's client alone need no logon.
  if (ok && !CanManageServicesNow()) ok = LogOnServerAccount(password) && CanManageServicesNow();
  SecureZeroMemory(password, sizeof password);
  return ok;
}

}  // namespace

ServerClientProbes& ActiveServerClientProbes() {
  static ServerClientProbes probes{PipeNumberFromClock};
  return probes;
}

bool FormPipeNames(DWORD number, wchar_t (&localName)[MAX_PATH], char (&remoteName)[MAX_PATH]) {
  char computer[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD length = sizeof computer;
  if (!GetComputerNameA(computer, &length)) return false;
  FormatToBufferF(localName, MAX_PATH, L"\\\\.\\pipe\\QSPipe#%x", number);
  const int written = std::snprintf(remoteName, MAX_PATH, "\\\\%s\\pipe\\QSPipe#%lx", computer,
                                    static_cast<unsigned long>(number));
  return written > 0 && written < MAX_PATH;
}

bool AcquireServerPrivilege(const wchar_t* serverComputer) {
  if (!IsPlainServerName(serverComputer) || !Winsock()) return false;
  if (Sys::IsNarrowPlatform()) return true;
  if (CanManageServicesNow()) {
    Diag::Line(L"Server %s not asked: this setup can manage services already", serverComputer);
    return true;
  }
  if (!SendCommand(serverComputer, kServerCommandPrepare, nullptr)) return false;

  auto* request = new (std::nothrow) CredentialsRequest;
  if (!request) return false;
  wchar_t localName[MAX_PATH];
  UniqueHandle pipe;
  // Without a pipe of our own the server is not asked to connect: it would hand the password to whoever holds
  // the name.
  if (!FormPipeNames(ActiveServerClientProbes().pipeNumber(), localName, request->remotePipeName) ||
      !CreateCredentialsPipe(localName, pipe)) {
    delete request;
    return false;
  }
  lstrcpynW(request->server, serverComputer, MAX_PATH);
  request->done.Reset(CreateSemaphoreW(nullptr, 0, 1000, nullptr));
  UniqueHandle worker;
  if (request->done) worker.Reset(CreateThread(nullptr, 0, CredentialsWorker, request, 0, nullptr));
  if (!worker) {
    delete request;
    return false;
  }

  bool workerFinished = false;
  const bool ok = TakeServerRights(pipe.Get(), serverComputer, *request, &workerFinished);
  if (!ok) AdvApi().RevertToSelf();
  if (!workerFinished) WaitForSingleObject(request->done.Get(), ok ? kWorkerWaitMs : kWorkerWaitAfterFailureMs);
  request->Release();
  // Later questions about this setup's rights (the administrator check among them) see the rights it has now.
  if (ok) {
    KeepServerRights();
    ResetOsPredicateCache();
    AdvApi().ReopenServiceManager();
  }
  return ok;
}

bool CheckServerReachable(const wchar_t* serverComputer, bool* asked) {
  *asked = false;
  if (!IsPlainServerName(serverComputer) || !Winsock()) return false;
  if (Sys::IsNarrowPlatform() || CanManageServicesNow()) return true;
  *asked = true;
  return ServerAcceptsConnection(serverComputer);
}

bool ReportRestartToServer(const wchar_t* serverComputer) {
  if (!IsPlainServerName(serverComputer) || !Winsock()) return false;
  char computer[kServerComputerNameBytes];
  DWORD length = sizeof computer;
  if (!GetComputerNameA(computer, &length)) return false;
  return SendCommand(serverComputer, kServerCommandRestartNeeded, computer);
}

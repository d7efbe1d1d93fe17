/*
 * Makes the named pipe that receives the server account's password, waits for its client, checks
 * which computer the client runs on and reads fixed-size messages. The calls share one pipe handle
 * and run in order: create, await the client, check its computer, then read two messages, the
 * second holding the password. The pipe is opened for overlapped use, so waits and reads can end
 * at a deadline instead of blocking on a silent client. An operation given up at its deadline is
 * cancelled and settled before the function returns, because its record and event are locals.
 */
#include "CredentialsPipe.h"

#include "../foundation/SystemLibrary.h"
#include "../foundation/TextLayer.h"
#include "PipeSecurity.h"
#include "ServerAccount.h"
#include "ServerConnection.h"

namespace {

// Applies afresh to the connection and to each message, so one connection followed by two messages
// can take up to 180 seconds in all.
constexpr DWORD kPipeTimeoutMs = 60000;

// The pipe calls are looked up by name: the 95/98/Me family lacks some of them, and never serves the pipe.
HMODULE Kernel() { return GetModuleHandleW(L"kernel32.dll"); }

// Ends an overlapped operation that is still running before its record goes out of scope.
void CancelAndSettle(HANDLE pipe, OVERLAPPED& overlapped) {
  using CancelIoFn = BOOL(WINAPI*)(HANDLE);
  // CancelIo reaches only operations started by the calling thread, so this must run on the thread
  // that began the connect or read.
  if (auto cancelIo = LibraryEntry<CancelIoFn>(Kernel(), "CancelIo")) cancelIo(pipe);
  DWORD ignored = 0;
  // TRUE blocks until the operation has really ended; CancelIo merely requests that, and the
  // system may write to the record until then.
  GetOverlappedResult(pipe, &overlapped, &ignored, TRUE);
}

// Milliseconds left until `deadline` (a GetTickCount value).
DWORD Remaining(DWORD deadline) {
  // The signed difference stays right when the tick counter wraps: with a deadline of 1000 and a
  // clock at 0xFFFFFF00, it gives 1256 ms left. A deadline already passed comes out negative and
  // becomes 0, which makes the next wait a mere poll.
  const LONG left = static_cast<LONG>(deadline - GetTickCount());
  return left > 0 ? static_cast<DWORD>(left) : 0;
}

// The first label of a host name: "server" of "server.example.com".
void FirstLabel(const wchar_t* name, wchar_t (&label)[MAX_PATH]) {
  int i = 0;
  for (; name[i] && name[i] != L'.' && i < MAX_PATH - 1; ++i) label[i] = name[i];
  label[i] = L'\0';
}

// An empty first label matches nothing, so two unknown names don't count as the same computer.
bool SameComputer(const wchar_t* a, const wchar_t* b) {
  wchar_t first[MAX_PATH], second[MAX_PATH];
  FirstLabel(a, first);
  FirstLabel(b, second);
  return first[0] && lstrcmpiW(first, second) == 0;
}

// Takes "localhost", any text starting with "127." and this computer's own name, with or without a
// domain. The character tests stop at the first mismatch, so a shorter string isn't read past its
// end.
bool NamesThisComputer(const wchar_t* server, const wchar_t* thisComputer) {
  return lstrcmpiW(server, L"localhost") == 0 || (server[0] == L'1' && server[1] == L'2' && server[2] == L'7' &&
                                                  server[3] == L'.') ||
         SameComputer(server, thisComputer);
}

}  // namespace

bool CreateCredentialsPipe(const wchar_t* localName, UniqueHandle& pipe) {
  // Needed only during creation: the system copies the descriptor into the pipe, so the access
  // list may be freed on return.
  PipeSecurity security;
  if (!security.Create(kServerAccountName)) return false;
  using CreateNamedPipeFn = HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, LPSECURITY_ATTRIBUTES);
  using PipeStateFn = BOOL(WINAPI*)(HANDLE, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPWSTR, DWORD);
  auto createNamedPipe = LibraryEntry<CreateNamedPipeFn>(Kernel(), "CreateNamedPipeW");
  auto pipeState = LibraryEntry<PipeStateFn>(Kernel(), "GetNamedPipeHandleStateW");
  if (!createNamedPipe || !pipeState) return false;
  // One instance, and only if the name is new: nobody can put a pipe of their own in front of ours.
  pipe.Reset(createNamedPipe(localName, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                             PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 0, 0, kPipeTimeoutMs,
                             security.Attributes()));
  // Not every system honours the first-instance flag: an instance someone else made before ours shows in the
  // count.
  DWORD instances = 0;
  if (pipe.Valid() && (!pipeState(pipe.Get(), nullptr, &instances, nullptr, nullptr, nullptr, 0) || instances != 1))
    pipe.Reset();
  return pipe.Valid();
}

bool AwaitPipeClient(HANDLE pipe, HANDLE workerDone, const volatile LONG* workerSucceeded, bool* workerFinished) {
  *workerFinished = false;
  // Manual-reset, so the event still reads as signalled when the result is fetched after the wait.
  UniqueHandle connected(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!connected) return false;
  OVERLAPPED overlapped{};
  overlapped.hEvent = connected.Get();
  using ConnectNamedPipeFn = BOOL(WINAPI*)(HANDLE, LPOVERLAPPED);
  auto connectNamedPipe = LibraryEntry<ConnectNamedPipeFn>(Kernel(), "ConnectNamedPipe");
  if (!connectNamedPipe) return false;
  if (connectNamedPipe(pipe, &overlapped)) return true;
  const DWORD error = GetLastError();
  // The client came between the pipe's creation and this call. Nothing is pending then and the
  // event won't be signalled, so waiting would run into the time-out.
  if (error == ERROR_PIPE_CONNECTED) return true;
  if (error != ERROR_IO_PENDING) return false;

  const DWORD deadline = GetTickCount() + kPipeTimeoutMs;
  for (;;) {
    const HANDLE waits[2] = {connected.Get(), workerDone};
    // The worker releases its semaphore once and the wait takes that count, so afterwards only the
    // connection is waited for. The connection comes first in the array and wins when both are
    // signalled.
    const DWORD count = *workerFinished ? 1 : 2;
    const DWORD result = WaitForMultipleObjects(count, waits, FALSE, Remaining(deadline));
    if (result == WAIT_OBJECT_0) {
      DWORD ignored = 0;
      return GetOverlappedResult(pipe, &overlapped, &ignored, FALSE) != FALSE;
    }
    if (result == WAIT_OBJECT_0 + 1) {
      *workerFinished = true;
      // The deadline isn't renewed: if the worker reports after 20 seconds, the client has 40
      // left.
      if (*workerSucceeded) continue;  // the server said yes: it connects next
    }
    CancelAndSettle(pipe, overlapped);
    return false;
  }
}

// A byte pipe may deliver a message in pieces: after 20 bytes the next read asks for 44 at offset
// 20. All pieces share one deadline. On failure the buffer may hold part of a message.
bool ReadPipeMessage(HANDLE pipe, BYTE (&message)[kPipeMessageBytes]) {
  UniqueHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!done) return false;
  const DWORD deadline = GetTickCount() + kPipeTimeoutMs;
  DWORD total = 0;
  while (total < kPipeMessageBytes) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = done.Get();
    ResetEvent(done.Get());
    DWORD got = 0;
    if (!ReadFile(pipe, message + total, kPipeMessageBytes - total, &got, &overlapped)) {
      if (GetLastError() != ERROR_IO_PENDING) return false;
      if (WaitForSingleObject(done.Get(), Remaining(deadline)) != WAIT_OBJECT_0) {
        CancelAndSettle(pipe, overlapped);
        return false;
      }
      if (!GetOverlappedResult(pipe, &overlapped, &got, FALSE)) return false;
    }
    // A read that brings nothing would leave the total unchanged and keep the loop going.
    if (got == 0) return false;
    total += got;
  }
  return true;
}

bool PasswordFromPipeMessage(const BYTE (&message)[kPipeMessageBytes], wchar_t (&password)[kServerPasswordChars + 1]) {
  int length = 0;
  while (length < static_cast<int>(kPipeMessageBytes) && message[length]) ++length;
  // The length is passed without a terminator, so none is written and the next line adds it. Empty
  // text or a failed conversion gives 0, hence an empty password and false.
  const int converted =
      length ? MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(message), length, password,
                                   kServerPasswordChars)
             : 0;
  password[converted] = L'\0';
  return converted > 0;
}

bool PipeClientIsServer(const wchar_t* clientComputer, const wchar_t* server, const wchar_t* thisComputer,
                        const wchar_t* serverHostName) {
  const bool serverIsHere = NamesThisComputer(server, thisComputer);
  if (!clientComputer) return serverIsHere;
  if (SameComputer(clientComputer, server)) return true;
  if (serverIsHere) return SameComputer(clientComputer, thisComputer);
  return serverHostName && SameComputer(clientComputer, serverHostName);
}

bool ClientIsServerComputer(HANDLE pipe, const wchar_t* server) {
  using ClientNameFn = BOOL(WINAPI*)(HANDLE, LPWSTR, ULONG);
  auto clientName = LibraryEntry<ClientNameFn>(Kernel(), "GetNamedPipeClientComputerNameW");
  if (!clientName) return true;
  wchar_t thisComputer[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD thisLength = MAX_COMPUTERNAME_LENGTH + 1;
  // An empty name matches nothing, which leaves "localhost" and "127." as the ways to name this
  // computer.
  if (!Sys::GetComputerNameW(thisComputer, &thisLength)) thisComputer[0] = L'\0';

  wchar_t client[MAX_PATH] = {};
  // The call takes the buffer's size in bytes, not characters.
  if (!clientName(pipe, client, sizeof client)) {
    const DWORD error = GetLastError();
    if (error == ERROR_CALL_NOT_IMPLEMENTED) return true;  // a system that only names the call cannot tell
    // The system reports a client on this computer as an error without a name; the null pointer
    // passes that case on.
    return error == ERROR_PIPE_LOCAL && PipeClientIsServer(nullptr, server, thisComputer, nullptr);
  }
  // A server given by its address is compared by the name that address resolves to.
  wchar_t hostName[MAX_PATH];
  // Anything not starting with an ASCII letter counts as an address, and only then is a host name
  // looked up.
  const bool numeric = !(server[0] >= L'a' && server[0] <= L'z') && !(server[0] >= L'A' && server[0] <= L'Z');
  const bool resolved = numeric && LookUpServerHostName(server, hostName);
  return PipeClientIsServer(client, server, thisComputer, resolved ? hostName : nullptr);
}

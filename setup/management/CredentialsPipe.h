#pragma once
// The named pipe through which the management server hands over the password of its account: made as the only
// instance of its name, open to the server's accounts only, served with bounded waits.
#include <windows.h>

#include "../foundation/Handles.h"
#include "ServerAccount.h"

constexpr DWORD kPipeMessageBytes = 64;

// Creates the first and only instance of `localName`. False when the name exists already (another process got
// there first) or the pipe cannot be protected; nothing is then handed to the server.
bool CreateCredentialsPipe(const wchar_t* localName, UniqueHandle& pipe);

// Waits until a client connects. `workerDone` is signalled when the worker that asked the server to connect has
// finished; when it failed (*workerSucceeded false) the wait ends at once. *workerFinished tells whether this wait
// took the worker's signal. Bounded by the pipe's time-out.
bool AwaitPipeClient(HANDLE pipe, HANDLE workerDone, const volatile LONG* workerSucceeded, bool* workerFinished);

// Reads one message of exactly 64 bytes, within the pipe's time-out.
bool ReadPipeMessage(HANDLE pipe, BYTE (&message)[kPipeMessageBytes]);

// The password of the server's second message: its ANSI text up to the first zero, or all 64 bytes without one.
// False for an empty text.
bool PasswordFromPipeMessage(const BYTE (&message)[kPipeMessageBytes], wchar_t (&password)[kServerPasswordChars + 1]);

// The decision behind ClientIsServerComputer: `clientComputer` is the name the system gives the pipe's client
// (nullptr for a client on this computer), `serverHostName` what a server given by its address resolves to
// (nullptr when unknown). Names are compared by their first label, case-insensitively.
bool PipeClientIsServer(const wchar_t* clientComputer, const wchar_t* server, const wchar_t* thisComputer,
                        const wchar_t* serverHostName);
// True when the connected client is the computer `server` names. Systems without
// GetNamedPipeClientComputerNameW cannot tell and pass; a local client passes only when `server` names this
// computer.
bool ClientIsServerComputer(HANDLE pipe, const wchar_t* server);

#pragma once
// Link to the product's management server, used when the setup runs with -R: the server hands this setup the
// password of its administrative account through a named pipe, and hears about a restart the setup cannot make.
#include <windows.h>

// Gives this setup administrative rights through the management server named. True at once on the 95/98/Me
// family and for a setup that can already manage services; otherwise the calling thread impersonates the server's
// account afterwards, and its rights are kept for the other threads (ServerRights.h).
bool AcquireServerPrivilege(const wchar_t* serverComputer);

// What AcquireServerPrivilege would meet, without asking the server anything: true at once where it would be, else
// when the server takes a connection on the port its share names. `asked` tells whether the server was reached
// for.
bool CheckServerReachable(const wchar_t* serverComputer, bool* asked);

// Tells the server that this computer must be restarted. False when the server could not be told.
bool ReportRestartToServer(const wchar_t* serverComputer);

// The local and the remote name of the credentials pipe for `number`: "\\.\pipe\QSPipe#<hex>" and
// "\\<this computer>\pipe\QSPipe#<hex>" (ASCII, as the server reads it). False when the computer name cannot be
// read or the names do not fit.
bool FormPipeNames(DWORD number, wchar_t (&localName)[MAX_PATH], char (&remoteName)[MAX_PATH]);

// Test seam: where the pipe's number comes from. The shipped program never changes it.
struct ServerClientProbes {
  DWORD (*pipeNumber)();  // ((second << 16) | milliseconds) & 0x7FFFFFFF of the system time
};
ServerClientProbes& ActiveServerClientProbes();

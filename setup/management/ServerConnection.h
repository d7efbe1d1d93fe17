#pragma once
// One command to the management server: the port from "client.ini" on the server's share, one TCP
// connection, the packet out and the reply back in the same buffer.
#include <windows.h>

#include "ServerPacket.h"

// The server's port: "PortKey" of section "PortSection" in \\<server>\QSInstal\client.ini, a decimal number
// from 1 to 65535. False when the file or the value is missing or the value is not such a number.
bool ReadServerPort(const wchar_t* server, WORD* port);
// The port text of "PortKey" as a port; false unless it is a decimal number from 1 to 65535 (blanks around it
// are allowed).
bool ParseServerPort(const wchar_t* text, WORD* port);
// Sends `packet` to the server and receives the reply into it. True when both went through whole and the reply's
// status is 0. Winsock is started and cleaned up, and the socket closed, on every path.
bool SendServerCommand(const wchar_t* server, ServerPacket& packet);
// Whether the server takes a connection on its port (client.ini read, the name resolved, connected); nothing is
// sent. Winsock is started and cleaned up, and the socket closed, on every path.
bool ServerAcceptsConnection(const wchar_t* server);
// The host name the server's name or address resolves to; false when it cannot be looked up.
bool LookUpServerHostName(const wchar_t* server, wchar_t (&name)[MAX_PATH]);
// A host name or dotted address: 1 to 255 ASCII letters, digits, '-', '.' and '_'. Anything else (blanks, quotes,
// backslashes) would change the share path or the command lines the name goes into.
bool IsPlainServerName(const wchar_t* server);

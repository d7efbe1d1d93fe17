#pragma once
// The fixed-size record exchanged with the management server over TCP. The reply comes back in the same
// layout; its status field is 0 for success.
#include <windows.h>

#include <cstddef>

constexpr DWORD kServerCommandPrepare = 1;
constexpr DWORD kServerCommandSendCredentials = 10;
constexpr DWORD kServerCommandRestartNeeded = 11;

constexpr size_t kServerPacketHeadBytes = 52;   // signature, command, status, reserved
constexpr size_t kServerPacketMaxBytes = 116;
constexpr size_t kServerPipeNameBytes = 64;     // data of command 10
constexpr size_t kServerComputerNameBytes = 32;  // data of command 11

struct ServerPacket {
  BYTE bytes[kServerPacketMaxBytes];
  size_t size;  // the whole packet of this command
};

// Size of the packet of a known command; 0 for any other.
size_t ServerPacketSize(DWORD command);
// "QSSCXXXX", the command, status -1, reserved zero, then `data` (ASCII, zero-padded, shorter than the
// command's data field so that a terminating zero stays). False for an unknown command or data that does not fit.
bool BuildServerPacket(DWORD command, const char* data, ServerPacket& packet);
// The status field of a reply held in the packet.
LONG ServerPacketStatus(const ServerPacket& packet);

/*
 * Builds a request and reads the status of its reply in one byte buffer: signature at 0, command
 * at 8, status at 12, data from 52. Numbers are moved byte by byte, lowest first, so alignment and
 * byte order of the machine do not matter.
 */
#include "ServerPacket.h"

#include <cstring>

namespace {

constexpr char kSignature[] = "QSSCXXXX";
constexpr size_t kCommandOffset = 8;
constexpr size_t kStatusOffset = 12;

void PutLittleEndian(BYTE* at, DWORD value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<BYTE>(value >> (8 * i));
}

}  // namespace

size_t ServerPacketSize(DWORD command) {
  switch (command) {
    // The 8 data bytes of this command stay zero, since BuildServerPacket gives it no room for
    // text.
    case kServerCommandPrepare: return kServerPacketHeadBytes + 8;
    case kServerCommandSendCredentials: return kServerPacketHeadBytes + kServerPipeNameBytes;
    case kServerCommandRestartNeeded: return kServerPacketHeadBytes + kServerComputerNameBytes;
    default: return 0;
  }
}

bool BuildServerPacket(DWORD command, const char* data, ServerPacket& packet) {
  const size_t size = ServerPacketSize(command);
  if (size == 0) return false;
  const size_t dataLength = data ? std::strlen(data) : 0;
  const size_t room = command == kServerCommandPrepare ? 0 : size - kServerPacketHeadBytes;
  // The text keeps a terminating zero inside its field.
  if (dataLength > 0 && dataLength >= room) return false;
  std::memset(packet.bytes, 0, sizeof packet.bytes);
  std::memcpy(packet.bytes, kSignature, 8);
  PutLittleEndian(packet.bytes + kCommandOffset, command);
  // Reads back as -1, so a request that no reply has overwritten cannot pass for success.
  PutLittleEndian(packet.bytes + kStatusOffset, 0xFFFFFFFFu);
  if (dataLength) std::memcpy(packet.bytes + kServerPacketHeadBytes, data, dataLength);
  packet.size = size;
  return true;
}

LONG ServerPacketStatus(const ServerPacket& packet) {
  DWORD value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | packet.bytes[kStatusOffset + i];
  return static_cast<LONG>(value);
}

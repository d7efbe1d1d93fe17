#include "ServerConnection.h"

#include <winsock2.h>

#include "../foundation/FormatW.h"
#include "../foundation/TextLayer.h"
#include "Winsock.h"

namespace {

constexpr wchar_t kShareName[] = L"QSInstal";
constexpr wchar_t kClientIniName[] = L"client.ini";
constexpr int kPortTextChars = 32;
// A server that accepts the connection but never answers does not hold the setup for ever.
constexpr long kReplyTimeoutSeconds = 60;

// Ends the Winsock session begun by a successful WSAStartup.
class WinsockSession {
 public:
  explicit WinsockSession(const CWinsockDll& winsock) : winsock_(winsock) {
    WSADATA data;
    // WSACleanup must pair with a successful WSAStartup, so the result is kept for the destructor.
    started_ = winsock_.Calls().wsaStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~WinsockSession() {
    if (started_) winsock_.Calls().wsaCleanup();
  }
  WinsockSession(const WinsockSession&) = delete;
  WinsockSession& operator=(const WinsockSession&) = delete;
  bool Started() const { return started_; }

 private:
  const CWinsockDll& winsock_;
  bool started_ = false;
};

// Owns one socket. It accepts INVALID_SOCKET, so the result of socket() can go straight in and be
// tested afterwards.
class SocketHolder {
 public:
  SocketHolder(const CWinsockDll& winsock, SOCKET s) : winsock_(winsock), socket_(s) {}
  ~SocketHolder() {
    if (socket_ == INVALID_SOCKET) return;
    winsock_.Calls().shutdown(socket_, SD_BOTH);
    winsock_.Calls().closesocket(socket_);
  }
  SocketHolder(const SocketHolder&) = delete;
  SocketHolder& operator=(const SocketHolder&) = delete;
  SOCKET Get() const { return socket_; }

 private:
  const CWinsockDll& winsock_;
  SOCKET socket_;
};

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

// The server's host entry: a name that begins with a letter is looked up by name, anything else is taken as a
// dotted address and looked up by address. Null when the lookup fails or yields no IPv4 address.
const hostent* LookUpServer(const CWinsockDll& winsock, const wchar_t* server) {
  char name[MAX_PATH];
  BOOL lossy = FALSE;
  // A character outside the ANSI code page would be replaced and name another host, so a lossy
  // conversion ends the lookup, as does a name too long for the buffer.
  if (!WideCharToMultiByte(CP_ACP, 0, server, -1, name, sizeof name, nullptr, &lossy) || lossy) return nullptr;
  const hostent* host = nullptr;
  if (IsAsciiLetter(server[0])) {
    host = winsock.Calls().gethostbyname(name);
  } else {
    const unsigned long dotted = winsock.Calls().inet_addr(name);
    // A name such as "3server" also comes here, because it starts with a digit, and fails as a
    // malformed address.
    if (dotted == INADDR_NONE) return nullptr;
    host = winsock.Calls().gethostbyaddr(reinterpret_cast<const char*>(&dotted), 4, AF_INET);
  }
  // Callers copy exactly 4 bytes from the first address, so its family, length and presence are
  // settled here.
  if (!host || host->h_addrtype != AF_INET || host->h_length != 4 || !host->h_addr_list || !host->h_addr_list[0])
    return nullptr;
  return host;
}

// Receives exactly `size` bytes, each wait bounded.
bool ReceiveWhole(const CWinsockDll& winsock, SOCKET s, BYTE* buffer, int size) {
  int received = 0;
  while (received < size) {
    // select overwrites the set, so it is rebuilt for each wait.
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval timeout{kReplyTimeoutSeconds, 0};
    if (winsock.Calls().select(0, &readable, nullptr, nullptr, &timeout) != 1) return false;
    const int got = winsock.Calls().recv(s, reinterpret_cast<char*>(buffer + received), size - received, 0);
    // Zero means the server closed the connection before the reply was complete; a negative count
    // is an error.
    if (got <= 0) return false;
    received += got;
  }
  return true;
}

}  // namespace

bool ParseServerPort(const wchar_t* text, WORD* port) {
  const wchar_t* p = text;
  while (*p == L' ' || *p == L'\t') ++p;
  DWORD value = 0;
  int digits = 0;
  for (; *p >= L'0' && *p <= L'9'; ++p) {
    value = value * 10 + static_cast<DWORD>(*p - L'0');
    // Five digits cannot overflow the DWORD. "99999" passes here and falls to the range check
    // below, while "000080" is refused although its value is 80.
    if (++digits > 5) return false;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  // A leftover character, as in "80x", makes the whole text invalid; `port` is written only on
  // success.
  if (*p || digits == 0 || value == 0 || value > 65535) return false;
  *port = static_cast<WORD>(value);
  return true;
}

bool ReadServerPort(const wchar_t* server, WORD* port) {
  wchar_t path[MAX_PATH];
  if (!FormatFits(path, MAX_PATH, L"\\\\%s\\%s\\%s", server, kShareName, kClientIniName))
    return false;
  const DWORD attributes = Sys::GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  wchar_t text[kPortTextChars + 1];
  GetPrivateProfileStringW(L"PortSection", L"PortKey", L"", text, kPortTextChars + 1, path);
  return ParseServerPort(text, port);
}

namespace {

// Connects `s` to the server's port: client.ini on its share, its name resolved. Needs a started session.
bool ConnectToServer(const CWinsockDll& winsock, const wchar_t* server, const SocketHolder& s) {
  WORD port = 0;
  if (!ReadServerPort(server, &port)) return false;
  const hostent* host = LookUpServer(winsock, server);
  if (!host) return false;
  in_addr address{};
  CopyMemory(&address, host->h_addr_list[0], 4);
  if (s.Get() == INVALID_SOCKET) return false;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = winsock.Calls().htons(port);
  target.sin_addr = address;
  return winsock.Calls().connect(s.Get(), reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0;
}

}  // namespace

bool ServerAcceptsConnection(const wchar_t* server) {
  const CWinsockDll* winsock = Winsock();
  if (!winsock) return false;
  WinsockSession session(*winsock);
  if (!session.Started()) return false;
  SocketHolder s(*winsock, winsock->Calls().socket(AF_INET, SOCK_STREAM, 0));
  return ConnectToServer(*winsock, server, s);
}

bool SendServerCommand(const wchar_t* server, ServerPacket& packet) {
  const CWinsockDll* winsock = Winsock();
  if (!winsock) return false;
  WinsockSession session(*winsock);
  if (!session.Started()) return false;
  SocketHolder s(*winsock, winsock->Calls().socket(AF_INET, SOCK_STREAM, 0));
  if (!ConnectToServer(*winsock, server, s)) return false;
  const int size = static_cast<int>(packet.size);
  if (winsock->Calls().send(s.Get(), reinterpret_cast<const char*>(packet.bytes), size, 0) != size) return false;
  return ReceiveWhole(*winsock, s.Get(), packet.bytes, size) && ServerPacketStatus(packet) == 0;
}

bool LookUpServerHostName(const wchar_t* server, wchar_t (&name)[MAX_PATH]) {
  const CWinsockDll* winsock = Winsock();
  if (!winsock) return false;
  WinsockSession session(*winsock);
  if (!session.Started()) return false;
  const hostent* host = LookUpServer(*winsock, server);
  // The name is converted while the session is still open; the guard ends it after this expression
  // is evaluated.
  return host && host->h_name && MultiByteToWideChar(CP_ACP, 0, host->h_name, -1, name, MAX_PATH) > 0;
}

bool IsPlainServerName(const wchar_t* server) {
  int length = 0;
  for (const wchar_t* p = server; *p; ++p, ++length) {
    const wchar_t c = *p;
    if (!IsAsciiLetter(c) && !(c >= L'0' && c <= L'9') && c != L'-' && c != L'.' && c != L'_') return false;
  }
  return length > 0 && length <= 255;
}

// A stand-in for the product's management server, for tests on one machine: serves "client.ini" on the share
// Wine maps for \\<server>\QSInstal, answers commands 1, 10 and 11 on loopback, and for command 10 connects to
// the pipe named in the packet and writes the two 64-byte messages. Every packet it receives is written to the
// journal as one line: "packet <command> <size> <hex bytes>".
//
// qs_server_standin SERVER JOURNAL [--status N] [--password TEXT] [--port-text TEXT]
//   --status     status of every reply (default 0)
//   --password   second pipe message (default "StandInPassword")
//   --port-text  what "PortKey" holds instead of the port listened on
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Settings {
  std::wstring server;
  std::wstring journal;
  long status = 0;
  std::string password = "StandInPassword";
  std::wstring portText;
};

Settings g_settings;

void Journal(const std::string& line) {
  FILE* file = _wfopen(g_settings.journal.c_str(), L"ab");
  if (!file) return;
  std::fprintf(file, "%s\n", line.c_str());
  std::fclose(file);
}

// $WINEPREFIX\dosdevices\unc\<server>\QSInstal through drive Z:, where Wine looks for \\<server>\QSInstal.
std::wstring ShareFolder() {
  const wchar_t* prefix = _wgetenv(L"WINEPREFIX");
  std::wstring unix = prefix ? prefix : L"";
  if (unix.empty()) {
    const wchar_t* home = _wgetenv(L"HOME");
    unix = std::wstring(home ? home : L"") + L"/.wine";
  }
  std::wstring path = L"Z:" + unix + L"/dosdevices/unc/" + g_settings.server + L"/QSInstal";
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

void CreateFolders(const std::wstring& path) {
  for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1))
    CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
  CreateDirectoryW(path.c_str(), nullptr);
}

bool WriteClientIni(unsigned port) {
  const std::wstring folder = ShareFolder();
  CreateFolders(folder);
  const std::wstring portText = g_settings.portText.empty() ? std::to_wstring(port) : g_settings.portText;
  const std::wstring ini = folder + L"\\client.ini";
  return WritePrivateProfileStringW(L"PortSection", L"PortKey", portText.c_str(), ini.c_str()) != FALSE;
}

bool ReceiveWhole(SOCKET s, BYTE* buffer, int size) {
  for (int got = 0; got < size;) {
    const int n = recv(s, reinterpret_cast<char*>(buffer + got), size - got, 0);
    if (n <= 0) return false;
    got += n;
  }
  return true;
}

int PacketSize(DWORD command) {
  switch (command) {
    case 1: return 60;
    case 10: return 116;
    case 11: return 84;
    default: return 0;
  }
}

// The client names its pipe as \\<its computer>\pipe\<name>; on this one machine that is \\.\pipe\<name>.
std::wstring LocalPipeName(const char* remote) {
  const char* pipe = std::strstr(remote, "\\pipe\\");
  std::wstring name = L"\\\\.";
  for (const char* p = pipe ? pipe : ""; *p; ++p) name += static_cast<wchar_t>(static_cast<unsigned char>(*p));
  return name;
}

bool WriteMessage(HANDLE pipe, const char* text) {
  char message[64] = {};
  std::strncpy(message, text, sizeof message);
  DWORD written = 0;
  return WriteFile(pipe, message, sizeof message, &written, nullptr) && written == sizeof message;
}

void HandOverPassword(const char* remoteName) {
  const std::wstring name = LocalPipeName(remoteName);
  HANDLE pipe = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && pipe == INVALID_HANDLE_VALUE; ++attempt) {
    pipe = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) Sleep(50);
  }
  if (pipe == INVALID_HANDLE_VALUE) {
    Journal("pipe failed " + std::to_string(GetLastError()));
    return;
  }
  const bool wrote = WriteMessage(pipe, "QSServer") && WriteMessage(pipe, g_settings.password.c_str());
  Journal(wrote ? "pipe wrote" : "pipe write failed");
  // The client reads at its own pace; its closing end tells that it is done.
  char rest[16];
  DWORD got = 0;
  while (ReadFile(pipe, rest, sizeof rest, &got, nullptr) && got) {
  }
  CloseHandle(pipe);
}

void Serve(SOCKET client) {
  BYTE packet[116] = {};
  if (!ReceiveWhole(client, packet, 12)) return;
  DWORD command = 0;
  std::memcpy(&command, packet + 8, 4);
  const int size = PacketSize(command);
  if (size == 0 || !ReceiveWhole(client, packet + 12, size - 12)) {
    Journal("packet bad " + std::to_string(command));
    return;
  }
  std::string line = "packet " + std::to_string(command) + " " + std::to_string(size) + " ";
  char hex[3];
  for (int i = 0; i < size; ++i) {
    std::snprintf(hex, sizeof hex, "%02x", packet[i]);
    line += hex;
  }
  Journal(line);
  BYTE reply[116];
  std::memcpy(reply, packet, size);
  std::memcpy(reply + 12, &g_settings.status, 4);
  send(client, reinterpret_cast<const char*>(reply), size, 0);
  if (command == 10 && g_settings.status == 0) {
    char remoteName[65] = {};
    std::memcpy(remoteName, packet + 52, 64);
    HandOverPassword(remoteName);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  g_settings.server = argv[1];
  g_settings.journal = argv[2];
  for (int i = 3; i + 1 < argc; i += 2) {
    const std::wstring option = argv[i];
    if (option == L"--status") g_settings.status = std::wcstol(argv[i + 1], nullptr, 10);
    else if (option == L"--password") {
      char text[128] = {};
      WideCharToMultiByte(CP_ACP, 0, argv[i + 1], -1, text, sizeof text - 1, nullptr, nullptr);
      g_settings.password = text;
    } else if (option == L"--port-text") g_settings.portText = argv[i + 1];
    else return 2;
  }

  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 3;
  SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  int length = sizeof address;
  if (listener == INVALID_SOCKET || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 4) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return 4;
  if (!WriteClientIni(ntohs(address.sin_port))) return 5;
  Journal("ready " + std::to_string(ntohs(address.sin_port)));
  for (;;) {
    SOCKET client = accept(listener, nullptr, nullptr);
    if (client == INVALID_SOCKET) return 6;
    Serve(client);
    closesocket(client);
  }
}

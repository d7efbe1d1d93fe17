// The management server's side of the conversation, played hostile: "PortKey" texts of client.ini, the password
// message of the pipe, and replies over loopback TCP that are cut, overlong, dribbled byte by byte or carry any
// status. A reply is taken only when it came whole with status 0, and nothing lands outside the packet.
#include <winsock2.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "FuzzTargets.h"
#include "management/CredentialsPipe.h"
#include "management/ServerConnection.h"
#include "management/ServerPacket.h"

namespace {

// Serves both as the host name given to SendServerCommand and as the folder name in the share
// path, and Prepare uses its length to cut that path.
constexpr wchar_t kServer[] = L"localhost";

// The numbers sit around the limits of ReferencePort: 65535 is the last value it takes, 65536 and
// 99999 have five digits but are too large, and 100000 already has too many digits.
const std::vector<std::string> kPortTokens = {" ", "\t", "0", "00", "65535", "65536", "99999", "100000", "-", "+",
                                              "0x", "1e3", "\xD9\xA1", "\xEF\xBC\x91", ";", "=", "\r\n", "[", "]"};

// Independent reading of a port text: blanks and tabs around one to five decimal digits, value 1 to 65535.
bool ReferencePort(const std::wstring& text, WORD* port) {
  size_t begin = text.find_first_not_of(L" \t");
  if (begin == std::wstring::npos) return false;
  // A non-blank character was found from the front, so this search cannot fail. Blanks between
  // digits stay inside and are refused by the loop below.
  size_t end = text.find_last_not_of(L" \t") + 1;
  const std::wstring digits = text.substr(begin, end - begin);
  // The limit counts characters, not value: "00080" is read as 80, while "000080" is refused. It
  // also keeps the sum at 99999 or less, so it cannot overflow.
  if (digits.empty() || digits.size() > 5) return false;
  unsigned long value = 0;
  for (wchar_t c : digits) {
    if (c < L'0' || c > L'9') return false;
    value = value * 10 + (c - L'0');
  }
  if (value == 0 || value > 65535) return false;
  *port = static_cast<WORD>(value);
  return true;
}

// The folder Wine serves as \\<server>\QSInstal.
std::wstring ShareFolder() {
  wchar_t prefix[MAX_PATH] = {};
  if (!GetEnvironmentVariableW(L"WINEPREFIX", prefix, MAX_PATH)) {
    wchar_t home[MAX_PATH] = {};
    // An empty result tells Prepare that there is no Wine folder to work in, and the target then
    // does not start.
    if (!GetEnvironmentVariableW(L"HOME", home, MAX_PATH)) return {};
    lstrcatW(home, L"/.wine");
    lstrcpyW(prefix, home);
  }
  std::wstring path = std::wstring(L"Z:") + prefix + L"/dosdevices/unc/" + kServer + L"/QSInstal/";
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

// What the stand-in server does with the next connection.
struct ReplyPlan {
  // CheckReply fills the plan before it connects and reads it again only after served_ is
  // signalled. In between it belongs to the server thread, and no lock guards it.
  Bytes reply;
  unsigned chunk = 0;  // bytes per send; 0: all at once
  size_t requestBytes = 0;
  Bytes request;       // what it received
};

class ServerReplyTarget : public FuzzTargetBase {
 public:
  ~ServerReplyTarget() override {
    // Closing the listener makes the blocked accept fail, which is the only way out of the loop in
    // Serve. It must come before the wait, and the wait before the events are closed, since the
    // thread uses them.
    if (listener_ != INVALID_SOCKET) closesocket(listener_);
    if (thread_) {
      WaitForSingleObject(thread_, 2000);
      CloseHandle(thread_);
    }
    if (!share_.empty()) {
      // RemoveDirectoryW removes only empty folders, so the order is file, share, server folder.
      DeleteFileW((share_ + L"client.ini").c_str());
      RemoveDirectoryW(share_.c_str());
      // Nine characters are "QSInstal" and its separator.
      RemoveDirectoryW(share_.substr(0, share_.size() - 9).c_str());  // the server's folder
    }
    if (served_) CloseHandle(served_);
    if (planned_) CloseHandle(planned_);
    WSACleanup();
  }
  bool Prepare() override {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays 0 in the zeroed address, so the system picks a free one and getsockname
    // reports which. Binding to loopback keeps the listener unreachable from other machines.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (listener_ == INVALID_SOCKET || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 4) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return false;
    port_ = ntohs(address.sin_port);
    share_ = ShareFolder();
    if (share_.empty()) return false;
    const std::wstring server = share_.substr(0, share_.size() - 9);
    // CreateDirectoryW makes one level at a time, so the parents come first. The path ends in
    // "unc\localhost\", and cutting 9 + 1 characters leaves "unc\". Results are ignored because a
    // folder may already exist.
    CreateDirectoryW(server.substr(0, server.size() - lstrlenW(kServer) - 1).c_str(), nullptr);  // unc
    CreateDirectoryW(server.c_str(), nullptr);
    CreateDirectoryW(share_.c_str(), nullptr);
    // Both events reset themselves and start unset: one SetEvent lets one wait through, which
    // pairs each plan with one connection.
    planned_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    served_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // The thread starts last, because Serve uses the listener and both events at once.
    thread_ = CreateThread(nullptr, 0, Serve, this, 0, nullptr);
    return planned_ && served_ && thread_;
  }

  void Run(Random& random) override {
    CheckPortText(random);
    CheckPasswordMessage(random);
    if (random.OneIn(16)) CheckReply(random);  // a loopback round trip costs as much as many texts
  }
  std::string Summary() const override {
    return ", " + std::to_string(ports_) + " port texts taken, " + std::to_string(replies_) + " replies (" +
           std::to_string(taken_) + " taken)";
  }

 private:
  void CheckPortText(Random& random) {
    // The range up to 70000 goes past 65535, so even unmutated numbers can be ones that must be
    // refused.
    std::string text = std::to_string(random.OneIn(8) ? random.Below(70000) : port_);
    Bytes bytes(text.begin(), text.end());
    if (random.Below(4)) Mutate(bytes, random, kPortTokens, 1);
    // As the profile reads it: ANSI text, up to 32 characters.
    wchar_t wide[64] = {};
    // With an explicit length no terminator is written; the zeroed array supplies it. Empty input
    // makes the call fail and leaves the text empty, which both readers must refuse.
    MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size() < 32 ? bytes.size() : 32), wide, 63);
    // A zero byte put in by a mutation ends the text here, so both readers get the same
    // characters.
    const std::wstring portText(wide, wcsnlen(wide, 64));
    const wchar_t* placed = text_.PlaceText(portText);
    WORD port = 0, expected = 0;
    const bool taken = ParseServerPort(placed, &port);
    const bool valid = ReferencePort(portText, &expected);
    // On a refusal only the verdict is compared; the value left in port does not matter.
    FUZZ_CHECK(taken == valid && (!taken || port == expected), &bytes, "port text \"%ls\" read as %s%u, expected %s%u",
               portText.c_str(), taken ? "" : "refused ", port, valid ? "" : "refused ", expected);
    if (taken) ++ports_;
  }

  void CheckPasswordMessage(Random& random) {
    BYTE message[kPipeMessageBytes];
    for (BYTE& b : message) b = random.OneIn(6) ? 0 : static_cast<BYTE>(random.Next());
    // Without a zero the text fills the whole message, so a reader that looks for a terminator
    // without a bound would run past its end.
    if (random.OneIn(3)) memset(message, 'p', sizeof message);  // no zero at all
    auto* placed = reinterpret_cast<BYTE(*)[kPipeMessageBytes]>(message_.Place(message, sizeof message));
    const wchar_t blank[kServerPasswordChars + 1] = {};
    auto* password = reinterpret_cast<wchar_t(*)[kServerPasswordChars + 1]>(password_.Place(blank, sizeof blank));
    const bool taken = PasswordFromPipeMessage(*placed, *password);
    const size_t length = strnlen(reinterpret_cast<const char*>(message), sizeof message);
    wchar_t expected[kServerPasswordChars + 1] = {};
    // For a message that starts with zero the length is 0 and the expected text stays empty, so a
    // refused message must also leave an empty password.
    MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(message), static_cast<int>(length), expected,
                        kServerPasswordChars);
    const Bytes input(message, message + sizeof message);
    FUZZ_CHECK(taken == (length > 0) && wcscmp(*password, expected) == 0, &input, "password message misread");
  }

  void CheckReply(Random& random) {
    static const DWORD kCommands[] = {kServerCommandPrepare, kServerCommandSendCredentials, kServerCommandRestartNeeded};
    const DWORD command = kCommands[random.Below(3)];
    ServerPacket packet;
    FUZZ_CHECK(BuildServerPacket(command, command == kServerCommandPrepare ? nullptr : "\\\\HOST\\pipe\\QSPipe#1a2b", packet),
               nullptr, "no packet for command %lu", command);
    // SendServerCommand overwrites the packet with the reply, so the request is kept for the
    // comparison at the end.
    const ServerPacket sent = packet;

    // The reply: the packet echoed with a status, cut, overlong or of random bytes.
    Bytes reply(packet.bytes, packet.bytes + packet.size);
    const DWORD status = random.OneIn(2) ? 0 : random.Below(3) ? random.Below(4) : random.Next();
    // The status is the four bytes at offset 12. The steps below may change or cut it, which is
    // why the verdict later reads it back from the finished reply.
    memcpy(reply.data() + 12, &status, 4);
    if (random.OneIn(4)) Mutate(reply, random, {}, 1);
    if (random.OneIn(4)) reply.resize(random.Below(static_cast<unsigned>(packet.size)));
    // A reply cut just above can grow again here. If it was cut to 12 bytes or fewer, its status
    // becomes 0x5C5C5C5C and it must be refused although it is long enough.
    if (random.OneIn(6)) reply.resize(packet.size + random.Below(400), 0x5C);
    const bool portBroken = random.OneIn(8);
    const std::string portText = portBroken ? (random.OneIn(2) ? std::string("0") : std::string("x") + std::to_string(port_))
                                            : std::string(random.Below(3), ' ') + std::to_string(port_) + std::string(random.Below(3), '\t');
    const std::string ini = "[PortSection]\r\nPortKey=" + portText + "\r\n";
    FUZZ_CHECK(WriteWholeFile(share_ + L"client.ini", ini.data(), ini.size()), nullptr, "cannot write client.ini");

    plan_ = ReplyPlan{reply, random.OneIn(3) ? 1 + random.Below(20) : 0, packet.size, {}};
    // A broken port must lead to no connection, so no plan is announced and served_ is not waited
    // for.
    if (!portBroken) SetEvent(planned_);
    const bool taken = SendServerCommand(kServer, packet);
    if (!portBroken)
      FUZZ_CHECK(WaitForSingleObject(served_, 20000) == WAIT_OBJECT_0, &reply, "the stand-in server was not reached");
    ++replies_;
    // Extra bytes do not spoil a reply: only the first packet.size bytes count.
    const bool whole = reply.size() >= packet.size;
    DWORD replyStatus = 0;
    if (whole) memcpy(&replyStatus, reply.data() + 12, 4);
    const bool expected = !portBroken && whole && replyStatus == 0;
    FUZZ_CHECK(taken == expected, &reply, "a reply of %u bytes with status %lu was %s", static_cast<unsigned>(reply.size()),
               replyStatus, taken ? "taken" : "refused");
    if (taken) ++taken_;
    FUZZ_CHECK(packet.size == sent.size, &reply, "the packet's size changed");
    // The unused tail of the packet is expected to be zero still, so the 0x5C filler of an
    // overlong reply would show up here.
    FUZZ_CHECK(std::all_of(packet.bytes + packet.size, packet.bytes + sizeof packet.bytes, [](BYTE b) { return b == 0; }),
               &reply, "reply bytes written past the packet");
    if (whole && !portBroken)
      FUZZ_CHECK(memcmp(packet.bytes, reply.data(), packet.size) == 0, &reply, "the packet does not hold the reply");
    if (!portBroken)
      FUZZ_CHECK(plan_.request == Bytes(sent.bytes, sent.bytes + sent.size), &reply, "the server got another request");
  }

  static DWORD WINAPI Serve(void* context) {
    auto* self = static_cast<ServerReplyTarget*>(context);
    for (;;) {
      SOCKET client = accept(self->listener_, nullptr, nullptr);
      if (client == INVALID_SOCKET) return 0;
      WaitForSingleObject(self->planned_, 20000);
      ReplyPlan& plan = self->plan_;
      char buffer[256];
      // TCP may deliver the request in pieces, so reading goes on until the expected size or the
      // end of the connection. Surplus bytes are kept and make the comparison in CheckReply fail.
      while (plan.request.size() < plan.requestBytes) {
        const int got = recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        plan.request.insert(plan.request.end(), buffer, buffer + got);
      }
      for (size_t sent = 0; sent < plan.reply.size();) {
        const size_t chunk = plan.chunk ? plan.chunk : plan.reply.size();
        // With a chunk of 20, a reply of 50 bytes goes out as 20, 20 and 10. An empty reply skips
        // the loop and the client sees only the close.
        const int part = static_cast<int>(chunk < plan.reply.size() - sent ? chunk : plan.reply.size() - sent);
        const int put = send(client, reinterpret_cast<const char*>(plan.reply.data() + sent), part, 0);
        if (put <= 0) break;
        // send may take fewer bytes than offered, so the position moves by what was really
        // accepted.
        sent += static_cast<size_t>(put);
      }
      shutdown(client, SD_BOTH);
      closesocket(client);
      // Signalled last: from here on CheckReply may read the request and later replace the plan.
      SetEvent(self->served_);
    }
  }

  SOCKET listener_ = INVALID_SOCKET;
  // Kept in host byte order, since it is written as decimal text into client.ini.
  WORD port_ = 0;
  std::wstring share_;
  HANDLE thread_ = nullptr, planned_ = nullptr, served_ = nullptr;
  ReplyPlan plan_;
  GuardedBuffer text_{4096};
  GuardedBuffer message_{4096};
  GuardedBuffer password_{4096};
  unsigned long long ports_ = 0, replies_ = 0, taken_ = 0;
};

}  // namespace

std::unique_ptr<FuzzTargetBase> MakeServerReplyTarget() { return std::make_unique<ServerReplyTarget>(); }

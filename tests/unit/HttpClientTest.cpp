// The language download's HTTP client against a loopback server of the test's own: only a "200" answer is taken,
// and no more than the caller allows is stored.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>

#include <string>

#include "TestSupport.h"
#include "foundation/Handles.h"
#include "localization/HttpClient.h"

namespace {

// Answers each connection with the same bytes, whatever was asked.
class CannedServer {
 public:
  explicit CannedServer(std::string reply) : reply_(std::move(reply)) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    // The zero port in address lets the system pick a free one, and getsockname writes the pick
    // back into address. If any of the three steps fails, port_ stays 0 and no thread starts; the
    // test asserts on that port before it connects.
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(listener_, 4) == 0 &&
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      port_ = ntohs(address.sin_port);
      thread_.Reset(CreateThread(nullptr, 0, Serve, this, 0, nullptr));
    }
  }
  ~CannedServer() {
    closesocket(listener_);  // ends the accept loop
    // The thread reads reply_ and listener_ through this object, so it has to end before the
    // members are destroyed; the wait gives it at most five seconds.
    if (thread_) WaitForSingleObject(thread_.Get(), 5000);
    WSACleanup();
  }
  WORD Port() const { return port_; }

 private:
  static DWORD WINAPI Serve(void* self) {
    auto& server = *static_cast<CannedServer*>(self);
    for (;;) {
      SOCKET client = accept(server.listener_, nullptr, nullptr);
      if (client == INVALID_SOCKET) return 0;
      std::string request;
      char block[1024];
      // A request can arrive in pieces, so reading goes on until the blank line that ends its
      // headers. A client that closes early also ends the loop and is still sent the reply.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const int got = recv(client, block, sizeof block, 0);
        if (got <= 0) break;
        request.append(block, got);
      }
      send(client, server.reply_.data(), static_cast<int>(server.reply_.size()), 0);
      // Ends the stream after the last byte: the replies without Content-Length have no other mark
      // of where the body stops.
      shutdown(client, SD_SEND);
      closesocket(client);
    }
  }
  std::string reply_;
  SOCKET listener_ = INVALID_SOCKET;
  WORD port_ = 0;
  UniqueHandle thread_;
};

struct ReplyCase {
  const char* name;
  std::string reply;
  bool taken;
};

}  // namespace

TEST(HttpClient, TakesOnlyAnOkAnswerOfTheAllowedSize) {
  // With 3000 bytes the body passes the limit of 2048, and its reply has no Content-Length, so the
  // client meets the excess while reading.
  const std::string big(3000, 'x');
  const ReplyCase cases[] = {
      {"ok", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello", true},
      {"not found", "HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\nnot here.", false},
      {"server error", "HTTP/1.1 500 Internal Server Error\r\nConnection: close\r\n\r\noops", false},
      {"moved", "HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:1/x\r\n\r\n", false},
      {"too large", "HTTP/1.0 200 OK\r\n\r\n" + big, false},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    CannedServer server(c.reply);
    ASSERT_NE(server.Port(), 0);
    {
      HttpClient client;
      ASSERT_TRUE(client.Connect(L"127.0.0.1", server.Port()));
      ByteBuffer body;
      EXPECT_EQ(client.GetToBuffer(L"/Translation/Quellsafe/list.txt", body, 2048), c.taken);
      if (c.taken) EXPECT_EQ(std::string(reinterpret_cast<const char*>(body.Data()), body.Size()), "hello");
    }
    ScratchFolder folder;
    const std::wstring path = folder.Path() + L"setup.exe.txt";
    bool fetched = false;
    {
      // Opened with share mode 0, so the file must be closed, by the end of this block, before
      // ReadWholeFile can open it.
      UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                    nullptr));
      ASSERT_TRUE(file.Valid());
      HttpClient client;
      ASSERT_TRUE(client.Connect(L"127.0.0.1", server.Port()));
      fetched = client.GetToFile(L"/Translation/Quellsafe/German/setup.exe.txt", file.Get(), 2048);
    }
    EXPECT_EQ(fetched, c.taken);
    // Holds for refused replies too: a fetch that fails may have written some of the body, but no
    // more than 2048 bytes.
    EXPECT_LE(ReadWholeFile(path).size(), 2048u);
  }
}

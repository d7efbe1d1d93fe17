/*
 * Fetches files over HTTP with WinInet functions looked up at run time. Connect binds the library
 * and opens a session and a connection; without these both GET methods return false. OpenRequest
 * sends one request and hands its handle on only for a 200 answer, then the GET method reads
 * blocks until one comes back with zero bytes and closes the request. The session and connection
 * stay open for further requests until Close.
 */
#include "HttpClient.h"

#include <initializer_list>

namespace {

constexpr DWORD kOpenTypePreconfig = 0;      // INTERNET_OPEN_TYPE_PRECONFIG
constexpr DWORD kServiceHttp = 3;            // INTERNET_SERVICE_HTTP
constexpr DWORD kRequestFlags = 0x400200;    // INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_UI
constexpr DWORD kListReadBytes = 1024;
constexpr DWORD kFileReadBytes = 64 * 1024;
constexpr DWORD kQueryStatusNumber = 19 | 0x20000000;  // HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER
constexpr DWORD kStatusOk = 200;

template <typename Fn>
bool Resolve(CDll& library, const char* name, Fn& function) {
  FARPROC address = nullptr;
  if (!library.Lookup(name, false, &address) || !address) return false;
  function = reinterpret_cast<Fn>(reinterpret_cast<void*>(address));
  return true;
}

}  // namespace

bool HttpClient::Bind() {
  // closeHandle_ is resolved last, so a non-null value means the whole set is bound. After a
  // failed binding it is null, and the next Connect tries again.
  if (closeHandle_) return true;
  if (!wininet_.Load(false, L"Wininet.dll", nullptr, 0)) return false;
  // Bound with the others though the download does not use them.
  FARPROC unused = nullptr;
  for (const char* name : {"InternetQueryDataAvailable", "InternetFindNextFileW", "FtpFindFirstFileW"})
    wininet_.Lookup(name, false, &unused);
  if (Resolve(wininet_, "InternetOpenW", open_) && Resolve(wininet_, "InternetConnectW", connect_) &&
      Resolve(wininet_, "HttpOpenRequestW", openRequest_) && Resolve(wininet_, "HttpSendRequestW", sendRequest_) &&
      Resolve(wininet_, "InternetReadFile", readFile_) && Resolve(wininet_, "HttpQueryInfoW", queryInfo_) &&
      Resolve(wininet_, "InternetCloseHandle", closeHandle_))
    return true;
  closeHandle_ = nullptr;
  wininet_.Free();
  return false;
}

bool HttpClient::Connect(const wchar_t* host, WORD port) {
  // Connecting again replaces both handles, so the earlier ones have to be closed here or they
  // would leak.
  Close();
  if (!host || !*host || !Bind()) return false;
  session_ = open_(L"QSSetup_get", kOpenTypePreconfig, nullptr, nullptr, 0);
  if (!session_) return false;
  connection_ = connect_(session_, host, port, nullptr, nullptr, kServiceHttp, 0, 0);
  if (!connection_) {
    Close();
    return false;
  }
  return true;
}

void HttpClient::CloseInternetHandle(Handle& handle) {
  if (handle && closeHandle_) closeHandle_(handle);
  // Clearing the handle lets Close run repeatedly, as it does when a failed Connect is followed by
  // the destructor.
  handle = nullptr;
}

void HttpClient::Close() {
  // The connection was opened from the session, so it is closed before it.
  CloseInternetHandle(connection_);
  CloseInternetHandle(session_);
}

HttpClient::Handle HttpClient::OpenRequest(const wchar_t* path) {
  if (!connection_) return nullptr;
  Handle request = openRequest_(connection_, L"GET", path, nullptr, nullptr, nullptr, kRequestFlags, 0);
  if (!request) return nullptr;
  // Only a "200" carries the file asked for: an error page, a redirection or a status line that cannot be read is
  // no language file.
  DWORD status = 0;
  DWORD size = sizeof status;
  // The chain stops at the first failure, so status is compared only after the query has filled it
  // in.
  if (!sendRequest_(request, nullptr, 0, nullptr, 0) || !queryInfo_(request, kQueryStatusNumber, &status, &size, nullptr) ||
      status != kStatusOk) {
    CloseInternetHandle(request);
    return nullptr;
  }
  return request;
}

bool HttpClient::GetToBuffer(const wchar_t* path, ByteBuffer& body, size_t maxBytes) {
  Handle request = OpenRequest(path);
  if (!request) return false;
  BYTE block[kListReadBytes];
  bool result = true;
  for (;;) {
    DWORD read = 0;
    if (!readFile_(request, block, kListReadBytes, &read)) {
      result = false;
      break;
    }
    if (read == 0) break;
    // Size also counts what the buffer held before the call. Starting empty with maxBytes 1500, a
    // full first block of 1024 is kept and a second, making 2048, is refused; the first stays in
    // the body.
    if (body.Size() + read > maxBytes || !body.Append(block, read)) {
      result = false;
      break;
    }
  }
  CloseInternetHandle(request);
  return result;
}

bool HttpClient::GetToFile(const wchar_t* path, HANDLE file, size_t maxBytes) {
  Handle request = OpenRequest(path);
  if (!request) return false;
  BYTE* block = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, kFileReadBytes));
  // Without a block the loop is skipped, but the request is still closed below.
  bool result = block != nullptr;
  size_t stored = 0;
  while (result) {
    DWORD read = 0;
    if (!readFile_(request, block, kFileReadBytes, &read)) {
      result = false;
      break;
    }
    if (read == 0) break;
    // Counted before writing, so the file never receives more than maxBytes from this call. After
    // a failure it keeps the blocks already written.
    stored += read;
    if (stored > maxBytes) {
      result = false;
      break;
    }
    DWORD written = 0;
    // A short write counts as a failure and ends the loop through its condition.
    result = WriteFile(file, block, read, &written, nullptr) && written == read;
  }
  if (block) HeapFree(GetProcessHeap(), 0, block);
  CloseInternetHandle(request);
  return result;
}

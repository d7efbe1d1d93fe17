#pragma once
// Plain HTTP GET requests to the language download server through WinInet, bound at run time.
#include <windows.h>

#include "../foundation/ByteBuffer.h"
#include "../platform/Dll.h"

class HttpClient {
 public:
  HttpClient() = default;
  ~HttpClient() { Close(); }
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Binds WinInet and opens a connection to `host` on `port` with the system's proxy settings.
  bool Connect(const wchar_t* host, WORD port);
  // GETs `path` and appends the body to `body`. False unless the server answered "200", and for a body larger
  // than maxBytes.
  bool GetToBuffer(const wchar_t* path, ByteBuffer& body, size_t maxBytes);
  // GETs `path` and writes the body to the open file; the same checks.
  bool GetToFile(const wchar_t* path, HANDLE file, size_t maxBytes);
  void Close();

 private:
  using Handle = void*;
  Handle OpenRequest(const wchar_t* path);
  void CloseInternetHandle(Handle& handle);

  using InternetOpenFn = Handle(WINAPI*)(const wchar_t*, DWORD, const wchar_t*, const wchar_t*, DWORD);
  using InternetConnectFn = Handle(WINAPI*)(Handle, const wchar_t*, WORD, const wchar_t*, const wchar_t*, DWORD,
                                            DWORD, DWORD_PTR);
  using HttpOpenRequestFn = Handle(WINAPI*)(Handle, const wchar_t*, const wchar_t*, const wchar_t*,
                                            const wchar_t*, const wchar_t**, DWORD, DWORD_PTR);
  using HttpSendRequestFn = BOOL(WINAPI*)(Handle, const wchar_t*, DWORD, void*, DWORD);
  using InternetReadFileFn = BOOL(WINAPI*)(Handle, void*, DWORD, DWORD*);
  using InternetCloseHandleFn = BOOL(WINAPI*)(Handle);
  using HttpQueryInfoFn = BOOL(WINAPI*)(Handle, DWORD, void*, DWORD*, DWORD*);

  bool Bind();

  CDll wininet_;
  InternetOpenFn open_ = nullptr;
  InternetConnectFn connect_ = nullptr;
  HttpOpenRequestFn openRequest_ = nullptr;
  HttpSendRequestFn sendRequest_ = nullptr;
  InternetReadFileFn readFile_ = nullptr;
  InternetCloseHandleFn closeHandle_ = nullptr;
  HttpQueryInfoFn queryInfo_ = nullptr;
  Handle session_ = nullptr;
  Handle connection_ = nullptr;
};

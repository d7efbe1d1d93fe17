#pragma once
// The socket functions, bound at run time from "Ws2_32.dll", else "Wsock32.dll": the setup must start on
// systems whose socket library is missing or old.
#include <winsock2.h>
#include <windows.h>

#include "../platform/Dll.h"

class CWinsockDll {
 public:
  struct Functions {
    decltype(&::WSAStartup) wsaStartup;
    decltype(&::WSACleanup) wsaCleanup;
    decltype(&::WSAGetLastError) wsaGetLastError;
    decltype(&::connect) connect;
    decltype(&::htons) htons;
    decltype(&::gethostbyname) gethostbyname;
    decltype(&::socket) socket;
    decltype(&::recv) recv;
    decltype(&::send) send;
    decltype(&::closesocket) closesocket;
    decltype(&::shutdown) shutdown;
    decltype(&::select) select;
    decltype(&::inet_addr) inet_addr;
    decltype(&::gethostbyaddr) gethostbyaddr;
  };

  // Binds from the first of `libraries` (a null-terminated list) that loads and has every function.
  bool Bind(const wchar_t* const* libraries);
  const Functions& Calls() const { return calls; }
  // The library the functions came from; empty until bound.
  const wchar_t* LibraryName() const { return library.ModuleName(); }

 private:
  bool BindFrom(const wchar_t* name);
  CDll library;
  Functions calls{};
};

// The process-wide binding, attempted once per run: null when neither library serves.
const CWinsockDll* Winsock();

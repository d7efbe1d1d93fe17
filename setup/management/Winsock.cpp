/*
 * Fills the table of socket functions all or nothing: the libraries are tried in order, and the
 * first with a complete set serves the whole process.
 */
#include "Winsock.h"

namespace {

template <typename Fn>
bool Find(CDll& library, const char* name, Fn& slot) {
  FARPROC address = nullptr;
  if (!library.Lookup(name, false, &address)) return false;
  slot = reinterpret_cast<Fn>(reinterpret_cast<void*>(address));
  return true;
}

}  // namespace

bool CWinsockDll::BindFrom(const wchar_t* name) {
  calls = Functions{};
  if (!library.Load(false, name, nullptr, 0)) return false;
  const bool complete =
      Find(library, "WSAStartup", calls.wsaStartup) && Find(library, "WSACleanup", calls.wsaCleanup) &&
      Find(library, "WSAGetLastError", calls.wsaGetLastError) && Find(library, "connect", calls.connect) &&
      Find(library, "htons", calls.htons) && Find(library, "gethostbyname", calls.gethostbyname) &&
      Find(library, "socket", calls.socket) && Find(library, "recv", calls.recv) && Find(library, "send", calls.send) &&
      Find(library, "closesocket", calls.closesocket) && Find(library, "shutdown", calls.shutdown) &&
      Find(library, "select", calls.select) && Find(library, "inet_addr", calls.inet_addr) &&
      Find(library, "gethostbyaddr", calls.gethostbyaddr);
  // The chain stops at the first miss with earlier slots already filled. They are cleared along
  // with the library, so no pointer into it remains and the next candidate starts empty.
  if (!complete) {
    library.Free();
    calls = Functions{};
  }
  return complete;
}

bool CWinsockDll::Bind(const wchar_t* const* libraries) {
  for (const wchar_t* const* name = libraries; *name; ++name)
    if (BindFrom(*name)) return true;
  return false;
}

const CWinsockDll* Winsock() {
  static const wchar_t* const kLibraries[] = {L"Ws2_32.dll", L"Wsock32.dll", nullptr};
  static CWinsockDll binding;
  // A static initializer runs once, so a failed attempt is remembered as well and the libraries
  // are not tried again.
  static const bool bound = binding.Bind(kLibraries);
  return bound ? &binding : nullptr;
}

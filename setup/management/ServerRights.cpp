#include "ServerRights.h"

#include "../foundation/DiagnosticLog.h"
#include "../foundation/Handles.h"
#include "../foundation/SystemLibrary.h"

#include <utility>

namespace {

// The server account's token, kept for the rest of the process so that every thread that changes the machine can
// take it.
UniqueHandle& KeptRights() {
  static UniqueHandle rights;
  return rights;
}

// Looked up at run time: the 95/98/Me family has no tokens (and never asks a server).
using OpenThreadTokenFn = BOOL(WINAPI*)(HANDLE, DWORD, BOOL, PHANDLE);
using SetThreadTokenFn = BOOL(WINAPI*)(PHANDLE, HANDLE);

template <typename Fn>
Fn AdvApiEntry(const char* name) {
  return LibraryEntry<Fn>(GetModuleHandleW(L"advapi32.dll"), name);
}

}  // namespace

bool KeepServerRights() {
  const auto openThreadToken = AdvApiEntry<OpenThreadTokenFn>("OpenThreadToken");
  UniqueHandle token;
  constexpr DWORD kAccess = TOKEN_IMPERSONATE | TOKEN_QUERY | TOKEN_DUPLICATE;
  // Asked as the process first; a token whose access list admits only the account it stands for is opened as that
  // account.
  if (!openThreadToken || (!openThreadToken(GetCurrentThread(), kAccess, TRUE, token.Receive()) &&
                           !openThreadToken(GetCurrentThread(), kAccess, FALSE, token.Receive()))) {
    Diag::Failure(L"keeping the server account's rights", L"", GetLastError());
    return false;
  }
  KeptRights() = std::move(token);
  Diag::Line(L"Server account's rights taken on this thread; every thread that changes the machine works with them");
  return true;
}

bool HoldsServerRights() { return KeptRights().Valid(); }

void ForgetServerRights() { KeptRights().Reset(); }

ServerRightsOnThread::ServerRightsOnThread(const wchar_t* work) {
  const UniqueHandle& rights = KeptRights();
  if (!rights) return;
  const auto setThreadToken = AdvApiEntry<SetThreadTokenFn>("SetThreadToken");
  held_ = setThreadToken && setThreadToken(nullptr, rights.Get());
  if (held_) Diag::Line(L"%s: this thread works with the server account's rights", work);
  else Diag::Failure(L"handing the server account's rights to the thread that does", work, GetLastError());
}

ServerRightsOnThread::~ServerRightsOnThread() {
  if (!held_) return;
  const auto setThreadToken = AdvApiEntry<SetThreadTokenFn>("SetThreadToken");
  if (setThreadToken) setThreadToken(nullptr, nullptr);
}

#pragma once
// The rights the management server gives a setup run by a user without them: taken once, on the thread that serves
// the credentials pipe at start-up, and handed to every thread that changes the machine. Kept as that thread's
// impersonation token; none is kept when the setup needed no server (it could manage services already).
#include <windows.h>

// Keeps the calling thread's impersonation token as the server's rights and says so in the diagnostic log.
// False when the thread has none.
bool KeepServerRights();
// True once rights were kept.
bool HoldsServerRights();
// Lets the rights go (the end of a run; tests).
void ForgetServerRights();

// The calling thread works with the kept rights for the scope's life, if any were kept; the diagnostic log names
// the thread and what it does.
class ServerRightsOnThread {
 public:
  explicit ServerRightsOnThread(const wchar_t* work);
  ~ServerRightsOnThread();
  ServerRightsOnThread(const ServerRightsOnThread&) = delete;
  ServerRightsOnThread& operator=(const ServerRightsOnThread&) = delete;
  bool Held() const { return held_; }

 private:
  bool held_ = false;
};

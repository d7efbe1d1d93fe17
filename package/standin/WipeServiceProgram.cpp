// The stand-in of the wipe service program "QSWipeSvc.exe". "-install" registers the service "QSWipeSvc" (this
// program, started on demand), "-remove" stops and deletes it; started by the service manager, it runs as that
// service until it is told to stop. Every start is noted in the journal; the exit code is 0 when the command did
// what it was asked.
#include <windows.h>

#include "Journal.h"

namespace {

constexpr wchar_t kServiceName[] = L"QSWipeSvc";

// One run of the service: the handle its status goes to and the event a stop sets.
struct ServiceRun {
  SERVICE_STATUS_HANDLE statusHandle = nullptr;
  HANDLE stopEvent = nullptr;
};

void Report(const ServiceRun& run, DWORD state) {
  SERVICE_STATUS status{};
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
  SetServiceStatus(run.statusHandle, &status);
}

DWORD WINAPI Control(DWORD control, DWORD, void*, void* context) {
  const ServiceRun& run = *static_cast<ServiceRun*>(context);
  if (control == SERVICE_CONTROL_STOP || control == SERVICE_CONTROL_SHUTDOWN) {
    Report(run, SERVICE_STOP_PENDING);
    SetEvent(run.stopEvent);
  }
  return NO_ERROR;
}

void WINAPI ServiceMain(DWORD, wchar_t**) {
  // The event is made first: the control handler may be called as soon as it is registered.
  // Kept past the return: the manager may still call the handler while the stop is being reported.
  static ServiceRun run;
  run.stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!run.stopEvent) return;
  run.statusHandle = RegisterServiceCtrlHandlerExW(kServiceName, Control, &run);
  if (!run.statusHandle) {
    CloseHandle(run.stopEvent);
    return;
  }
  Report(run, SERVICE_RUNNING);
  WaitForSingleObject(run.stopEvent, INFINITE);
  CloseHandle(run.stopEvent);
  Report(run, SERVICE_STOPPED);
}

bool Install() {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  // Leaves room for the two quotes: the longest path accepted has 257 characters, which makes 260
  // with quotes and terminator. A truncated path is refused here too.
  if (length == 0 || length >= MAX_PATH - 2) return false;
  wchar_t binary[MAX_PATH + 2];
  wsprintfW(binary, L"\"%s\"", self);
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!manager) return false;
  SC_HANDLE service = CreateServiceW(manager, kServiceName, L"QSWipe Service", SERVICE_ALL_ACCESS,
                                     SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, binary,
                                     nullptr, nullptr, nullptr, nullptr, nullptr);
  // Installed again over an earlier installation: the service points at this program.
  if (!service && GetLastError() == ERROR_SERVICE_EXISTS) {
    service = OpenServiceW(manager, kServiceName, SERVICE_CHANGE_CONFIG);
    // Only the program path changes; type, start mode and error control stay as they were
    // registered.
    if (service && !ChangeServiceConfigW(service, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, binary,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) {
      CloseServiceHandle(service);
      service = nullptr;
    }
  }
  if (service) CloseServiceHandle(service);
  CloseServiceHandle(manager);
  return service != nullptr;
}

bool Remove() {
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!manager) return false;
  SC_HANDLE service = OpenServiceW(manager, kServiceName, SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE);
  // A service that is not there counts as removed, so removing twice succeeds.
  bool removed = !service && GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST;
  if (service) {
    SERVICE_STATUS status{};
    if (ControlService(service, SERVICE_CONTROL_STOP, &status)) {
      // Waits about ten seconds at most (100 times 100 ms); the deletion is tried whether or not
      // the service has stopped by then.
      for (int i = 0; i < 100 && QueryServiceStatus(service, &status) && status.dwCurrentState != SERVICE_STOPPED; ++i)
        Sleep(100);
    }
    // A service already marked goes once its last handle is closed, so that counts as success as
    // well.
    removed = DeleteService(service) || GetLastError() == ERROR_SERVICE_MARKED_FOR_DELETE;
    CloseServiceHandle(service);
  }
  CloseServiceHandle(manager);
  return removed;
}

// Returns a pointer into commandLine, not a copy: "QSWipeSvc.exe -install" gives "-install", and a
// line without blanks comes back whole.
const wchar_t* LastToken(const wchar_t* commandLine) {
  const wchar_t* last = commandLine;
  for (const wchar_t* c = commandLine; *c; ++c)
    if (*c == L' ' && c[1] && c[1] != L' ') last = c + 1;
  return last;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  AppendJournal(L"QSWipeSvc.exe", GetCommandLineW());
  const wchar_t* option = LastToken(GetCommandLineW());
  if (lstrcmpiW(option, L"-install") == 0) return Install() ? 0 : 1;
  if (lstrcmpiW(option, L"-remove") == 0) return Remove() ? 0 : 1;
  // A writable array, since the table's name field is not const. The dispatcher returns only when
  // the service has stopped, or fails at once if the service manager did not start this program.
  wchar_t name[] = L"QSWipeSvc";
  const SERVICE_TABLE_ENTRYW table[] = {{name, ServiceMain}, {nullptr, nullptr}};
  return StartServiceCtrlDispatcherW(table) ? 0 : 1;
}

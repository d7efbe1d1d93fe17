// A service that takes no stop control: the service manager answers a stop with ERROR_INVALID_SERVICE_CONTROL
// (1052). Started by the manager as "qs_nostop_service <event name>", it runs until the named event, which it
// makes, is set; then it reports itself stopped and ends.
#include <windows.h>

namespace {

SERVICE_STATUS_HANDLE g_statusHandle = nullptr;
wchar_t g_eventName[MAX_PATH] = L"";

void Report(DWORD state) {
  SERVICE_STATUS status{};
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  status.dwControlsAccepted = 0;
  SetServiceStatus(g_statusHandle, &status);
}

DWORD WINAPI Control(DWORD control, DWORD, void*, void*) {
  return control == SERVICE_CONTROL_INTERROGATE ? NO_ERROR : ERROR_CALL_NOT_IMPLEMENTED;
}

void WINAPI ServiceMain(DWORD argc, wchar_t** argv) {
  g_statusHandle = RegisterServiceCtrlHandlerExW(argc > 0 ? argv[0] : L"", Control, nullptr);
  if (!g_statusHandle) return;
  HANDLE end = CreateEventW(nullptr, TRUE, FALSE, g_eventName);
  Report(SERVICE_RUNNING);
  if (end) {
    WaitForSingleObject(end, 120000);
    CloseHandle(end);
  }
  Report(SERVICE_STOPPED);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  lstrcpynW(g_eventName, argv[1], MAX_PATH);
  wchar_t name[] = L"";
  SERVICE_TABLE_ENTRYW table[] = {{name, ServiceMain}, {nullptr, nullptr}};
  return StartServiceCtrlDispatcherW(table) ? 0 : 1;
}

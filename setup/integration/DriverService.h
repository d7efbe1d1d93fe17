#pragma once
// Kernel drivers and services registered with Windows: created through the service control manager or by
// writing their service key, started, stopped and inspected.
#include <windows.h>

// "SYSTEM\\CurrentControlSet\\Services\\": the service keys' common prefix.
extern const wchar_t kServicesKeyPrefix[];

// Service types and start types as stored in "Type" and "Start".
constexpr DWORD kServiceKernelDriver = 1;
constexpr DWORD kServiceFileSystemDriver = 2;
constexpr DWORD kStartBoot = 0;
constexpr DWORD kStartSystem = 1;
constexpr DWORD kStartOnDemand = 3;
constexpr DWORD kStartDisabled = 4;

struct DriverServiceParams {
  const wchar_t* name;          // service name and the driver's file base name
  const wchar_t* group;         // load-order group or nullptr
  const wchar_t* dependencies;  // NUL-separated names closed by an extra NUL, or nullptr
  DWORD startType;
  DWORD* tagId;                 // always nullptr here
  const wchar_t* displayName;   // nullptr: the name
  bool quiet;                   // no message box on failure
  bool startNow;                // start right after creating it
  DWORD serviceType;
};

// Creates the service for "<system>\drivers\<name>.sys" (and starts it when asked), then drops "ImagePath" so
// that the driver loads from its default place. An existing service counts as done and asks for a restart; any
// other failure shows "Service %s was not started" unless quiet or the run asks nothing
// (silent), and OK goes on. Every outcome is recorded in the
// uninstall log: a service that existed before as there before the installation (kept at removal), unless this
// installation's log already records it as made. False only when the binding is not loaded or the user chose Cancel.
bool InstallDriverService(const DriverServiceParams& params);

// Writes a kernel driver's service key directly (key recorded in the log): "DisplayName", "Group",
// "ErrorControl" = 1, "Type" = 1, "Start" = 1 and, when given, "ImagePath". False at the first failing write.
bool WriteDriverServiceKey(const wchar_t* name, const wchar_t* group, const wchar_t* imagePath);

// "Start" of the service key; -1 when the key or the value cannot be read.
LONG ReadServiceStartType(const wchar_t* name);

// The service's current state (4 = running); -1 when the manager, the service or its status cannot be had.
LONG QueryServiceState(const wchar_t* name);

// Sends the stop control. True when stopped, not running, not stoppable, or no such service; false without
// administrator rights or on any other failure.
bool StopServiceByName(const wchar_t* name);

// The message of a failed creation: "Service %s was not started\nErr %d %s".
const wchar_t* FormatServiceFailure(wchar_t* buffer, int capacity, const wchar_t* name, DWORD error);

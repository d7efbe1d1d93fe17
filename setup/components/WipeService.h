#pragma once
// The wipe utilities' service set-up: the task keys the wipe service reads, the service itself, the policy
// library, the logon notification and the file-system filter.
#include <windows.h>

// Versions of the installed task manager that decide its tasks and the policy library call.
extern const wchar_t kTaskProcessingVersion[];  // above "2.00.9": the "Startup1" task instead of "LogOn"
extern const wchar_t kPolicyLibraryVersion[];   // from "2.01": the policy library is called

// Runs only when the wipe utilities are chosen. False at the first part that fails; interactive runs show the
// service's messages.
bool SetUpWipeService();

// The task keys alone, for the task manager's file version (empty: none could be read).
bool WriteWipeTaskKeys(const wchar_t* taskManagerVersion);

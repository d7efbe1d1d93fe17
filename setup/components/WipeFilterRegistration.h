#pragma once
// The wipe utility's file-system filter: its driver service and its minifilter instance.
#include <windows.h>

// Registers the driver service "MftWipeFilter" (file system driver, on demand, group "FSFilter Security
// Enhancer", depending on "FltMgr", display name "Tarvel file system filter") and its default minifilter instance
// (altitude "1", flags 0). False when a write fails and is not skipped.
bool RegisterWipeFilterDriver();

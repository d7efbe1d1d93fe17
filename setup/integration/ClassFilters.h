#pragma once
// Device-class upper filters: "qsfnt" above disk drives, "mhk" above keyboards, "moh" above mice. A filter is
// registered by its service key and its entry in the class's "UpperFilters" list; lists are read into buffers
// of kClassListBytes and are never written beyond them.
#include <windows.h>

constexpr DWORD kClassListBytes = 260;

struct ClassFilterRow {
  const char* driver;
  const char* classKey;  // nullptr: no device class
};
// "qsfnt", "moh", "mhk" and "fsh" with their class keys.
extern const ClassFilterRow ClassFilterTable[4];

// The class key of a driver of the table (exact, case-sensitive name); "" for any other name or for "fsh".
const char* ClassKeyOf(const char* driver);

// Offset of the whole entry `name` (ignoring case) in the multi-string of byteLength bytes; the last one when it
// is listed more than once; -1 when it is not listed. An entry that merely ends with the name does not count.
int FindMultiSzEntry(const char* buffer, DWORD byteLength, const char* name);

// "<system>\drivers\<name>.sys"; empty when the system folder cannot be read.
void DriverFilePath(const char* name, wchar_t (&path)[MAX_PATH]);

// Registers "qsfnt" as the first disk-drive upper filter. On failure the registration is rolled back.
bool AddQsfntFilter();
// Registers "mhk" at the end of the keyboard list (then right behind "kbdclass") and "moh" at the end of the mouse
// list. On a failed list the registrations are rolled back.
bool AddInputFilters();
// Moves "mhk" right behind a leading "kbdclass". True also when nothing had to change.
bool PlaceMhkAfterKbdclass();
// keepFile: clears an earlier registration before registering again (file and shared count stay). Otherwise a full
// removal, unless another installation still counts on the driver file.
void RemoveClassFilterDriver(const char* name, bool keepFile);

#pragma once
// The names that are the product's own outside its folders: its services and the files it puts into the system
// and drivers folders. A record that names anything else there is refused, whatever the log says.
#include <windows.h>

// A service the setup creates under a fixed name ("fsh", "qsdisk", "QSSWAP", "MftWipeFilter", ...), or a cipher
// driver: the driver file "<system>\drivers\<name>.sys" carries the product's algorithm header, and the header
// names `name` as its driver.
bool IsProductServiceName(const wchar_t* name);

// The file name (no folder) of a file the setup puts directly into the drivers folder: a driver of its fixed set,
// the drivers' catalogue, or a cipher driver whose header names its base name. `driversFolder` is the folder the
// file lies in, as the uninstaller sees it.
bool IsProductDriverFileName(const wchar_t* fileName, const wchar_t* driversFolder);
// The file name of a file the setup puts directly into a system folder: "zavud.dll", and on 95/98/Me the ".vxd"
// drivers (fixed or cipher drivers by their header) that go there instead of a drivers folder.
bool IsProductSystemFileName(const wchar_t* fileName, const wchar_t* systemFolder);

// The file carries an algorithm header ("__QSALGDRV__") whose driver name is `driverName`. Reads at most the
// first 64 MB; opens the file itself, never what a link in its place leads to.
bool CarriesCipherHeaderNaming(const wchar_t* path, const wchar_t* driverName);

#pragma once
// The product's cipher drivers and key generators, found in the distribution by the headers they carry and
// registered under the product's key (Algorithms, KeyGenerators).
#include <windows.h>

// Every cipher driver in folder (which ends with a backslash) under keyPath; stops at the first that fails. A
// folder that cannot be listed shows "Source folder is invalid". True for a folder without cipher drivers.
// With `installedFolder` (ending in a backslash) and a run with a manifest, only the files of `folder` that the
// manifest names are looked at, and each is read from the copy the copy phase made of it in `installedFolder`
// (written from the checked bytes): a file beside them that the manifest does not name never becomes a driver.
bool RegisterAlgorithmModules(const wchar_t* folder, const wchar_t* keyPath, const wchar_t* installedFolder = nullptr);
// One file: no cipher-driver header means no cipher driver (true). Otherwise the driver's service key, its
// registry values, its copy into the system's drivers folder and (NT) its service.
bool RegisterAlgorithmModule(const wchar_t* file, const wchar_t* keyPath);
// Every "*.dll" of folder with a key-generator header: registry values, and a copy into destination when missing.
// `installedFolder` as above.
bool RegisterKeyGenerators(const wchar_t* folder, const wchar_t* keyPath, const wchar_t* destination,
                           const wchar_t* installedFolder = nullptr);

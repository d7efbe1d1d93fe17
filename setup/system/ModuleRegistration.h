#pragma once
// The product's cipher drivers and key generators, found in the distribution by the headers they carry and
// registered under the product's key (Algorithms, KeyGenerators).
#include <windows.h>

// Every cipher driver in folder (which ends with a backslash) under keyPath; stops at the first that fails. A
// folder that cannot be listed shows "Source folder is invalid". True for a folder without cipher drivers.
bool RegisterAlgorithmModules(const wchar_t* folder, const wchar_t* keyPath);
// One file: no cipher-driver header means no cipher driver (true). Otherwise the driver's service key, its
// registry values, its copy into the system's drivers folder and (NT) its service.
bool RegisterAlgorithmModule(const wchar_t* file, const wchar_t* keyPath);
// Every "*.dll" of folder with a key-generator header: registry values, and a copy into destination when missing.
bool RegisterKeyGenerators(const wchar_t* folder, const wchar_t* keyPath, const wchar_t* destination);

// A stand-in for one of the product's libraries and drivers: a DLL that loads and does nothing, so that
// version checks, shared counts and copies have a real file with a version resource to work on.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

#pragma once
// Operating-system predicates that the rest of the setup branches on.
#include <windows.h>

bool IsWin2000OrLater();
bool IsXPOrLater();
bool IsVistaOrLater();  // computed once
// The process runs with a limited (filtered) token under UAC. Computed once; refresh forces a new answer.
bool IsLimitedToken(bool refresh = false);
// The service control manager opens with all access. Always true on the 95/98/Me family; computed once on NT.
bool CanManageServices();
// "OS: PlatformId %X, Major %d, Minor %d, Build %d ", formatted once.
const wchar_t* OsDiagnosticLine();

// Test seam: the probes behind the cached answers. The shipped program never changes them.
struct OsProbes {
  bool (*openServiceManagerWithAllAccess)();
  // Fills the elevation type (token information class 18); false when it cannot be read.
  bool (*readElevationType)(DWORD* elevationType);
};
OsProbes& ActiveOsProbes();
void ResetOsPredicateCache();

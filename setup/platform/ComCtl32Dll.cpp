#include "ComCtl32Dll.h"

#include <commctrl.h>

cComCtl32Dll& ComCtl32() {
  static cComCtl32Dll instance;
  instance.LoadIfNeeded(false, L"comctl32.dll", false);
  return instance;
}

bool InitCommonControlsFor(DWORD classes) {
  // An instance of its own, with messages: a setup without common controls cannot show its pages.
  static CSysDll initialiser;
  if (!initialiser.LoadIfNeeded(false, L"comctl32.dll", true)) return false;
  FARPROC function = nullptr;
  if (initialiser.Lookup("InitCommonControlsEx", false, &function)) {
    INITCOMMONCONTROLSEX record{};
    record.dwSize = 8;
    record.dwICC = classes;
    using InitExFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    return reinterpret_cast<InitExFn>(reinterpret_cast<void*>(function))(&record) != FALSE;
  }
  // Systems before Internet Explorer 3 know only the plain form.
  if (!initialiser.Lookup("InitCommonControls", initialiser.ShowsErrors(), &function)) return false;
  reinterpret_cast<void(WINAPI*)()>(reinterpret_cast<void*>(function))();
  return true;
}

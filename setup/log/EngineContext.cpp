#include "EngineContext.h"

const wchar_t kProductVersion[] = L"8.0";
const wchar_t kUninstallerName[] = L"QSUnInstall.exe";
const wchar_t kUninstallLogName[] = L"UnInstall.log";

EngineContext& Engine() {
  static EngineContext context;
  return context;
}

RunInputs* EngineRun() {
  const EngineContext& context = Engine();
  return context.inputs ? context.inputs() : nullptr;
}

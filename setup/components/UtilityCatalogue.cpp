#include "UtilityCatalogue.h"

namespace {

EmbeddedUtility g_utilities[kUtilityCount] = {
    {1, 0, 0, 0, 0, 0, 139, nullptr, L"Quellsafe", L"Quellsafe.exe", nullptr},
    {0, 1, 0, 0, 0, 0, 140, nullptr, L"Swap file encryption", L"Pagecloak\\Pagecloak.exe", L"Pagecloak"},
    {0, 1, 0, 0, 0, 0, 136, nullptr, L"Wipe utilities", L"QSWipeTM.exe", L"QSWipe"},
    {0, 1, 0, 0, 0, 0, 137, nullptr, L"Encrypted Archive", L"QSArchive\\QSArchive.exe", L"QSArchive"},
    {0, 1, 0, 0, 0, 0, 141, nullptr, L"Volume encryption", L"QS_VE\\QSFMGR.exe", L"Quellsafe Volume Encryption"},
};

}  // namespace

EmbeddedUtility* UtilityTable() { return g_utilities; }

int FindUtility(const wchar_t* name) {
  if (!name) return kUtilityNotFound;
  for (int i = 0; i < kUtilityCount; ++i)
    if (lstrcmpW(g_utilities[i].name, name) == 0) return i;
  return kUtilityNotFound;
}

const wchar_t* UtilityName(int index) {
  return index >= 0 && index < kUtilityCount ? g_utilities[index].name : nullptr;
}

bool ExcludeUtilityByName(const wchar_t* name) {
  for (int i = kUtilityCount - 1; i >= 0; --i) {
    if (lstrcmpiW(g_utilities[i].name, name) == 0) {
      g_utilities[i].wasSilentDisabled = 1;
      return true;
    }
  }
  return false;
}

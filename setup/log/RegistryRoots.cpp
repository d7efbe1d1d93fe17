#include "RegistryRoots.h"

#include "../foundation/TextLayer.h"
#include "../platform/Wow64.h"
#include "UninstallLog.h"

namespace {

struct RootRow {
  HKEY root;
  const wchar_t* name;
};
// In index order.
const RootRow kRoots[] = {
    {HKEY_CLASSES_ROOT, L"HKEY_CLASSES_ROOT"},
    {HKEY_CURRENT_USER, L"HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, L"HKEY_LOCAL_MACHINE"},
    {HKEY_USERS, L"HKEY_USERS"},
};
constexpr DWORD kRootCount = sizeof(kRoots) / sizeof(kRoots[0]);

}  // namespace

const wchar_t* GetRootName(HKEY root) {
  const DWORD index = GetRootIndex(root);
  return index < kRootCount ? kRoots[index].name : L"Undefined";
}

DWORD GetRootIndex(HKEY root) {
  for (DWORD i = 0; i < kRootCount; ++i) {
    if (kRoots[i].root == root) return i;
  }
  return kRootIndexUnknown;
}

HKEY RootFromIndex(DWORD index) { return index < kRootCount ? kRoots[index].root : nullptr; }

bool HasTwoRegistryViews() { return !Sys::IsNarrowPlatform() && IsWow64(); }

REGSAM SystemViewAccess(DWORD view) {
  if (!HasTwoRegistryViews()) return 0;
  // Only the view bits: anything else in `view` would widen the access asked for.
  return view & (kRegView64 | kRegView32);
}

DWORD LogKindForView(DWORD kind, DWORD view) {
  return (view & kRegView64) ? (kind | kLogKind64BitSide) : kind;
}

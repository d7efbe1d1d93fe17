#pragma once
// The languages the library holds, named by handles. Safe to use from several threads.
#include <windows.h>

#include <memory>

#include "LanguageTable.h"

namespace LanguageRegistry {

void Initialize();
void Shutdown();
// A new handle for the table; 0 when none is left.
DWORD Add(std::unique_ptr<LanguageTable> table);
bool Remove(DWORD handle);
// Runs `use` with the table of `handle` while no other thread changes the registry; false for an unknown handle.
template <typename Use>
bool With(DWORD handle, Use use);

// For With: takes and releases the lock and finds the table.
void Lock();
void Unlock();
const LanguageTable* Find(DWORD handle);

template <typename Use>
bool With(DWORD handle, Use use) {
  Lock();
  const LanguageTable* table = Find(handle);
  if (table) use(*table);
  Unlock();
  return table != nullptr;
}

}  // namespace LanguageRegistry

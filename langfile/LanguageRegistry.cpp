/*
 * Keeps the loaded tables in a vector of slots and hands out the slot index plus one as the
 * handle. Initialize must run before anything else here, and Shutdown frees the tables still held.
 * Add and Remove take the lock themselves, while Find leaves that to its caller, who must hold the
 * lock for as long as the returned pointer is used.
 */
#include "LanguageRegistry.h"

#include <vector>

namespace {

// Handles are slot numbers plus one, so that neither 0 nor 0xFFFFFFFF ever names a language.
constexpr size_t kMaxLanguages = 1024;

CRITICAL_SECTION g_lock;
std::vector<std::unique_ptr<LanguageTable>>* g_slots = nullptr;

}  // namespace

namespace LanguageRegistry {

void Initialize() {
  InitializeCriticalSection(&g_lock);
  g_slots = new std::vector<std::unique_ptr<LanguageTable>>();
}

void Shutdown() {
  delete g_slots;
  g_slots = nullptr;
  DeleteCriticalSection(&g_lock);
}

void Lock() { EnterCriticalSection(&g_lock); }
void Unlock() { LeaveCriticalSection(&g_lock); }

DWORD Add(std::unique_ptr<LanguageTable> table) {
  if (!table || !g_slots) return 0;
  Lock();
  DWORD handle = 0;
  // Released slots are filled first: with handles 1 and 3 in use, the next table gets 2. An old
  // handle can therefore come to name another language.
  for (size_t i = 0; i < g_slots->size(); ++i) {
    if (!(*g_slots)[i]) {
      (*g_slots)[i] = std::move(table);
      handle = static_cast<DWORD>(i + 1);
      break;
    }
  }
  if (!handle && g_slots->size() < kMaxLanguages) {
    g_slots->push_back(std::move(table));
    handle = static_cast<DWORD>(g_slots->size());
  }
  Unlock();
  return handle;
}

bool Remove(DWORD handle) {
  if (!g_slots) return false;
  Lock();
  bool removed = false;
  if (handle >= 1 && handle <= g_slots->size() && (*g_slots)[handle - 1]) {
    (*g_slots)[handle - 1].reset();
    removed = true;
  }
  Unlock();
  return removed;
}

const LanguageTable* Find(DWORD handle) {
  if (!g_slots || handle < 1 || handle > g_slots->size()) return nullptr;
  return (*g_slots)[handle - 1].get();
}

}  // namespace LanguageRegistry

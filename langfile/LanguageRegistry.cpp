#include "LanguageRegistry.h"

#include <vector>

namespace {

// Handles are slot numbers plus one, so that neither 0 nor 0xFFFFFFFF ever names a language.
constexpr size_t kMaxLanguages = 1024;

// The library's languages: made when the library is loaded and ended when it is unloaded.
struct Languages {
  Languages() { InitializeCriticalSection(&lock); }
  ~Languages() { DeleteCriticalSection(&lock); }
  Languages(const Languages&) = delete;
  Languages& operator=(const Languages&) = delete;

  CRITICAL_SECTION lock;
  std::vector<std::unique_ptr<LanguageTable>> slots;
};

// The one set of the loaded library; nullptr outside Initialize..Shutdown.
std::unique_ptr<Languages>& Loaded() {
  static std::unique_ptr<Languages> languages;
  return languages;
}

}  // namespace

namespace LanguageRegistry {

void Initialize() { Loaded().reset(new Languages()); }

void Shutdown() { Loaded().reset(); }

void Lock() { EnterCriticalSection(&Loaded()->lock); }
void Unlock() { LeaveCriticalSection(&Loaded()->lock); }

DWORD Add(std::unique_ptr<LanguageTable> table) {
  Languages* languages = Loaded().get();
  if (!table || !languages) return 0;
  Lock();
  auto& slots = languages->slots;
  DWORD handle = 0;
  for (size_t i = 0; i < slots.size(); ++i) {
    if (!slots[i]) {
      slots[i] = std::move(table);
      handle = static_cast<DWORD>(i + 1);
      break;
    }
  }
  if (!handle && slots.size() < kMaxLanguages) {
    slots.push_back(std::move(table));
    handle = static_cast<DWORD>(slots.size());
  }
  Unlock();
  return handle;
}

bool Remove(DWORD handle) {
  Languages* languages = Loaded().get();
  if (!languages) return false;
  Lock();
  auto& slots = languages->slots;
  bool removed = false;
  if (handle >= 1 && handle <= slots.size() && slots[handle - 1]) {
    slots[handle - 1].reset();
    removed = true;
  }
  Unlock();
  return removed;
}

const LanguageTable* Find(DWORD handle) {
  Languages* languages = Loaded().get();
  if (!languages || handle < 1 || handle > languages->slots.size()) return nullptr;
  return languages->slots[handle - 1].get();
}

}  // namespace LanguageRegistry

/*
 * Gives each kind of Windows resource a move-only owner that closes it on destruction.
 * UniqueResource holds one handle and the whole ownership logic; a traits struct supplies the
 * handle type, the empty value, the validity test and the closing call, and the aliases at the end
 * pair the two. Ownership enters through the constructor, Reset, Receive or a move, and leaves
 * through Release or a move.
 */
#pragma once
// Small owners for Win32 handles: each closes its handle exactly once.
#include <windows.h>

template <typename Traits>
class UniqueResource {
 public:
  using Handle = typename Traits::Handle;
  UniqueResource() = default;
  explicit UniqueResource(Handle handle) : handle_(handle) {}
  ~UniqueResource() { Reset(); }
  UniqueResource(const UniqueResource&) = delete;
  UniqueResource& operator=(const UniqueResource&) = delete;
  UniqueResource(UniqueResource&& other) noexcept : handle_(other.Release()) {}
  UniqueResource& operator=(UniqueResource&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  Handle Get() const { return handle_; }
  bool Valid() const { return Traits::IsValid(handle_); }
  explicit operator bool() const { return Valid(); }
  // Gives up ownership without closing: from here on the caller must close the handle.
  Handle Release() {
    Handle h = handle_;
    handle_ = Traits::Invalid();
    return h;
  }
  // Called without an argument it closes the handle and leaves the owner empty; a second call then
  // does nothing.
  void Reset(Handle handle = Traits::Invalid()) {
    if (Traits::IsValid(handle_)) Traits::Close(handle_);
    handle_ = handle;
  }
  // For out-parameters of system calls: closes what is held and hands out the slot.
  Handle* Receive() {
    // The system call overwrites the slot, so a handle still held would be lost without this.
    Reset();
    return &handle_;
  }

 private:
  Handle handle_ = Traits::Invalid();
};

struct KernelHandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return nullptr; }
  // Windows calls disagree on failure: CreateFileW returns INVALID_HANDLE_VALUE,
  // CreateFileMappingW null. Both count as empty, so a result can be stored unchecked and tested
  // afterwards.
  static bool IsValid(Handle h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Close(Handle h) { ::CloseHandle(h); }
};
struct FindHandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return INVALID_HANDLE_VALUE; }
  static bool IsValid(Handle h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  // Search handles from FindFirstFile need FindClose; CloseHandle is wrong for them.
  static void Close(Handle h) { ::FindClose(h); }
};
struct RegKeyTraits {
  using Handle = HKEY;
  static Handle Invalid() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { ::RegCloseKey(h); }
};
// FreeLibrary gives back one reference, so only handles from LoadLibrary belong here;
// GetModuleHandle adds none.
struct ModuleTraits {
  using Handle = HMODULE;
  static Handle Invalid() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { ::FreeLibrary(h); }
};
struct GdiObjectTraits {
  using Handle = HGDIOBJ;
  static Handle Invalid() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { ::DeleteObject(h); }
};

// A view of a file mapping (MapViewOfFile); the mapping itself is a kernel handle.
struct MappedViewTraits {
  using Handle = const void*;
  static Handle Invalid() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { ::UnmapViewOfFile(h); }
};

// Memory from LocalAlloc.
struct LocalMemoryTraits {
  using Handle = HLOCAL;
  static Handle Invalid() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { ::LocalFree(h); }
};

// A COM interface pointer: released once.
template <typename Interface>
struct ComInterfaceTraits {
  using Handle = Interface*;
  static Handle Invalid() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { h->Release(); }
};

using UniqueHandle = UniqueResource<KernelHandleTraits>;
using UniqueFindHandle = UniqueResource<FindHandleTraits>;
using UniqueRegKey = UniqueResource<RegKeyTraits>;
using UniqueModule = UniqueResource<ModuleTraits>;
using UniqueGdiObject = UniqueResource<GdiObjectTraits>;
using UniqueMappedView = UniqueResource<MappedViewTraits>;
using UniqueLocalMemory = UniqueResource<LocalMemoryTraits>;
// Takes over a reference the caller already holds; no AddRef is made, and Get lends the pointer
// without one.
template <typename Interface>
using UniqueComPtr = UniqueResource<ComInterfaceTraits<Interface>>;

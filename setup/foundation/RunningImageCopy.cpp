#include "RunningImageCopy.h"

#include "Handles.h"
#include "TextLayer.h"

// Why the comparison is sound. The program's folder may be one a user without rights can change: while the program
// runs, he cannot write its file (the image section denies it), but he can rename it and put another file under its
// name, and a file server can answer a read with other bytes than the loader got. So what is read is compared with
// what runs, not with the name: the file is opened once, read whole through that one handle into memory (its share
// mode lets nobody write it meanwhile), compared there with the image this process maps, and the copy is written
// from those same bytes into a folder only administrators can change. Compared are the headers (with the section
// table, the entry point and every directory), every section that holds code, the read-only data, the resources
// (with the manifest that judges the distribution) and the import descriptors and names; the base relocations are
// applied to the bytes read first, as the loader applied them, so a relocated image compares too. Left out are only
// the bytes that running changes: the import address table the loader fills, and the sections of writable globals,
// whose values this process has changed since it started. So the copy runs this program's code with its constants,
// resources and imports; a file that differs anywhere else is not this program, and no copy is made. (What stays
// unproven is the first values of writable globals: a swapped file could give them others, but no code of its own.)

namespace {

constexpr DWORD kMostImageBytes = 64u * 1024 * 1024;

struct HeapBytes {
  explicit HeapBytes(DWORD size) : data(static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, size ? size : 1))) {}
  ~HeapBytes() {
    if (data) HeapFree(GetProcessHeap(), 0, data);
  }
  HeapBytes(const HeapBytes&) = delete;
  HeapBytes& operator=(const HeapBytes&) = delete;
  BYTE* data;
};

bool ReadWhole(HANDLE file, BYTE* data, DWORD size) {
  DWORD done = 0;
  while (done < size) {
    DWORD read = 0;
    if (!ReadFile(file, data + done, size - done, &read, nullptr) || read == 0) return false;
    done += read;
  }
  DWORD extra = 0;
  BYTE probe;
  return ReadFile(file, &probe, 1, &extra, nullptr) && extra == 0;  // it did not grow meanwhile
}

const IMAGE_NT_HEADERS32* NtHeaders(const BYTE* base, DWORD size) {
  if (size < sizeof(IMAGE_DOS_HEADER)) return nullptr;
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew < 0 ||
      static_cast<DWORD>(dos->e_lfanew) > size - sizeof(IMAGE_NT_HEADERS32))
    return nullptr;
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE || nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC) return nullptr;
  return nt;
}

// The file offset of `rva` inside a section's raw data, with `bytes` of room; false when it has none.
bool FileOffset(const IMAGE_NT_HEADERS32* nt, DWORD fileSize, DWORD rva, DWORD bytes, DWORD* offset) {
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
    if (rva < section->VirtualAddress || rva - section->VirtualAddress + bytes > section->SizeOfRawData) continue;
    const DWORD at = section->PointerToRawData + (rva - section->VirtualAddress);
    if (at > fileSize || fileSize - at < bytes) return false;
    *offset = at;
    return true;
  }
  return false;
}

// Applies the base relocations to the bytes read, as the loader did to the image at `actualBase`.
bool Relocate(BYTE* file, DWORD size, const IMAGE_NT_HEADERS32* nt, DWORD actualBase) {
  const DWORD delta = actualBase - nt->OptionalHeader.ImageBase;
  if (delta == 0) return true;
  const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_BASERELOC];
  DWORD blockRva = directory.VirtualAddress;
  const DWORD end = directory.VirtualAddress + directory.Size;
  while (blockRva + sizeof(IMAGE_BASE_RELOCATION) <= end) {
    DWORD at = 0;
    if (!FileOffset(nt, size, blockRva, sizeof(IMAGE_BASE_RELOCATION), &at)) return false;
    const auto* block = reinterpret_cast<const IMAGE_BASE_RELOCATION*>(file + at);
    if (block->SizeOfBlock < sizeof(IMAGE_BASE_RELOCATION) || blockRva + block->SizeOfBlock > end) return false;
    const DWORD entries = (block->SizeOfBlock - sizeof(IMAGE_BASE_RELOCATION)) / sizeof(WORD);
    DWORD entriesAt = 0;
    if (!FileOffset(nt, size, blockRva + sizeof(IMAGE_BASE_RELOCATION), entries * sizeof(WORD), &entriesAt))
      return false;
    for (DWORD i = 0; i < entries; ++i) {
      WORD entry;
      memcpy(&entry, file + entriesAt + i * sizeof(WORD), sizeof entry);
      const int type = entry >> 12;
      if (type == IMAGE_REL_BASED_ABSOLUTE) continue;
      if (type != IMAGE_REL_BASED_HIGHLOW) return false;
      DWORD target = 0, value;
      if (!FileOffset(nt, size, block->VirtualAddress + (entry & 0x0FFF), sizeof(DWORD), &target)) return false;
      memcpy(&value, file + target, sizeof value);
      value += delta;
      memcpy(file + target, &value, sizeof value);
    }
    blockRva += block->SizeOfBlock;
  }
  return true;
}

// `file[offset, offset + length)` equals the image at `rva`, except the bytes of [skipRva, skipRva + skipSize).
bool SameBytes(const BYTE* file, DWORD offset, const BYTE* image, DWORD rva, DWORD length, DWORD skipRva,
               DWORD skipSize) {
  for (DWORD i = 0; i < length; ++i) {
    if (rva + i >= skipRva && rva + i < skipRva + skipSize) continue;
    if (file[offset + i] != image[rva + i]) return false;
  }
  return true;
}

bool MatchesRunningImage(BYTE* file, DWORD size) {
  const BYTE* image = reinterpret_cast<const BYTE*>(GetModuleHandleW(nullptr));
  const IMAGE_NT_HEADERS32* running = NtHeaders(image, 0x1000);
  const IMAGE_NT_HEADERS32* read = NtHeaders(file, size);
  if (!running || !read) return false;
  const DWORD headerBytes = read->OptionalHeader.SizeOfHeaders;
  if (headerBytes > size || headerBytes != running->OptionalHeader.SizeOfHeaders) return false;
  const DWORD actualBase = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(image));
  const DWORD fileBase = read->OptionalHeader.ImageBase;
  // The headers as the loader keeps them: the base field may name where it put the image.
  const DWORD baseField = static_cast<DWORD>(reinterpret_cast<const BYTE*>(&read->OptionalHeader.ImageBase) - file);
  if (!SameBytes(file, 0, image, 0, headerBytes, baseField, sizeof(DWORD))) return false;
  if (running->OptionalHeader.ImageBase != fileBase && running->OptionalHeader.ImageBase != actualBase) return false;
  if (!Relocate(file, size, read, actualBase)) return false;

  const IMAGE_DATA_DIRECTORY& resources = read->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE];
  const IMAGE_DATA_DIRECTORY& imports = read->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  const IMAGE_DATA_DIRECTORY& addresses = read->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IAT];
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(read);
  for (WORD i = 0; i < read->FileHeader.NumberOfSections; ++i, ++section) {
    const DWORD start = section->VirtualAddress;
    const DWORD mapped = section->Misc.VirtualSize ? section->Misc.VirtualSize : section->SizeOfRawData;
    const DWORD length = section->SizeOfRawData < mapped ? section->SizeOfRawData : mapped;
    if (length == 0) continue;
    if (section->PointerToRawData > size || size - section->PointerToRawData < length) return false;
    if (start + length > running->OptionalHeader.SizeOfImage) return false;
    const auto holds = [&](const IMAGE_DATA_DIRECTORY& d) {
      return d.Size && d.VirtualAddress >= start && d.VirtualAddress < start + mapped;
    };
    const bool writable = (section->Characteristics & IMAGE_SCN_MEM_WRITE) != 0;
    const bool executable = (section->Characteristics & (IMAGE_SCN_MEM_EXECUTE | IMAGE_SCN_CNT_CODE)) != 0;
    if (writable && !executable && !holds(resources) && !holds(imports)) continue;  // globals: changed by running
    const DWORD skipRva = holds(addresses) ? addresses.VirtualAddress : 0;
    const DWORD skipSize = holds(addresses) ? addresses.Size : 0;
    if (!SameBytes(file, section->PointerToRawData, image, start, length, skipRva, skipSize)) return false;
  }
  return true;
}

}  // namespace

ImageCopyFault CopyRunningImage(const wchar_t* modulePath, const wchar_t* target, DWORD* error) {
  *error = 0;
  UniqueHandle in(Sys::CreateFileW(modulePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!in) {
    *error = GetLastError();
    return ImageCopyFault::CannotRead;
  }
  DWORD high = 0;
  const DWORD size = GetFileSize(in.Get(), &high);
  if (size == INVALID_FILE_SIZE || high != 0 || size > kMostImageBytes) return ImageCopyFault::NotThisImage;
  HeapBytes bytes(size), pristine(size);
  if (!bytes.data || !pristine.data) return ImageCopyFault::CannotRead;
  if (!ReadWhole(in.Get(), bytes.data, size)) {
    *error = GetLastError();
    return ImageCopyFault::CannotRead;
  }
  in.Reset();
  // Compared on a scratch copy: the relocations change it, and the copy gets the bytes as read.
  memcpy(pristine.data, bytes.data, size);
  if (!MatchesRunningImage(bytes.data, size)) return ImageCopyFault::NotThisImage;

  UniqueHandle out(Sys::CreateFileW(target, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out) {
    *error = GetLastError();
    return ImageCopyFault::CannotWrite;
  }
  DWORD written = 0;
  const bool wrote = WriteFile(out.Get(), pristine.data, size, &written, nullptr) && written == size;
  if (!wrote) *error = GetLastError();
  out.Reset();
  if (wrote) return ImageCopyFault::None;
  Sys::DeleteFileW(target);
  return ImageCopyFault::CannotWrite;
}

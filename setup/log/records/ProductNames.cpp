#include "ProductNames.h"

#include <cstring>
#include <cwchar>

#include "foundation/FormatW.h"
#include "foundation/Handles.h"
#include "foundation/TextLayer.h"
#include "log/ModuleHeaderLayout.h"
#include "platform/Wow64.h"

namespace {

// The services the setup creates or registers under fixed names (the drivers, the class filters, the wipe
// service and its file-system filter).
constexpr const wchar_t* kServiceNames[] = {L"fsh", L"qsdisk", L"mhk", L"moh", L"qsfnt", L"qsbus",
                                            L"QSSWAP", L"MftWipeFilter", L"QSWipeSvc"};
// What the distribution's driver folders put into the drivers folder, besides the cipher drivers.
constexpr const wchar_t* kDriverFiles[] = {L"fsh.sys", L"qsdisk.sys", L"mhk.sys", L"moh.sys",  L"qsfnt.sys",
                                           L"qsbus.sys", L"QSSWAP.sys", L"MftWipeFilter.sys", L"qsdrivers.cat"};
// What goes straight into a system folder: the system hook library, and the 95/98/Me drivers.
constexpr const wchar_t* kSystemFiles[] = {L"zavud.dll", L"qsdisk.vxd", L"mhk.vxd", L"QSSWAP.vxd"};

constexpr DWORD kScanLimit = 64u << 20;
constexpr DWORD kChunkBytes = 64 * 1024;
constexpr int kNameChars = 64;

template <size_t N>
bool Listed(const wchar_t* name, const wchar_t* const (&names)[N]) {
  for (const wchar_t* listed : names)
    if (lstrcmpiW(name, listed) == 0) return true;
  return false;
}

// A plain base name a header could give: no folder, no wildcard, not "." or "..".
bool IsPlainName(const wchar_t* name, size_t length) {
  if (length == 0 || length >= kNameChars) return false;
  for (size_t i = 0; i < length; ++i)
    if (wcschr(L"\\/:*?\"<>|", name[i]) || name[i] < 0x20) return false;
  return !(name[0] == L'.' && (length == 1 || (length == 2 && name[1] == L'.')));
}

bool HeaderNames(const AlgorithmModuleHeader& header, const wchar_t* driverName) {
  wchar_t named[kNameChars];
  HeaderText(header.driverName, sizeof header.driverName, named, kNameChars);
  return named[0] && lstrcmpiW(named, driverName) == 0;
}

// "<base>.<extension>" with the extension given: the base name, when it is plain.
bool BaseNameWithExtension(const wchar_t* fileName, const wchar_t* extension, wchar_t (&base)[kNameChars]) {
  const size_t length = wcslen(fileName);
  const size_t extensionLength = wcslen(extension);
  if (length <= extensionLength || lstrcmpiW(fileName + length - extensionLength, extension) != 0) return false;
  if (!IsPlainName(fileName, length - extensionLength)) return false;
  lstrcpynW(base, fileName, static_cast<int>(length - extensionLength) + 1);
  return true;
}

bool IsCipherDriverIn(const wchar_t* folder, const wchar_t* fileName, const wchar_t* extension) {
  wchar_t base[kNameChars];
  if (!BaseNameWithExtension(fileName, extension, base)) return false;
  wchar_t path[MAX_PATH];
  if (!FormatFits(path, MAX_PATH, L"%s\\%s", folder, fileName)) return false;
  return CarriesCipherHeaderNaming(path, base);
}

}  // namespace

bool CarriesCipherHeaderNaming(const wchar_t* path, const wchar_t* driverName) {
  // Shared for deletion too: the uninstaller may hold the file open for its deletion while it asks. The 95/98/Me
  // family knows neither that sharing nor links.
  const bool narrow = Sys::IsNarrowPlatform();
  const DWORD flags = narrow ? FILE_ATTRIBUTE_NORMAL : FILE_FLAG_OPEN_REPARSE_POINT;
  const DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | (narrow ? 0 : FILE_SHARE_DELETE);
  UniqueHandle file(Sys::CreateFileW(path, GENERIC_READ, sharing, nullptr, OPEN_EXISTING, flags, nullptr));
  if (!file) return false;
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileInformationByHandle(file.Get(), &information) &&
      (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
    return false;
  }
  // Read in chunks that overlap by a header, so that a header across a chunk's end is found too.
  const DWORD overlap = sizeof(AlgorithmModuleHeader);
  static BYTE buffer[kChunkBytes + sizeof(AlgorithmModuleHeader)];
  DWORD held = 0;
  DWORD scanned = 0;
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file.Get(), buffer + held, kChunkBytes, &read, nullptr)) return false;
    const DWORD total = held + read;
    for (DWORD at = 0; at + overlap <= total; ++at) {
      if (buffer[at] != '_' || memcmp(buffer + at, kAlgorithmMarker, kMarkerBytes) != 0) continue;
      AlgorithmModuleHeader header;
      memcpy(&header, buffer + at, sizeof header);
      if (HeaderNames(header, driverName)) return true;
    }
    scanned += read;
    if (read == 0 || scanned >= kScanLimit) return false;
    held = total < overlap ? total : overlap - 1;
    memmove(buffer, buffer + total - held, held);
  }
}

bool IsProductServiceName(const wchar_t* name) {
  if (!name || Listed(name, kServiceNames)) return name != nullptr;
  const size_t length = wcslen(name);
  if (!IsPlainName(name, length)) return false;
  wchar_t system[MAX_PATH];
  const UINT systemLength = Sys::GetSystemDirectoryW(system, MAX_PATH);
  if (systemLength == 0 || systemLength >= MAX_PATH) return false;
  wchar_t driver[MAX_PATH];
  if (!FormatFits(driver, MAX_PATH, L"%s\\drivers\\%s.sys", system, name)) return false;
  // The services of a 64-bit Windows load their drivers from its native drivers folder.
  WowRedirectionGuard redirection(IsWow64());
  return CarriesCipherHeaderNaming(driver, name);
}

bool IsProductDriverFileName(const wchar_t* fileName, const wchar_t* driversFolder) {
  return Listed(fileName, kDriverFiles) || IsCipherDriverIn(driversFolder, fileName, L".sys");
}

bool IsProductSystemFileName(const wchar_t* fileName, const wchar_t* systemFolder) {
  return Listed(fileName, kSystemFiles) || IsCipherDriverIn(systemFolder, fileName, L".vxd");
}

#include "LogFileSecurity.h"

#include <sddl.h>

#include "../foundation/SystemLibrary.h"
#include "../foundation/TextLayer.h"

namespace {

// Protected (P): the folder's inheritable entries are not merged in. Administrators (BA) and the system account
// (SY) have full control; users (BU) read. Folders pass the same entries on to what they hold.
constexpr wchar_t kFileAccess[] = L"D:P(A;;FA;;;BA)(A;;FA;;;SY)(A;;FR;;;BU)";
constexpr wchar_t kFolderAccess[] = L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;FR;;;BU)";

}  // namespace

LogFileSecurity::LogFileSecurity(bool forFolder) {
  if (Sys::IsNarrowPlatform()) return;
  needed_ = true;
  // Looked up at run time: the call is missing on the 95/98/Me family and before Windows 2000.
  using ConvertFn = BOOL(WINAPI*)(LPCWSTR, DWORD, PSECURITY_DESCRIPTOR*, PULONG);
  const auto convert = LibraryEntry<ConvertFn>(GetModuleHandleW(L"advapi32.dll"),
                                               "ConvertStringSecurityDescriptorToSecurityDescriptorW");
  if (!convert || !convert(forFolder ? kFolderAccess : kFileAccess, SDDL_REVISION_1, &descriptor_, nullptr)) {
    descriptor_ = nullptr;
    return;
  }
  attributes_.nLength = sizeof attributes_;
  attributes_.lpSecurityDescriptor = descriptor_;
  attributes_.bInheritHandle = FALSE;
}

LogFileSecurity::~LogFileSecurity() {
  if (descriptor_) LocalFree(descriptor_);
}

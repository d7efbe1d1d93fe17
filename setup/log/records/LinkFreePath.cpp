#include "LinkFreePath.h"

#include <cwchar>

#include "PathGuard.h"
#include "foundation/Handles.h"
#include "foundation/PathLinks.h"
#include "foundation/TextLayer.h"

bool HasLinkBelow(const wchar_t* root, const wchar_t* path, AttributesLookup attributesOf) {
  if (Sys::IsNarrowPlatform()) return false;
  if (!attributesOf) attributesOf = Sys::GetFileAttributesW;
  const size_t rootLength = wcslen(root);
  if (!IsSameOrInside(path, root)) return true;
  wchar_t part[kUndoPathChars];
  const size_t length = wcslen(path);
  if (length >= kUndoPathChars) return true;
  // Each step down from the root: "<root>\a", "<root>\a\b", ... up to the path itself.
  for (size_t end = rootLength + 1; end <= length; ++end) {
    if (end < length && path[end] != L'\\') continue;
    wmemcpy(part, path, end);
    part[end] = L'\0';
    const DWORD attributes = attributesOf(part);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = GetLastError();
      // Nothing there: nothing further down either, and nothing to delete.
      return !(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND);
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return true;
  }
  return false;
}

bool FinalPathOf(HANDLE handle, wchar_t (&out)[MAX_PATH]) { return FinalPathOfHandle(handle, out); }

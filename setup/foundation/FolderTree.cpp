#include "FolderTree.h"

#include "LongPath.h"
#include "TreeRemoval.h"

namespace {

DWORD AttributesAsFound(const wchar_t*, DWORD found) { return found; }

}  // namespace

FolderTreeProbes& ActiveFolderTreeProbes() {
  static FolderTreeProbes probes{AttributesAsFound};
  return probes;
}

bool RemoveFolderTree(const wchar_t* folder, bool recursive) {
  // The engine's own file calls: a path of 260 characters or more is tried again with "\\?\" in front.
  const TreeRemovalCalls calls{LongPath::RemoveDirectoryW, LongPath::DeleteFileW, LongPath::SetFileAttributesW,
                               ActiveFolderTreeProbes().attributes};
  return RemoveTree(folder, recursive, calls);
}

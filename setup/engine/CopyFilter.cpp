#include "CopyFilter.h"

namespace {

// The component selection's filter, installed by the setup's components; nullptr keeps everything.
CopyFilter& ActiveFilter() {
  static CopyFilter filter = nullptr;
  return filter;
}

}  // namespace

void SetCopyFilter(CopyFilter filter) { ActiveFilter() = filter; }

bool PassesCopyFilter(const wchar_t* destination, const wchar_t* source) {
  const CopyFilter filter = ActiveFilter();
  return !filter || filter(destination, source);
}

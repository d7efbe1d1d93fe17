#include "UtilityStepGuard.h"

#include "../log/EngineContext.h"
#include "../log/EngineMessages.h"
#include "../resources/resource.h"
#include "UtilityCatalogue.h"
#include "UtilityFiles.h"

// The name is kept as a pointer, so its text must outlive the guard.
UtilityStepGuard::UtilityStepGuard(const wchar_t* name)
    : name_(name),
      chosen_(IsUtilityChecked(name)),
      separatelyInstalled_(FindUtility(name) == kUtilityNotFound || WasUtilitySeparatelyInstalled(name)) {}

UtilityStepGuard::~UtilityStepGuard() {
  if (separatelyInstalled_) return;
  if (succeeded_) {
    if (!chosen_) RemoveDeselectedUtilityFiles(name_);
    return;
  }
  // The three parts are loaded one after the other: each load reuses its slot.
  WString what(MessageText(IDS_REGISTRY_SETTINGS, 0));
  WString how(MessageText(chosen_ ? IDS_INSTALLATION : IDS_UNINSTALLATION, 0));
  const wchar_t* args[] = {what.c_str(), how.c_str(), name_};
  WString text;
  FormatPositional(text, MessageText(IDS_ERROR_IN_ACTION, 0), args, 3);
  ShowMessage(Shared().wizardOwner, text.c_str(), L"QSSetup", kErrorBoxFlags);
}

// With two arguments "a" and "b", "%2 of %1, %3" becomes "b of a, %3": a number beyond count stays
// as text. The arguments must not point into out, which is cleared first.
const wchar_t* FormatPositional(WString& out, const wchar_t* pattern, const wchar_t* const* args, int count) {
  out.Clear();
  const wchar_t* start = pattern;
  for (const wchar_t* p = pattern; *p; ++p) {
    if (p[0] != L'%' || p[1] < L'1' || p[1] > L'9' || p[1] - L'1' >= count) continue;
    out.Append(start, static_cast<int>(p - start));
    out.Append(args[p[1] - L'1']);
    start = p + 2;
    ++p;
  }
  out.Append(start);
  return out.c_str();
}

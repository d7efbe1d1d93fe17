#include "FreeSpaceCheck.h"

#include "../engine/SpaceNeeded.h"
#include "../foundation/DiagnosticLog.h"
#include "../foundation/FormatW.h"
#include "../resources/resource.h"
#include "MessageBox.h"
#include "ResourceStrings.h"
#include "WizardRun.h"

namespace {

// "512 KB", "12.4 MB", "3.1 GB": rounded up, so a need is never shown smaller than it is.
void FormatBytes(ULONGLONG bytes, bool roundUp, wchar_t (&out)[32]) {
  const ULONGLONG kb = 1024, mb = kb * 1024, gb = mb * 1024;
  const ULONGLONG unit = bytes >= gb ? gb : bytes >= mb ? mb : kb;
  const wchar_t* name = unit == gb ? L"GB" : unit == mb ? L"MB" : L"KB";
  if (unit == kb) {
    // One byte below a megabyte stays in this branch and, rounded up, reads "1024 KB".
    const ULONGLONG whole = roundUp ? (bytes + kb - 1) / kb : bytes / kb;
    FormatToBufferF(out, 32, L"%I64u %s", whole, name);
    return;
  }
  // Integer tenths avoid floating point: 1,100,000 bytes give 11 rounded up, shown as "1.1 MB",
  // and 10 rounded down, shown as "1.0 MB".
  const ULONGLONG tenths = roundUp ? (bytes * 10 + unit - 1) / unit : bytes * 10 / unit;
  FormatToBufferF(out, 32, L"%I64u.%I64u %s", tenths / 10, tenths % 10, name);
}

}  // namespace

bool CheckFreeSpace(const wchar_t* installFolder) {
  wchar_t folder[kPathChars];
  if (lstrlenW(installFolder) + 2 > kPathChars) return true;
  lstrcpyW(folder, installFolder);
  const int length = lstrlenW(folder);
  if (length > 0 && folder[length - 1] != L'\\') lstrcatW(folder, L"\\");

  const DWORD start = GetTickCount();
  SpaceEstimate estimate;
  if (!EstimateSpaceNeeded(folder, &estimate)) {
    Diag::Line(L"Free space: the copy into %s cannot be counted; the copy goes on unchecked", folder);
    WizardReport().CheckNotNeeded(L"free space", L"the copy cannot be counted");
    return true;
  }
  WString lines;
  bool room = true;
  for (int i = 0; i < estimate.count; ++i) {
    const DriveNeed& drive = estimate.drives[i];
    if (!drive.answered) {
      Diag::Line(L"Free space: drive %s: %I64u bytes needed, its free space unknown", drive.root, drive.neededBytes);
      continue;
    }
    Diag::Line(L"Free space: drive %s: %I64u bytes needed, %I64u bytes free", drive.root, drive.neededBytes,
               drive.space.freeBytes);
    if (HasRoom(drive)) continue;
    room = false;
    wchar_t needed[32], free[32];
    FormatBytes(drive.neededBytes, true, needed);
    FormatBytes(drive.space.freeBytes, false, free);
    if (lines.Length() > 0) lines.Append(L"\n");
    lines.Append(FormatResourceString(IDS_DISK_SPACE_DRIVE, drive.root, needed, free));
  }
  Diag::Line(L"Free space: checked in %lu ms", static_cast<unsigned long>(GetTickCount() - start));
  WizardReport().Check(L"free space", room, WizardStop::FreeSpace, nullptr);
  if (room) return true;
  Diag::Line(L"FAILED: not enough free disk space: %s", lines.c_str());
  WString text(FormatResourceString(IDS_DISK_SPACE_SHORT, Localized().productName, lines.c_str()));
  RefusalMessageBox(Inputs().silent, Shared().wizardOwner, text.c_str(),
                    LoadResourceString(Shared().languageInstance, IDS_DISK_SPACE_TITLE, 1), kErrorBoxFlags);
  return false;
}

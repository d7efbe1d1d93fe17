#include "DriveSpace.h"

#include "../foundation/TextLayer.h"

namespace {

using GetDiskFreeSpaceExWFunction = BOOL(WINAPI*)(LPCWSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
using GetDiskFreeSpaceExAFunction = BOOL(WINAPI*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);

// What tests answer in place of the system; nullptr asks the system.
DriveSpaceQuery& StandInQuery() {
  static DriveSpaceQuery query = nullptr;
  return query;
}

bool AskSystem(const wchar_t* root, DriveSpace* space) {
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  // Only available is used: it respects the user's quota, while free counts the whole volume.
  ULARGE_INTEGER available{}, total{}, free{};
  bool answered = false;
  // The older call: the cluster size always, and the free space where the Ex call gave none.
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
  bool clustersKnown = false;
  if (!Sys::IsNarrowPlatform()) {
    // Looked up at run time, so the program still starts where kernel32 lacks the export; a null
    // pointer just leaves answered false.
    const auto exW = reinterpret_cast<GetDiskFreeSpaceExWFunction>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "GetDiskFreeSpaceExW")));
    answered = exW && exW(root, &available, &total, &free);
    clustersKnown = GetDiskFreeSpaceW(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters) != FALSE;
  } else {
    // The first 95 lacks the Ex call; its drives hold at most 2 GB, which the older call reports whole.
    const auto exA = reinterpret_cast<GetDiskFreeSpaceExAFunction>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "GetDiskFreeSpaceExA")));
    char narrow[MAX_PATH];
    if (WideCharToMultiByte(CP_ACP, 0, root, -1, narrow, MAX_PATH, nullptr, nullptr) > 0) {
      answered = exA && exA(narrow, &available, &total, &free);
      clustersKnown =
          GetDiskFreeSpaceA(narrow, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters) != FALSE;
    }
  }
  if (clustersKnown) {
    space->clusterBytes = sectorsPerCluster * bytesPerSector;
    // Widened before multiplying: 2,000,000 free clusters of 4096 bytes are 8,192,000,000 bytes,
    // more than 32 bits hold.
    if (!answered) available.QuadPart = static_cast<ULONGLONG>(freeClusters) * space->clusterBytes;
    answered = true;
  }
  space->freeBytes = available.QuadPart;
  return answered;
}

}  // namespace

bool DriveRoot(const wchar_t* path, wchar_t (&root)[MAX_PATH]) {
  if (!path) return false;
  const wchar_t letter = path[0];
  if (((letter >= L'A' && letter <= L'Z') || (letter >= L'a' && letter <= L'z')) && path[1] == L':') {
    // "c:\data\x" gives "C:\", and so does a bare "c:".
    root[0] = static_cast<wchar_t>(letter >= L'a' ? letter - (L'a' - L'A') : letter);
    root[1] = L':';
    root[2] = L'\\';
    root[3] = L'\0';
    return true;
  }
  // The tests run left to right and stop at the first mismatch, so a short path is not read beyond
  // its terminator. Device forms such as "\\?\" are refused.
  if (path[0] != L'\\' || path[1] != L'\\' || path[2] == L'\\' || path[2] == L'\0' || path[2] == L'?' ||
      path[2] == L'.')
    return false;
  // \\server\share\ : up to the backslash after the share's name.
  const wchar_t* server = path + 2;
  const wchar_t* share = server;
  while (*share && *share != L'\\') ++share;
  if (*share != L'\\' || share[1] == L'\0' || share[1] == L'\\') return false;
  const wchar_t* end = share + 1;
  while (*end && *end != L'\\') ++end;
  const int length = static_cast<int>(end - path);
  // Room for the closing backslash and the terminator.
  if (length + 2 > MAX_PATH) return false;
  // The count includes the terminator: "\\srv\data\x" has length 10, so ten characters are copied
  // and the backslash goes to index 10.
  lstrcpynW(root, path, length + 1);
  root[length] = L'\\';
  root[length + 1] = L'\0';
  return true;
}

bool QueryDriveSpace(const wchar_t* root, DriveSpace* space) {
  *space = DriveSpace{};
  const DriveSpaceQuery query = StandInQuery();
  return query ? query(root, space) : AskSystem(root, space);
}

void SetDriveSpaceQuery(DriveSpaceQuery query) { StandInQuery() = query; }

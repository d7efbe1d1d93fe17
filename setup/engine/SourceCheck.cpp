#include "SourceCheck.h"

#include <algorithm>
#include <cwchar>
#include <memory>
#include <new>

#include "../foundation/Handles.h"
#include "DistributionManifest.h"
#include "log/EngineContext.h"
#include "foundation/LongPath.h"

namespace {

constexpr DWORD kFileCheckBlockBytes = 64 * 1024;

const std::vector<ManifestEntry>* LoadedManifest() {
  ManifestSource source;
  int badLine = 0;
  const std::vector<ManifestEntry>& manifest = RunManifest(&source, &badLine);
  return source == ManifestSource::Loaded ? &manifest : nullptr;
}

}  // namespace

void SourceCheck::Read(const BYTE* bytes, DWORD count) {
  hash_.Update(bytes, count);
  read_ += count;
}

bool SourceCheck::Matches() {
  BYTE digest[kSha256Bytes];
  hash_.Final(digest);
  return read_ == entry_.size && memcmp(digest, entry_.digest, kSha256Bytes) == 0;
}

bool SourceCheck::ReadTooMuch() const { return read_ > entry_.size; }

bool SourceCheck::SizeMatches(ULONGLONG size) const {
  return size == entry_.size;
}

bool SourceCheck::FileMatches(const wchar_t* path) const {
  UniqueHandle file(LongPath::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN));
  if (!file) return false;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[kFileCheckBlockBytes]);
  if (!buffer) return false;
  SourceCheck check(entry_);
  bool readable = true;
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file.Get(), buffer.get(), kFileCheckBlockBytes, &read, nullptr)) {
      readable = false;
      break;
    }
    if (read == 0) break;
    check.Read(buffer.get(), read);
    if (check.ReadTooMuch()) break;
  }
  return readable && check.Matches();
}

bool RunHasManifest() { return LoadedManifest() != nullptr; }

const wchar_t* RelativeToDistribution(const wchar_t* source) {
  const RunInputs* run = EngineRun();
  if (!run) return nullptr;
  const int rootLength = lstrlenW(run->sourceFolder);
  if (lstrlenW(source) <= rootLength || _wcsnicmp(source, run->sourceFolder, rootLength) != 0) return nullptr;
  return source + rootLength;
}

const ManifestEntry* ManifestEntryOfSource(const wchar_t* source) {
  const std::vector<ManifestEntry>* manifest = LoadedManifest();
  const wchar_t* relative = RelativeToDistribution(source);
  return manifest && relative ? FindManifestEntry(*manifest, relative) : nullptr;
}

bool ManifestNamesFilesBelow(const wchar_t* sourceFolder) {
  const std::vector<ManifestEntry>* manifest = LoadedManifest();
  const wchar_t* relative = RelativeToDistribution(sourceFolder);
  if (!manifest || !relative) return false;
  const int length = lstrlenW(relative);
  if (length >= MAX_PATH) return false;
  // The entries are sorted by their keys (ASCII letters in upper case): those below the folder follow the first key
  // that is not less than the folder's own, so one search answers for a folder, however long the manifest.
  ManifestEntry probe;
  for (int i = 0; i <= length; ++i)
    probe.key[i] = relative[i] >= L'a' && relative[i] <= L'z' ? static_cast<wchar_t>(relative[i] - 32) : relative[i];
  const auto first = std::lower_bound(manifest->begin(), manifest->end(), probe,
                                      [](const ManifestEntry& a, const ManifestEntry& b) { return wcscmp(a.key, b.key) < 0; });
  return first != manifest->end() && wcsncmp(first->key, probe.key, length) == 0;
}

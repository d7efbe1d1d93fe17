/*
 * Turns the manifest resource into a vector of entries sorted by an upper-cased key and finds
 * paths in it by binary search. RunManifest loads the running program's manifest through
 * LoadEmbeddedManifest, which passes the resource bytes to ParseManifest; there ParseLine decodes,
 * checks and keys the path of each line. FindManifestEntry relies on that sort order, so the
 * vector must come from a successful parse and stay unchanged while its entries are in use. A
 * failed parse leaves the vector empty.
 */
#include "DistributionManifest.h"

#include <algorithm>
#include <cwchar>

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// UTF-8 to UTF-16 of our own: the 95 family's conversion knows no UTF-8. False on a malformed sequence or when
// the text does not fit.
bool DecodeUtf8(const char* text, size_t length, wchar_t (&out)[MAX_PATH]) {
  size_t used = 0;
  for (size_t i = 0; i < length;) {
    const BYTE lead = static_cast<BYTE>(text[i]);
    unsigned long code;
    int extra;
    if (lead < 0x80) code = lead, extra = 0;
    else if ((lead & 0xE0) == 0xC0) code = lead & 0x1F, extra = 1;
    else if ((lead & 0xF0) == 0xE0) code = lead & 0x0F, extra = 2;
    else if ((lead & 0xF8) == 0xF0) code = lead & 0x07, extra = 3;
    else return false;
    // Tested before the following bytes are read: the line is a slice of a larger text, so a
    // sequence cut off by its end would otherwise take bytes of the next line.
    if (i + 1 + extra > length) return false;
    for (int k = 1; k <= extra; ++k) {
      const BYTE next = static_cast<BYTE>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    i += 1 + extra;
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    if (code >= 0x10000) {
      // Both halves and the terminator must fit: with MAX_PATH at 260, the last pair can start at
      // index 257.
      if (used + 2 >= MAX_PATH) return false;
      // For example U+1F600 leaves 0xF600 here; its upper bits 0x3D give 0xD83D and its lower ten
      // bits 0x200 give 0xDE00.
      code -= 0x10000;
      out[used++] = static_cast<wchar_t>(0xD800 + (code >> 10));
      out[used++] = static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
    } else {
      if (used + 1 >= MAX_PATH) return false;
      out[used++] = static_cast<wchar_t>(code);
    }
  }
  out[used] = L'\0';
  return true;
}

// A plain relative path: components of ordinary names, separated by single backslashes.
bool IsPlainRelativePath(const wchar_t* path) {
  if (!path[0] || path[0] == L'\\') return false;
  const wchar_t* component = path;
  for (const wchar_t* p = path;; ++p) {
    if (*p == L'\\' || *p == L'\0') {
      const size_t length = static_cast<size_t>(p - component);
      // An empty component comes from a doubled backslash or from one at the end of the path.
      if (length == 0) return false;
      if (component[0] == L'.' && (length == 1 || (length == 2 && component[1] == L'.'))) return false;
      if (*p == L'\0') return true;
      component = p + 1;
      continue;
    }
    if (*p < L' ' || *p == L':' || *p == L'/' || *p == L'*' || *p == L'?' || *p == L'"' || *p == L'<' || *p == L'>' ||
        *p == L'|')
      return false;
  }
}

// The path as lookups compare it: ASCII letters in upper case.
void FormKey(const wchar_t* path, wchar_t (&key)[MAX_PATH]) {
  int i = 0;
  // There is no bound check here, so callers must pass fewer than MAX_PATH characters. Other
  // letters keep their case, which makes the key independent of the system's locale.
  for (; path[i]; ++i) key[i] = (path[i] >= L'a' && path[i] <= L'z') ? static_cast<wchar_t>(path[i] - 32) : path[i];
  key[i] = L'\0';
}

bool KeyLess(const ManifestEntry& a, const ManifestEntry& b) { return wcscmp(a.key, b.key) < 0; }

bool ParseLine(const char* line, size_t length, ManifestEntry* entry) {
  if (length > 0 && line[length - 1] == '\r') --length;
  // The shortest line has 68 characters: 64 digits, a blank, one size digit, a blank and one
  // character of path. This also makes the reads of the digest below stay inside the line.
  if (length < 2 * kSha256Bytes + 4 || line[2 * kSha256Bytes] != ' ') return false;
  for (int i = 0; i < kSha256Bytes; ++i) {
    const int high = HexValue(line[2 * i]), low = HexValue(line[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    entry->digest[i] = static_cast<BYTE>(high * 16 + low);
  }
  size_t at = 2 * kSha256Bytes + 1;
  ULONGLONG size = 0;
  const size_t digitsStart = at;
  while (at < length && line[at] >= '0' && line[at] <= '9') {
    if (at - digitsStart >= 19) return false;  // beyond any file the setup copies; never overflows
    size = size * 10 + static_cast<ULONGLONG>(line[at] - '0');
    ++at;
  }
  if (at == digitsStart || at >= length || line[at] != ' ') return false;
  ++at;
  entry->size = size;
  // The path is all that remains of the line, so it may contain blanks.
  if (!DecodeUtf8(line + at, length - at, entry->path) || !IsPlainRelativePath(entry->path)) return false;
  FormKey(entry->path, entry->key);
  return true;
}

}  // namespace

bool ParseManifest(const char* text, size_t size, std::vector<ManifestEntry>* entries, int* badLine) {
  entries->clear();
  *badLine = 0;
  size_t start = 0;
  int lineNumber = 0;
  while (start < size) {
    ++lineNumber;
    size_t end = start;
    while (end < size && text[end] != '\n') ++end;
    ManifestEntry entry;
    // A last line without its line feed is refused even when its form is right, so a text cut
    // short in its last line is noticed. An empty text never enters the loop and parses as no
    // entries.
    if (end == size || !ParseLine(text + start, end - start, &entry)) {
      *badLine = lineNumber;
      entries->clear();
      return false;
    }
    // Kept because sorting loses the file order, and a duplicate is reported by its line number.
    entry.line = lineNumber;
    entries->push_back(entry);
    start = end + 1;
  }
  // Sorted for the lookups; a path named twice is a damaged manifest.
  std::sort(entries->begin(), entries->end(), KeyLess);
  for (size_t i = 1; i < entries->size(); ++i) {
    // Equal keys are neighbours after the sort, so one pass finds them. Keys ignore ASCII case:
    // "Docs\A.txt" and "docs\a.TXT" count as the same path, and the later line is the one
    // reported.
    if (wcscmp((*entries)[i - 1].key, (*entries)[i].key) == 0) {
      *badLine = std::max((*entries)[i - 1].line, (*entries)[i].line);
      entries->clear();
      return false;
    }
  }
  return true;
}

ManifestSource LoadEmbeddedManifest(HMODULE module, std::vector<ManifestEntry>* entries, int* badLine) {
  *badLine = 0;
  entries->clear();
  // The narrow call with numbers: it is there on every generation.
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(kManifestResourceId), MAKEINTRESOURCEA(10));
  if (!found) return ManifestSource::Absent;
  const DWORD size = SizeofResource(module, found);
  HGLOBAL loaded = LoadResource(module, found);
  const char* text = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
  // A manifest taken out of a built setup.exe (qs_embed_manifest -) leaves nothing or one zero byte: no manifest.
  if (size == 0 || (size == 1 && text && text[0] == '\0')) return ManifestSource::Absent;
  if (!text) return ManifestSource::Damaged;
  return ParseManifest(text, size, entries, badLine) ? ManifestSource::Loaded : ManifestSource::Damaged;
}

const ManifestEntry* FindManifestEntry(const std::vector<ManifestEntry>& entries, const wchar_t* relativePath) {
  if (lstrlenW(relativePath) >= MAX_PATH) return nullptr;
  // Only the key is filled in, since KeyLess reads nothing else of the probe.
  ManifestEntry probe;
  FormKey(relativePath, probe.key);
  const auto found = std::lower_bound(entries.begin(), entries.end(), probe, KeyLess);
  // lower_bound gives the first key not less than the probe, which may be a different path, hence
  // the comparison. The pointer returned points into the caller's vector.
  return found != entries.end() && wcscmp(found->key, probe.key) == 0 ? &*found : nullptr;
}

const std::vector<ManifestEntry>& RunManifest(ManifestSource* source, int* badLine) {
  static std::vector<ManifestEntry> entries;
  static ManifestSource loaded = ManifestSource::Absent;
  static int loadedBadLine = 0;
  static bool done = false;
  // An absent or damaged manifest is remembered too: later calls repeat the first result and do
  // not load again.
  if (!done) {
    loaded = LoadEmbeddedManifest(nullptr, &entries, &loadedBadLine);
    done = true;
  }
  *source = loaded;
  *badLine = loadedBadLine;
  return entries;
}

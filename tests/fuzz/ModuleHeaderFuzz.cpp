// Module headers: mutated driver and key-generator files, with whole, partial and repeated markers, markers and
// headers cut at the scanner's 64 KB block boundaries and at the end of the file. What FindModuleHeader finds
// must be what a plain scan by its rule finds, lie whole inside the file, and be written only into the header.
#include <cstring>

#include "FuzzTargets.h"
#include "integration/ModuleHeaders.h"

namespace {

constexpr size_t kBlock = 64 * 1024;

// The scan's rule, over bytes in memory: a byte that breaks a partial match starts over at the next byte.
// The offset of the first whole marker, or -1.
long long ReferenceMarker(const Bytes& file, const char* marker) {
  const size_t markerBytes = strlen(marker) + 1;
  size_t matched = 0;
  for (size_t i = 0; i < file.size(); ++i) {
    if (static_cast<char>(file[i]) != marker[matched]) {
      matched = 0;
      continue;
    }
    if (++matched == markerBytes) return static_cast<long long>(i + 1 - markerBytes);
  }
  return -1;
}

void Put(Bytes& file, size_t at, const void* bytes, size_t size) {
  if (at + size > file.size()) file.resize(at + size);
  memcpy(file.data() + at, bytes, size);
}

Bytes GenerateModule(Random& random) {
  size_t size = random.Below(random.OneIn(4) ? 8000 : 600);
  const bool nearBoundary = random.OneIn(10);
  if (nearBoundary) size = kBlock * (1 + random.Below(2)) + random.Below(400);
  Bytes file(size);
  for (BYTE& b : file) b = random.OneIn(4) ? '_' : static_cast<BYTE>(random.Next());
  const unsigned markers = random.Below(4);
  for (unsigned m = 0; m < markers; ++m) {
    const char* marker = random.OneIn(2) ? kAlgorithmMarker : kKeyGeneratorMarker;
    size_t at = file.empty() ? 0 : random.Below(static_cast<unsigned>(file.size()));
    // Across a block boundary: the marker itself, or the header behind it.
    if (nearBoundary && file.size() > kBlock) at = kBlock * (1 + random.Below(static_cast<unsigned>(file.size() / kBlock))) - random.Below(130);
    if (random.OneIn(2)) {
      AlgorithmModuleHeader header{};
      for (size_t i = 0; i < sizeof header; ++i) reinterpret_cast<BYTE*>(&header)[i] = static_cast<BYTE>(random.Next());
      memcpy(header.marker, marker, kMarkerBytes);
      if (random.OneIn(2)) memcpy(header.blockSizeMarker, kBlockSizeMarker, kMarkerBytes);
      if (random.OneIn(2)) strcpy(header.displayName, random.OneIn(2) ? "DES" : "BLOWFISH-128");
      Put(file, at, &header, random.OneIn(5) ? random.Below(sizeof header) : sizeof header);
    } else {
      // A marker cut short, doubled at its start, without its zero, or whole.
      std::string piece = marker;
      switch (random.Below(4)) {
        case 0: piece.resize(random.Below(12)); break;
        case 1: piece = "_" + piece; piece.push_back('\0'); break;
        case 2: break;
        default: piece.push_back('\0'); break;
      }
      Put(file, at, piece.data(), piece.size());
    }
  }
  if (random.OneIn(3)) {
    static const std::vector<std::string> kTokens = {"__QSALGDRV__", "__QSKEYGEN__", "__QSB_SIZE__", "__", "_"};
    Mutate(file, random, kTokens, 1);
  }
  if (random.OneIn(8) && !file.empty()) file.resize(random.Below(static_cast<unsigned>(file.size())));  // cut
  return file;
}

class ModuleHeaderTarget : public FuzzTargetBase {
 public:
  void Run(Random& random) override {
    const Bytes input = GenerateModule(random);
    const std::wstring path = folder_.Path() + L"module.sys";
    FUZZ_CHECK(WriteWholeFile(path, input.data(), input.size()), nullptr, "cannot write the module");
    for (const char* marker : {kAlgorithmMarker, kKeyGeneratorMarker}) {
      DWORD headerSize = marker == kAlgorithmMarker ? sizeof(AlgorithmModuleHeader) : sizeof(KeyGeneratorHeader);
      if (random.OneIn(4)) headerSize = random.Below(300);
      // The header is the last thing before an inaccessible page: a byte written past it faults.
      const Bytes blank(headerSize, 0xCC);
      BYTE* header = out_.Place(blank.data(), blank.size());
      const bool found = FindModuleHeader(path.c_str(), marker, header, headerSize);
      const long long at = ReferenceMarker(input, marker);
      const bool expected = at >= 0 && headerSize >= kMarkerBytes && static_cast<size_t>(at) + headerSize <= input.size();
      FUZZ_CHECK(found == expected, &input, "header %s%s found (marker at %lld, %lu bytes, file of %u)",
                 marker, found ? "" : " not", at, headerSize, static_cast<unsigned>(input.size()));
      if (!found) continue;
      ++found_;
      FUZZ_CHECK(memcmp(header, input.data() + at, headerSize) == 0, &input, "the header is not the file's bytes");
      if (headerSize == sizeof(AlgorithmModuleHeader) && marker == kAlgorithmMarker) {
        AlgorithmModuleHeader algorithm;
        memcpy(&algorithm, header, sizeof algorithm);
        CheckText(algorithm.displayName, sizeof algorithm.displayName, input);
        CheckText(algorithm.driverName, sizeof algorithm.driverName, input);
        char narrow[sizeof algorithm.displayName + 1] = {};
        memcpy(narrow, algorithm.displayName, sizeof algorithm.displayName);
        IsOldTypeAlgorithm(narrow);
      } else if (headerSize == sizeof(KeyGeneratorHeader) && marker == kKeyGeneratorMarker) {
        KeyGeneratorHeader generator;
        memcpy(&generator, header, sizeof generator);
        CheckText(generator.displayName, sizeof generator.displayName, input);
        CheckText(generator.fileName, sizeof generator.fileName, input);
        char narrow[sizeof generator.displayName + 1] = {};
        memcpy(narrow, generator.displayName, sizeof generator.displayName);
        IsOldTypeKeyGenerator(narrow);
      }
    }
  }
  std::string Summary() const override { return ", " + std::to_string(found_) + " headers found"; }

 private:
  // A header field without its zero, against the guard page: its text ends with the field.
  void CheckText(const char* field, size_t fieldBytes, const Bytes& input) {
    const char* placed = reinterpret_cast<const char*>(field_.Place(field, fieldBytes));
    wchar_t text[64];
    HeaderText(placed, fieldBytes, text, 64);
    FUZZ_CHECK(wcsnlen(text, 64) <= fieldBytes, &input, "a header text longer than its field");
  }

  FuzzFolder folder_;
  GuardedBuffer out_{4096};
  GuardedBuffer field_{4096};
  unsigned long long found_ = 0;
};

}  // namespace

std::unique_ptr<FuzzTargetBase> MakeModuleHeaderTarget() { return std::make_unique<ModuleHeaderTarget>(); }

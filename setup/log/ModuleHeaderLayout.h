#pragma once
// The layout of the header records the product's modules carry behind a marker text, which the setup's module
// registration and the uninstaller's reading of driver names share.
#include <windows.h>

#include <cstddef>
#include <cstdint>

extern const char kAlgorithmMarker[];     // "__QSALGDRV__"
extern const char kKeyGeneratorMarker[];  // "__QSKEYGEN__"
extern const char kBlockSizeMarker[];     // "__QSB_SIZE__"
constexpr DWORD kMarkerBytes = 13;        // a marker with its NUL

#pragma pack(push, 1)
struct AlgorithmModuleHeader {
  char marker[13];
  char padding1[3];
  uint32_t algorithmId;
  uint32_t keyLength;
  char displayName[32];
  char driverName[32];
  char blockSizeMarker[13];
  char padding2[3];
  uint32_t headerSize;
  uint32_t blockSize;
  uint32_t lrwKeyLength;
};
struct KeyGeneratorHeader {
  char marker[13];
  char padding[3];
  uint32_t keyGeneratorId;
  char displayName[32];
  char fileName[40];
};
#pragma pack(pop)
static_assert(sizeof(AlgorithmModuleHeader) == 116, "cipher-driver header layout");
static_assert(sizeof(KeyGeneratorHeader) == 92, "key-generator header layout");

// The header's texts as wide text, cut at the field's end when a NUL is missing.
void HeaderText(const char* field, size_t fieldBytes, wchar_t* out, int capacity);

#pragma once
// The header records the product's modules carry inside themselves, each behind a marker text: cipher drivers
// ("__QSALGDRV__") and key-generator libraries ("__QSKEYGEN__").
#include <windows.h>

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

// Finds marker (with its NUL) in the file and reads the whole header of headerSize bytes into buffer. The scan's
// rule: a byte that breaks a partial match starts over at the next byte, it is not tried as a new start. A file
// that cannot be opened shows "Error in openig file <path>". False without a complete header.
bool FindModuleHeader(const wchar_t* path, const char* marker, void* buffer, DWORD headerSize);

// "OldType": ciphers "DES", "BLOWFISH-128", "BLOWFISH"; key generators "GOST (Quellsafe v2-5)", "SHA-1".
bool IsOldTypeAlgorithm(const char* displayName);
bool IsOldTypeKeyGenerator(const char* displayName);

// The header's texts as wide text, cut at the field's end when a NUL is missing.
void HeaderText(const char* field, size_t fieldBytes, wchar_t* out, int capacity);

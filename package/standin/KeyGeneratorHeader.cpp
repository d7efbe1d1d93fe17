// The header record of a stand-in key-generator library, by which the setup recognises it.
#include <cstdint>

#pragma pack(push, 1)
struct KeyGeneratorRecord {
  char marker[13];
  char padding[3];
  uint32_t keyGeneratorId;
  char displayName[32];
  char fileName[40];
};
#pragma pack(pop)
static_assert(sizeof(KeyGeneratorRecord) == 92, "key-generator header layout");

// Kept by the linker and the stripping: nothing refers to it, the setup reads it from the file.
extern "C" __attribute__((used, section(".rdata$qskeygen"))) const KeyGeneratorRecord qsKeyGeneratorRecord = {
    "__QSKEYGEN__", {}, QS_KEYGEN_ID, QS_KEYGEN_NAME, QS_KEYGEN_FILE};

#include "ContainerSamples.h"

#include <cstring>
#include <string>

#include "ContainerReader.h"
#include "SingleFileFormat.h"

namespace {

void Put32(BYTE* at, DWORD value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<BYTE>(value >> (8 * i));
}
ULONGLONG Get64(const BYTE* at) {
  ULONGLONG value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}
std::vector<BYTE> Bytes(const std::string& text) { return std::vector<BYTE>(text.begin(), text.end()); }

}  // namespace

std::vector<BYTE> SampleProgram() {
  std::vector<BYTE> program(512, 0xCC);
  program[0] = 'M';
  program[1] = 'Z';
  Put32(&program[0x3C], 0x80);
  std::memcpy(&program[0x80], "PE\0\0", 4);
  std::memset(&program[0x84], 0, 20);
  program[0x98] = 0x0B;  // optional header magic 0x10B: a 32-bit program
  program[0x99] = 0x01;
  Put32(&program[kSampleCheckSumAt], 0);
  Put32(&program[kSampleSignatureEntryAt], 0);
  Put32(&program[kSampleSignatureEntryAt + 4], 0);
  return program;
}

std::vector<PackedFile> SampleFiles() {
  return {{L"setup.exe", Bytes("MZ setup")},
          {L"Program Files\\Quellsafe.exe", Bytes(std::string(300, 'q'))},
          {L"Program Files\\Help\\en\\index.htm", Bytes("<html>help</html>")},
          {L"License.txt", {}}};
}

std::vector<BYTE> SampleContainer() {
  std::vector<BYTE> container;
  std::wstring problem;
  BuildContainer(SampleProgram(), SampleFiles(), &container, &problem);
  return container;
}

size_t PayloadOffsetOf(const std::vector<BYTE>& container) {
  if (container.size() < kTrailerBytes) return 0;
  const BYTE* trailer = container.data() + container.size() - kTrailerBytes;
  if (std::memcmp(trailer + 88, kTrailerMagic, 8) != 0) return 0;
  const ULONGLONG offset = Get64(trailer);
  return offset < container.size() - kTrailerBytes ? static_cast<size_t>(offset) : 0;
}

bool Reseal(std::vector<BYTE>& container) {
  const size_t payloadOffset = PayloadOffsetOf(container);
  if (payloadOffset == 0) return false;
  BYTE* trailer = container.data() + container.size() - kTrailerBytes;
  const size_t payloadBytes = container.size() - kTrailerBytes - payloadOffset;
  for (int i = 0; i < 8; ++i) trailer[8 + i] = static_cast<BYTE>(static_cast<ULONGLONG>(payloadBytes) >> (8 * i));
  Sha256 payload;
  payload.Update(container.data() + payloadOffset, payloadBytes);
  BYTE digest[kSha256Bytes];
  payload.Final(digest);
  std::memcpy(trailer + 16, digest, kSha256Bytes);
  MemorySource source(container.data(), container.size());
  const ProgramHeaderFields fields = FindProgramHeaderFields(
      container.data(), static_cast<DWORD>(payloadOffset < 4096 ? payloadOffset : 4096));
  if (!HashProgram(source, payloadOffset, fields, digest)) return false;
  std::memcpy(trailer + 48, digest, kSha256Bytes);
  return true;
}

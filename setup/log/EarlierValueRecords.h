#pragma once
// The earlier data of a registry value that was there before the installation wrote it, as uninstall-log records:
// kind 28 records, each with up to kValueDataChunkBytes bytes of the data in hexadecimal and the value
// (chunk number << 16) | registry type, followed by the kind 27 record that names the value. Time lines (kind 12)
// may come between them. The uninstaller puts the data back; a kind 27 record without its whole data keeps the
// value as it is.
#include <windows.h>

#include <vector>

#include "LogRecordLine.h"

constexpr DWORD kValueDataChunkBytes = 128;
// Data larger than this is not recorded: the value is then kept as it is at removal.
constexpr DWORD kValueDataMaxBytes = 32 * kValueDataChunkBytes;

// Adds the data records and then the record of the value (kind 27, with the 64-bit mark when `kind` has it).
// False when a record could not be added. Data longer than kValueDataMaxBytes, or of a type that does not fit 16
// bits, gets the value record alone.
bool LogValueThereBefore(DWORD kind, const wchar_t* text, DWORD rootIndex, DWORD type, const BYTE* data, DWORD size);

struct EarlierValueData {
  bool whole = false;  // every chunk was found, in order
  DWORD type = REG_NONE;
  std::vector<BYTE> bytes;
};

// Collects the data of kind 28 records in file order; a kind 27 record takes what was collected just before it.
class EarlierValueCollector {
 public:
  // Returns the data that belongs to the record when it is a kind 27 record (whole is false when none came).
  EarlierValueData Take(const LogRecord& record);

 private:
  EarlierValueData pending_;
  DWORD nextChunk_ = 0;
  bool collecting_ = false;
};

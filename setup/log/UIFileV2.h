#pragma once
// The uninstall log file as one operation sees it: opened at construction, read as text (version 1)
// or as fixed binary records (version 0), and rewritten whole, always as text, when a record is added.
#include <windows.h>

#include "../foundation/ByteBuffer.h"
#include "../foundation/Handles.h"
#include "../foundation/StringFile.h"
#include "LogRecordLine.h"

// What a walk over the records met that is not a record.
struct LogReadProblems {
  int malformedLines = 0;       // lines with fewer than three fields, or a number of more than 8 digits
  int overlongLines = 0;        // lines that filled the line buffer, so may have been cut
  bool binaryReadError = false;  // a version-0 record could not be read: the records ended there
  bool Any() const { return malformedLines > 0 || overlongLines > 0 || binaryReadError; }
};

class UIFile_V2 : public cStringFile {
 public:
  // Opens the log at path. readOnly opens an existing file for reading; otherwise the file is opened
  // for reading and writing and created when missing. An absent or too long path is always reported;
  // a file that cannot be opened is reported when showErrors is set.
  UIFile_V2(const wchar_t* path, bool showErrors, bool readOnly);

  bool Failed() const { return failed_; }

  // Reads records from the beginning until one has this kind, and this exact text and value when they
  // are given (nullptr: any). The matching record is copied to found when given.
  bool FindRecord(DWORD kind, const wchar_t* text, const DWORD* value, LogRecord* found = nullptr);
  // The first (firstOnly) or last record of this kind.
  bool ReadRecordOfKind(DWORD kind, LogRecord* found, bool firstOnly);
  // Adds the record unless skipIfPresent finds it already, and writes the whole new log.
  bool AddRecord(DWORD kind, const wchar_t* text, DWORD value, bool skipIfPresent);
  // Hands every record to visit in file order until visit returns false; malformed lines are reported and
  // skipped as in the look-ups. False when the log could not be opened.
  bool ForEachRecord(bool (*visit)(const LogRecord& record, void* context), void* context);
  // Read problems are only counted, never shown: the caller reports them once, as its run allows.
  void CollectReadProblems() { collectProblems_ = true; }
  // What the last ForEachRecord met.
  const LogReadProblems& ReadProblems() const { return problems_; }

 private:
  void RewindRecords();
  bool NextRecord(LogRecord* record);
  bool NextTextRecord(LogRecord* record);
  bool NextBinaryRecord(LogRecord* record);
  void ReportBinaryReadError(DWORD error);

  bool BuildImage();
  bool CopyFileToImage();
  bool ConvertBinaryToImage();
  bool ImageHasRecord(DWORD kind, const wchar_t* text, const DWORD* value);
  bool AppendToImage(DWORD kind, const wchar_t* text, DWORD value);
  void ReadImage();
  bool WriteImage();

  wchar_t path_[MAX_PATH] = {};
  bool failed_ = false;
  bool isText_ = true;
  bool converted_ = false;
  bool imageBuilt_ = false;
  bool readingImage_ = false;
  ByteBuffer image_;

  // Version 0: a plain read handle walks the records.
  UniqueHandle binaryFile_;
  HANDLE binaryHandleValue_ = nullptr;  // as opened, for the error message
  DWORD binaryOpenError_ = 0;
  bool binaryEnded_ = false;          // a read error ended the records for this pass
  bool binaryErrorReported_ = false;  // each operation reports a bad file once

  // Malformed text lines are reported once per operation, however often the log is walked.
  int malformedSeen_ = 0;
  int malformedReported_ = 0;
  bool collectProblems_ = false;
  LogReadProblems problems_;
};

// Test seams: the shipped program never sets them.
struct UninstallLogSeams {
  // Shows a failure message of the log; nullptr: the setup's message box.
  void (*showMessage)(const wchar_t* text, const wchar_t* caption) = nullptr;
  // The current time (UTC) for the time line; nullptr: the system clock.
  void (*currentTime)(FILETIME* utc) = nullptr;
  // Writing a new log file fails after this many bytes; negative: no limit.
  LONGLONG failWriteAfterBytes = -1;
};
UninstallLogSeams& ActiveUninstallLogSeams();

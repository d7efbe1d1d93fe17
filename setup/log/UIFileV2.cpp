#include "UIFileV2.h"

#include <cwchar>

#include "EngineContext.h"
#include "../foundation/FileTimeText.h"
#include "../foundation/FormatW.h"
#include "../foundation/TextLayer.h"
#include "EngineMessages.h"
#include "LogFileWrite.h"

namespace {

constexpr wchar_t kUninstallErrorCaption[] = L"UnIstall error";
constexpr wchar_t kOpenErrorCaption[] = L"Error in opening file";
constexpr wchar_t kReadErrorCaption[] = L"QSInstall";
constexpr BYTE kUtf16Mark[2] = {0xFF, 0xFE};
constexpr DWORD kVersion0TextBytes = 260;  // a version-0 text is shorter than this

void ShowLogMessage(const wchar_t* text, const wchar_t* caption) {
  // An unattended run shows no window: a message box would wait for an answer nobody gives.
  if (!MessageShown(MessageRule::NotWhenSilent)) return;
  if (ActiveUninstallLogSeams().showMessage) {
    ActiveUninstallLogSeams().showMessage(text, caption);
    return;
  }
  ShowMessage(nullptr, text, caption, kErrorBoxFlags);
}

void CurrentTime(FILETIME* utc) {
  if (ActiveUninstallLogSeams().currentTime) {
    ActiveUninstallLogSeams().currentTime(utc);
    return;
  }
  SYSTEMTIME now;
  GetSystemTime(&now);
  SystemTimeToFileTime(&now, utc);
}

bool IsLineEnd(const BYTE* unit) { return unit[1] == 0 && (unit[0] == '\r' || unit[0] == '\n'); }

}  // namespace

UninstallLogSeams& ActiveUninstallLogSeams() {
  static UninstallLogSeams seams;
  return seams;
}

UIFile_V2::UIFile_V2(const wchar_t* path, bool showErrors, bool readOnly) {
  if (!path || !*path) {
    ShowLogMessage(L"File name is undefined", kUninstallErrorCaption);
    failed_ = true;
    return;
  }
  const size_t length = wcsnlen(path, MAX_PATH);
  if (length >= MAX_PATH) {
    ShowLogMessage(L"File name is invalid", kUninstallErrorCaption);
    failed_ = true;
    return;
  }
  wmemcpy(path_, path, length);
  path_[length] = L'\0';
  // A log opened for writing is made with its own access list when missing, never with the folder's.
  if (!readOnly && Sys::GetFileAttributesW(path_) == INVALID_FILE_ATTRIBUTES) WriteLogFile(path_, nullptr, 0);

  if (!Open(path_, !readOnly)) {
    if (showErrors) {
      WString text;
      FormatW(text, L"File '%s'", path_);
      ShowLogMessage(text.c_str(), kOpenErrorCaption);
    }
    failed_ = true;
    return;
  }
  // An empty file, or one that begins with the UTF-16 mark, is text; the reader already stands after the mark.
  if (FileSize() == 0 || (DataSize() >= 2 && Data()[0] == 0xFF && Data()[1] == 0xFE)) return;

  isText_ = false;
  Close();
  binaryHandleValue_ =
      Sys::CreateFileW(path_, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  binaryFile_.Reset(binaryHandleValue_);
  if (!binaryFile_) binaryOpenError_ = GetLastError();
}

// ---- Reading ----

void UIFile_V2::RewindRecords() {
  malformedSeen_ = 0;
  if (readingImage_) {
    ReadImage();
  } else if (isText_) {
    if (IsOpen()) MapWindowAt(0);
  } else {
    binaryEnded_ = false;
    if (binaryFile_) SetFilePointer(binaryFile_.Get(), 0, nullptr, FILE_BEGIN);
  }
}

bool UIFile_V2::NextRecord(LogRecord* record) {
  return readingImage_ || isText_ ? NextTextRecord(record) : NextBinaryRecord(record);
}

bool UIFile_V2::NextTextRecord(LogRecord* record) {
  wchar_t line[kLogLineChars];
  int length = 0;
  while (ReadLine(line, kLogLineChars, &length)) {
    if (length == 0) continue;
    // No record line the setup writes comes near the buffer: a line that fills it may have been cut.
    if (length >= kLogLineChars - 2) ++problems_.overlongLines;
    if (ParseLogRecordLine(line, length, record)) return true;
    // A malformed line is skipped; each one is reported once per operation.
    ++problems_.malformedLines;
    if (collectProblems_) continue;
    if (++malformedSeen_ > malformedReported_) {
      malformedReported_ = malformedSeen_;
      ShowLogMessage(L"Error in reading log file", kReadErrorCaption);
    }
  }
  return false;
}

void UIFile_V2::ReportBinaryReadError(DWORD error) {
  binaryEnded_ = true;
  problems_.binaryReadError = true;
  if (collectProblems_) return;
  if (binaryErrorReported_) return;
  binaryErrorReported_ = true;
  WString text;
  FormatW(text, L"Error in reading log file, err code %d,\nName '%s', handle %x", static_cast<int>(error), path_,
          static_cast<unsigned>(reinterpret_cast<UINT_PTR>(binaryHandleValue_)));
  ShowLogMessage(text.c_str(), kReadErrorCaption);
}

bool UIFile_V2::NextBinaryRecord(LogRecord* record) {
  if (binaryEnded_) return false;
  if (!binaryFile_) {
    ReportBinaryReadError(binaryOpenError_);
    return false;
  }
  DWORD header[3] = {};
  DWORD got = 0;
  if (!ReadFile(binaryFile_.Get(), header, sizeof header, &got, nullptr)) {
    ReportBinaryReadError(GetLastError());
    return false;
  }
  if (got == 0) return false;  // the file ends after the last record
  if (got < sizeof header) {
    ReportBinaryReadError(ERROR_HANDLE_EOF);
    return false;
  }
  const DWORD textBytes = header[2];
  if (textBytes >= kVersion0TextBytes) {
    ReportBinaryReadError(ERROR_INVALID_DATA);
    return false;
  }
  char text[kVersion0TextBytes] = {};
  if (textBytes > 0) {
    if (!ReadFile(binaryFile_.Get(), text, textBytes, &got, nullptr)) {
      ReportBinaryReadError(GetLastError());
      return false;
    }
    if (got < textBytes) {
      ReportBinaryReadError(ERROR_HANDLE_EOF);
      return false;
    }
  }
  // The text is zero-terminated within its bytes; a text without the zero ends with its bytes.
  const int textLength = static_cast<int>(strnlen(text, textBytes));
  int chars = 0;
  if (textLength > 0) chars = MultiByteToWideChar(CP_ACP, 0, text, textLength, record->text, kLogTextChars);
  record->text[chars > 0 ? chars : 0] = L'\0';
  // A text the text log cannot carry is damage: after a line end the rest would become a record line of its own,
  // and leading blanks would merge with the separator, so that the converted record named something else.
  if (wcspbrk(record->text, L"\r\n") || record->text[0] == L' ') {
    ReportBinaryReadError(ERROR_INVALID_DATA);
    return false;
  }
  record->kind = header[0];
  record->value = header[1];
  return true;
}

bool UIFile_V2::ForEachRecord(bool (*visit)(const LogRecord& record, void* context), void* context) {
  if (failed_) return false;
  RewindRecords();
  problems_ = LogReadProblems{};
  LogRecord record;
  while (NextRecord(&record)) {
    if (!visit(record, context)) break;
  }
  return true;
}

bool UIFile_V2::FindRecord(DWORD kind, const wchar_t* text, const DWORD* value, LogRecord* found) {
  if (failed_) return false;
  wchar_t wanted[kLogTextChars + 1];
  if (text) CopyLogRecordText(wanted, text);
  RewindRecords();
  LogRecord record;
  while (NextRecord(&record)) {
    if (record.kind != kind) continue;
    if (text && wcscmp(record.text, wanted) != 0) continue;
    if (value && record.value != *value) continue;
    if (found) *found = record;
    return true;
  }
  return false;
}

bool UIFile_V2::ReadRecordOfKind(DWORD kind, LogRecord* found, bool firstOnly) {
  if (failed_) return false;
  RewindRecords();
  bool any = false;
  LogRecord record;
  while (NextRecord(&record)) {
    if (record.kind != kind) continue;
    *found = record;
    any = true;
    if (firstOnly) break;
  }
  return any;
}

// ---- Adding ----

bool UIFile_V2::AddRecord(DWORD kind, const wchar_t* text, DWORD value, bool skipIfPresent) {
  if (failed_) return false;
  if (skipIfPresent && FindRecord(kind, text ? text : L"", &value)) return true;
  if (!BuildImage()) return false;
  if (!AppendToImage(kind, text, value)) return false;
  return WriteImage();
}

bool UIFile_V2::BuildImage() {
  if (imageBuilt_) return true;
  if (isText_ ? !CopyFileToImage() : (!converted_ && !ConvertBinaryToImage())) return false;
  readingImage_ = true;
  ReadImage();
  imageBuilt_ = true;

  FILETIME now;
  CurrentTime(&now);
  wchar_t timeText[kLogTextChars + 1];
  if (FormatFileTimeText(now, timeText, kLogTextChars + 1) && !ImageHasRecord(kLogKindText, timeText, nullptr))
    return AppendToImage(kLogKindText, timeText, 0);
  return true;
}

bool UIFile_V2::CopyFileToImage() {
  for (ULONGLONG offset = 0; offset < FileSize();) {
    if (!MapWindowAt(offset) || DataSize() == 0 || !image_.Append(Data(), DataSize())) return false;
    offset = WindowOffset() + DataSize();
  }
  Close();
  // A stray last byte would shift every added character by one; a last line without its end would
  // swallow the next record. Both can only come from a file damaged outside the setup.
  if (image_.Size() % 2) image_.Shrink(image_.Size() - 1);
  if (image_.Size() > 2 && !IsLineEnd(image_.Data() + image_.Size() - 2)) {
    static const BYTE kLineEnd[4] = {'\r', 0, '\n', 0};
    if (!image_.Append(kLineEnd, sizeof kLineEnd)) return false;
  }
  return true;
}

bool UIFile_V2::ConvertBinaryToImage() {
  FILETIME created{}, modified{};
  if (binaryFile_) GetFileTime(binaryFile_.Get(), &created, nullptr, &modified);
  wchar_t createdText[MAX_PATH] = {}, modifiedText[MAX_PATH] = {};
  FormatFileTimeText(created, createdText, MAX_PATH);
  FormatFileTimeText(modified, modifiedText, MAX_PATH);
  wchar_t line[kLogTextChars + 1];
  bool ok = AppendToImage(kLogKindText, L"Start of version 1 section", 0);
  FormatToBufferF(line, kLogTextChars + 1, L"Created  %s", createdText);
  ok = ok && AppendToImage(kLogKindText, line, 0);
  FormatToBufferF(line, kLogTextChars + 1, L"Modified %s", modifiedText);
  ok = ok && AppendToImage(kLogKindText, line, 0);

  // A read error ends the records here; those read so far are kept.
  RewindRecords();
  LogRecord record;
  while (ok && NextBinaryRecord(&record)) {
    if (!ImageHasRecord(record.kind, record.text, &record.value))
      ok = AppendToImage(record.kind, record.text, record.value);
  }
  ok = ok && AppendToImage(kLogKindText, L"End of version 1 section", 0);
  binaryFile_.Reset();
  converted_ = ok;
  return ok;
}

bool UIFile_V2::ImageHasRecord(DWORD kind, const wchar_t* text, const DWORD* value) {
  const bool wasReadingImage = readingImage_;
  readingImage_ = true;
  const bool found = FindRecord(kind, text, value);
  readingImage_ = wasReadingImage;
  return found;
}

bool UIFile_V2::AppendToImage(DWORD kind, const wchar_t* text, DWORD value) {
  if (image_.Empty() && !image_.Append(kUtf16Mark, sizeof kUtf16Mark)) return false;
  wchar_t line[kLogLineChars];
  const int length = FormatLogRecordLine(kind, value, text, line);
  const bool ok = image_.Append(line, static_cast<size_t>(length) * sizeof(wchar_t));
  ReadImage();  // the image may have moved; later look-ups of this operation see the new record
  return ok;
}

void UIFile_V2::ReadImage() { SetText(image_.Data(), image_.Size()); }

// The new image replaces the log in one step, with the log's access list (see WriteLogFile).
bool UIFile_V2::WriteImage() { return WriteLogFile(path_, image_.Data(), image_.Size()); }

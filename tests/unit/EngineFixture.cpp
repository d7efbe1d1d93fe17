#include "EngineFixture.h"

#include <vector>

#include "log/records/LogRecords.h"
#include "log/records/RegistryRecords.h"
#include "log/records/UndoDispatch.h"
#include "engine/CopyFilter.h"
#include "engine/CopyProgress.h"
#include "engine/SharedFiles.h"

void EngineTest::SetUp() {
  app_ = std::make_unique<CSetupApp>((Source() + L"setup.exe").c_str());
  g_setup = SetupState{};
  g_setup.app = app_.get();
  g_setup.languageInstance = GetModuleHandleW(nullptr);
  CopyPhase() = CopyState{};
  SharedChoices() = SharedFileChoices{};
  SetCopyFilter(nullptr);
  SetVersionConflictAsker(nullptr);
  MakeFolders(Source());
  lstrcpynW(app_->sourceFolder, Source().c_str(), kPathChars);
  lstrcpynW(app_->destinationFolder, Install().c_str(), kPathChars);
  lstrcpynW(app_->uninstallLogPath, LogPath().c_str(), kPathChars);
  app_->silent = true;
  g_setup.quietOperations = true;
}

void EngineTest::TearDown() {
  robot_.Stop();
  // The fixture's members, app_ among them, are destroyed after TearDown, so the global pointer is
  // cleared first.
  g_setup.app = nullptr;
}

std::wstring EngineTest::Transcript() const {
  std::wstring all;
  for (const ShownWindow& window : robot_.Shown()) all += window.Describe() + L"\n";
  return all;
}

bool WriteTextFile(const std::wstring& path, const std::string& text) {
  return WriteWholeFile(path, text.data(), text.size());
}

std::string ReadTextFile(const std::wstring& path) {
  const std::vector<BYTE> bytes = ReadWholeFile(path);
  return std::string(bytes.begin(), bytes.end());
}

void MakeFolders(const std::wstring& path) {
  // The search starts at index 3, past "C:\", and stops at each later backslash: "C:\a\b.txt"
  // makes only "C:\a". Results are ignored because a folder that already exists also makes the
  // call fail.
  for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1)) {
    CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
  }
}

DWORD Attributes(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }

void SetWriteTime(const std::wstring& path, int minutes) {
  SYSTEMTIME day = {2024, 5, 0, 14, 10, 0, 0, 0};
  FILETIME time;
  SystemTimeToFileTime(&day, &time);
  ULARGE_INTEGER value;
  value.LowPart = time.dwLowDateTime;
  value.HighPart = time.dwHighDateTime;
  // File times count units of 100 nanoseconds, so one minute adds 600,000,000; the 64-bit sum
  // carries from the low half into the high one.
  value.QuadPart += static_cast<ULONGLONG>(minutes) * 60 * 10000000ULL;
  time.dwLowDateTime = value.LowPart;
  time.dwHighDateTime = value.HighPart;
  HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  SetFileTime(file, nullptr, nullptr, &time);
  CloseHandle(file);
}

std::wstring PendingRenames() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return L"";
  }
  DWORD size = 0;
  RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr, nullptr, &size);
  std::vector<wchar_t> data(size / sizeof(wchar_t) + 2, 0);
  RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size);
  RegCloseKey(key);
  std::wstring joined;
  // Each terminator becomes a bar: "a", "b" and the closing null are five characters, two spare
  // zeros make seven, and the loop yields "a|b|||". An empty entry shows as adjacent bars.
  for (size_t i = 0; i + 1 < data.size(); ++i) joined += data[i] ? data[i] : L'|';
  return joined;
}

int UndoAsTheUninstaller(const std::wstring& logPath, bool emptyContainersToo) {
  LogContents contents;
  if (ReadLogContents(logPath.c_str(), false, L"Quellsafe", &contents) != LogReading::Read) return -1;
  UndoContext context;
  PrepareUndo(contents.records, context);
  for (size_t index : UndoOrder(contents.records))
    if (IsUndoRecord(contents.records[index])) UndoRecord(contents.records[index], context);
  if (emptyContainersToo) RemoveEmptyContainers(context, [](const LogRecord&, bool) {});
  return context.failures;
}

std::wstring ReadRegistryText(HKEY root, const std::wstring& key, const wchar_t* name) {
  wchar_t text[512] = {};
  DWORD size = sizeof text;
  if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS) return L"<none>";
  return text;
}

int CountLogRecords(const std::wstring& logPath, DWORD kind, const std::wstring& text, bool ignore64BitSide) {
  LogContents contents;
  const LogReading reading = ReadLogContents(logPath.c_str(), false, L"Quellsafe", &contents);
  if (reading == LogReading::CannotOpen || reading == LogReading::Damaged) return 0;
  // The bit is cleared from the record's kind only, so a caller that ignores the side must pass a
  // kind without it.
  const DWORD mask = ignore64BitSide ? ~kLogKind64BitSide : ~0ul;
  int count = 0;
  for (const LogRecord& record : contents.records)
    if ((record.kind & mask) == kind && lstrcmpiW(record.text, text.c_str()) == 0) ++count;
  return count;
}

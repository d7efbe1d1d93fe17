// The uninstall log's cost per record, as the installation pays it: adds records one by one to a new log through the
// engine's own call (each record read, rewritten whole and flushed), and prints the time per record.
//   qslogbench <folder\> <records>
// Prints "records N: T us each (first half F, second half S), log B bytes" and exits with 0 when every record was
// added.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "app/SetupApp.h"
#include "log/UninstallLog.h"

namespace {

double Micros(const LARGE_INTEGER& from, const LARGE_INTEGER& to, const LARGE_INTEGER& frequency) {
  return 1e6 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int records = argc == 3 ? _wtoi(argv[2]) : 0;
  if (records < 2) {
    std::fwprintf(stderr, L"usage: qslogbench <folder\\> <records, at least 2>\n");
    return 2;
  }
  CSetupApp app;
  g_setup.app = &app;
  app.silent = true;
  g_setup.quietOperations = true;
  std::wstring path = argv[1];
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  path += L"UnInstall.log";
  DeleteFileW(path.c_str());
  SetLogPath(path.c_str());

  LARGE_INTEGER frequency, start, middle{}, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  for (int i = 0; i < records; ++i) {
    if (i == records / 2) QueryPerformanceCounter(&middle);
    wchar_t text[MAX_PATH];
    std::swprintf(text, MAX_PATH, L"C:\\Program Files\\Log bench\\Module%02d\\file%05d.dat", i % 60, i);
    // Alternating kinds, as the shared files' records come: the count found, then the file itself.
    if (!LogAddRecord(i % 2 ? kLogKindSharedFile : kLogKindSharedCountToRaise, text, i % 2 ? 0 : 1, false)) {
      std::fwprintf(stderr, L"record %d could not be added (error %lu)\n", i, GetLastError());
      return 1;
    }
  }
  QueryPerformanceCounter(&end);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
  const int firstHalf = records / 2;
  std::wprintf(L"records %d: %.0f us each (first half %.0f, second half %.0f), log %lu bytes\n", records,
               Micros(start, end, frequency) / records, Micros(start, middle, frequency) / firstHalf,
               Micros(middle, end, frequency) / (records - firstHalf), data.nFileSizeLow);
  g_setup.app = nullptr;
  return 0;
}

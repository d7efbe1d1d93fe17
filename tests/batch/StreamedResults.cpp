/*
 * Writes the course of a test run to a file as it happens, when an environment variable names that
 * file. The listener is attached to the test framework only if the file could be opened. From then
 * on each test gives a BEGIN record, a record for each failure and an END record with outcome and
 * elapsed milliseconds, all through one handle held until the listener is destroyed.
 */
#include "StreamedResults.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// Owns the results file; every record goes straight to the file, so a crash loses nothing written before it.
class ResultsFile {
 public:
  // Append access puts each write at the end of the file, and OPEN_ALWAYS keeps the records
  // already there. The share modes let another process read the file during the run.
  explicit ResultsFile(const wchar_t* path)
      : handle_(CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~ResultsFile() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  ResultsFile(const ResultsFile&) = delete;
  ResultsFile& operator=(const ResultsFile&) = delete;
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  void Write(const std::string& text) {
    DWORD written = 0;
    WriteFile(handle_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }

 private:
  HANDLE handle_;
};

std::string FullName(const testing::TestInfo& info) {
  return std::string(info.test_suite_name()) + "." + info.name();
}

// One line a record; a failure's text follows its "@@ FAILURE" line, each of its lines indented by two blanks.
class StreamedResults : public testing::EmptyTestEventListener {
 public:
  explicit StreamedResults(const wchar_t* path) : file_(path) {}
  bool IsOpen() const { return file_.IsOpen(); }

  void OnTestStart(const testing::TestInfo& info) override { file_.Write("@@ BEGIN " + FullName(info) + "\n"); }

  void OnTestPartResult(const testing::TestPartResult& result) override {
    if (!result.failed()) return;
    std::string text = "@@ FAILURE ";
    text += result.file_name() ? result.file_name() : "unknown file";
    text += ":" + std::to_string(result.line_number()) + "\n  ";
    // The message "a\nb" becomes two lines, "  a" and "  b"; the first indent was added above.
    for (const char* c = result.message(); *c; ++c) text += *c == '\n' ? std::string("\n  ") : std::string(1, *c);
    file_.Write(text + "\n");
  }

  void OnTestEnd(const testing::TestInfo& info) override {
    const testing::TestResult& result = *info.result();
    // Passed() is false for a skipped test too, so without the Skipped() test it would be reported
    // as FAILED.
    const char* outcome = result.Skipped() ? "SKIPPED" : result.Passed() ? "PASSED" : "FAILED";
    file_.Write("@@ END " + FullName(info) + " " + outcome + " " + std::to_string(result.elapsed_time()) + "\n");
  }

 private:
  ResultsFile file_;
};

}  // namespace

void StreamResultsIfAsked(testing::UnitTest& unitTest) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"QS_GTEST_RESULTS", path, MAX_PATH);
  // 0 means unset or empty; MAX_PATH or more means that the value did not fit and path holds no
  // usable text.
  if (length == 0 || length >= MAX_PATH) return;
  auto* listener = new StreamedResults(path);
  if (!listener->IsOpen()) {
    delete listener;
    return;
  }
  unitTest.listeners().Append(listener);  // the listener list owns it from here
}

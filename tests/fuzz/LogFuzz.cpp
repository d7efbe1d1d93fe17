// The uninstall log: its record line (log-line, in memory), and whole logs of both formats through the setup's
// reader, the conversion an added record makes, and the uninstaller's reader with its refusals (uninstall-log).
#include <cwchar>

#include "FuzzTargets.h"
#include "log/records/LogRecords.h"
#include "log/InstallationMarks.h"
#include "app/SetupApp.h"
#include "log/LogRecordLine.h"
#include "log/UIFileV2.h"
#include "foundation/StringBuffer.h"

namespace {

// Fragments for Mutate, chosen around the limit of eight hexadecimal digits: "100000000" has nine
// significant digits, while "000000001" is just as long but has only one.
const std::vector<std::string> kLogTokens = {
    "0x", "0X", " ", "   ", "\t", "FFFFFFFF", "100000000", "000000001", "123456789", "-1", "G", "\r\n", "\r", "\n",
    "80000005", "C:\\Program Files\\Tarvel\\", "..\\..\\", "Quellsafe 5.2", "InstallationComplete", "ZeroSuccess"};

const DWORD kKinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 18, 20, 21, 22, 23, 24, 25};
// Blanks separate the fields of a record line, so a text with runs of blanks, blanks at its end,
// quotes or nothing at all must still come back character for character.
const wchar_t* const kTexts[] = {
    L"C:\\Program Files\\Tarvel\\Quellsafe\\",
    L"C:\\Program Files\\Tarvel\\Quellsafe\\qsmain.exe",
    L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvel\\Quellsafe",
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run",
    L"qsbus",
    L"InstallationComplete",
    L"ZeroSuccess",
    L"Quellsafe",
    L"",
    L"a  b   c  ",
    L"\"C:\\WINDOWS\\QSUnInstall.exe\" -x"};

// Two values in three are 0 to 3. The others are a product of which the low 32 bits are kept, so
// the value field is also tried with up to eight digits.
LogRecord RandomRecord(Random& random) {
  LogRecord record;
  record.kind = kKinds[random.Below(sizeof kKinds / sizeof kKinds[0])];
  if (random.OneIn(5)) record.kind |= kLogKind64BitSide;
  record.value = random.OneIn(3) ? random.Next() * 2654435761u : random.Below(4);
  std::wstring text = kTexts[random.Below(sizeof kTexts / sizeof kTexts[0])];
  if (random.OneIn(4)) text += std::to_wstring(random.Next());
  // For example, "ZeroSuccess" (11 characters) with 250 more makes 261, of which CopyLogRecordText
  // keeps 259.
  if (random.OneIn(20)) text.append(200 + random.Below(100), L'x');  // cut at 259 characters
  CopyLogRecordText(record.text, text.c_str());
  return record;
}

// Compares the texts only up to their zero. What lies behind it in the arrays may differ between
// equal records, so comparing the whole structures would not do.
bool SameRecord(const LogRecord& a, const LogRecord& b) {
  return a.kind == b.kind && a.value == b.value && wcscmp(a.text, b.text) == 0;
}

// A record line as the reader hands it over (without its end) for the record.
std::wstring RecordLine(const LogRecord& record) {
  wchar_t line[kLogLineChars];
  const int length = FormatLogRecordLine(record.kind, record.value, record.text, line);
  // The formatted line ends with its two line end characters, which are dropped here. A length
  // below 2 gives an empty line instead of a huge unsigned count.
  return std::wstring(line, length >= 2 ? length - 2 : 0);
}

// An accepted record, written as the log writes it and read as the log reads it, comes back the same.
void CheckRoundTrip(const LogRecord& record, const Bytes& input) {
  // Comes first because the formatting and wcscmp below both need the zero. Without one in the
  // first kLogTextChars + 1 characters, wcsnlen returns kLogTextChars + 1 and the check fails.
  FUZZ_CHECK(wcsnlen(record.text, kLogTextChars + 1) <= static_cast<size_t>(kLogTextChars), &input,
             "record text without its terminator");
  wchar_t line[kLogLineChars];
  const int length = FormatLogRecordLine(record.kind, record.value, record.text, line);
  FUZZ_CHECK(length > 0 && length < kLogLineChars, &input, "record line of %d characters", length);
  // The byte order mark of UTF-16 little endian, so that the reader takes the bytes as a text log.
  Bytes text = {0xFF, 0xFE};
  const Bytes body = WideBytes(std::wstring(line, length));
  text.insert(text.end(), body.begin(), body.end());
  cStringBuffer reader;
  reader.SetText(text.data(), text.size());
  wchar_t read[kLogLineChars];
  int readLength = 0;
  LogRecord again;
  FUZZ_CHECK(reader.ReadLine(read, kLogLineChars, &readLength) && ParseLogRecordLine(read, readLength, &again), &input,
             "the line written for record %lX %lX \"%ls\" does not read as a record", record.kind, record.value,
             record.text);
  FUZZ_CHECK(SameRecord(record, again), &input, "record %lX %lX \"%ls\" reads back as %lX %lX \"%ls\"", record.kind,
             record.value, record.text, again.kind, again.value, again.text);
  // A second line would mean that the record's text carried a line end into the log, where its
  // rest would be read as a record of its own.
  FUZZ_CHECK(!reader.ReadLine(read, kLogLineChars, &readLength), &input,
             "the line written for record %lX %lX \"%ls\" reads as more than one line", record.kind, record.value,
             record.text);
}

// Significant hexadecimal digits of the field that begins at `field` (after an optional 0x), as "%x" reads it.
int SignificantDigits(const std::wstring& field) {
  // The 0x is skipped only when a hexadecimal digit follows. "0x00FF" counts 2 digits; for "0xG"
  // the count starts at the 0, stops at the x and gives 0.
  size_t i = field.size() >= 3 && field[0] == L'0' && (field[1] == L'x' || field[1] == L'X') && iswxdigit(field[2]) ? 2 : 0;
  int significant = 0;
  for (; i < field.size() && iswxdigit(field[i]); ++i)
    if (significant || field[i] != L'0') ++significant;
  return significant;
}

// Each run uses one mutated record line twice: without its line ends as input for
// ParseLogRecordLine, and with all its bytes as a whole log for cStringBuffer. A line that parses
// must also pass CheckRoundTrip, so whatever the parser takes must be something the log can write.
class LogLineTarget : public FuzzTargetBase {
 public:
  void Run(Random& random) override {
    Bytes input = WideBytes(RecordLine(RandomRecord(random)));
    Mutate(input, random, kLogTokens, 2);
    std::wstring line = BytesAsWide(input);
    // The reader never hands over a line end.
    std::erase(line, L'\r');
    std::erase(line, L'\n');
    // Placed without a terminating zero, right before the guard page: the parser has only the
    // length to go by, and a read past the line faults.
    const wchar_t* placed =
        reinterpret_cast<const wchar_t*>(lineBuffer_.Place(line.data(), line.size() * sizeof(wchar_t)));
    // The copy of blank_ gives every run a fresh record, so nothing from an earlier parse can pass
    // for a result. A write past the record's end faults.
    LogRecord* record = reinterpret_cast<LogRecord*>(recordBuffer_.Place(&blank_, sizeof blank_));
    const bool accepted = ParseLogRecordLine(placed, static_cast<int>(line.size()), record);
    // Without a blank this is npos, and substr below then takes the whole line as the kind field.
    // With a leading blank the field is empty and counts 0 digits.
    const size_t blank = line.find(L' ');
    if (accepted) {
      ++accepted_;
      // Eight hexadecimal digits fill the 32 bits of a kind. A ninth significant one could only be
      // taken by losing part of the number.
      FUZZ_CHECK(SignificantDigits(line.substr(0, blank)) <= 8, &input, "a kind of more than 8 digits was taken");
      CheckRoundTrip(*record, input);
    }
    if (blank == std::wstring::npos) FUZZ_CHECK(!accepted, &input, "a line without blank was taken");

    // The same bytes as a whole log, read line by line in every encoding, with small line buffers too.
    const BYTE* text = textBuffer_.Place(input.data(), input.size());
    cStringBuffer reader;
    reader.SetText(text, input.size());
    // Half of the runs use a buffer of 1 to 8 characters. With a capacity of 1 there is room for
    // the terminator alone, so the length must be 0.
    const int capacity = random.OneIn(2) ? kLogLineChars : 1 + static_cast<int>(random.Below(8));
    wchar_t read[kLogLineChars];
    int length = 0;
    size_t lines = 0;
    // About one call in fifty passes no buffer. The checks on the length hold for these calls too.
    while (reader.ReadLine(random.OneIn(50) ? nullptr : read, capacity, &length)) {
      FUZZ_CHECK(length >= 0 && length < capacity, &input, "a line of %d characters in a buffer of %d", length, capacity);
      // A line uses up at least one byte, except perhaps the last. Two bytes can thus give at most
      // three lines, and a reader that stops moving forward fails here instead of looping for
      // ever.
      FUZZ_CHECK(++lines <= input.size() + 1, &input, "more lines than bytes");
    }
  }
  std::string Summary() const override { return ", " + std::to_string(accepted_) + " taken as records"; }

 private:
  GuardedBuffer lineBuffer_{64 * 1024};
  GuardedBuffer textBuffer_{64 * 1024};
  GuardedBuffer recordBuffer_{4096};
  LogRecord blank_;
  unsigned long long accepted_ = 0;
};

// ---- Whole logs ----

enum class Damage { None, Known, Random };

// A log together with what is known about it. `records`, `installation` and `tooMany` describe it
// before any damage, so Run compares them exactly only for Damage::None. Damage::Known demands the
// reading Damaged, and Damage::Random leaves just the rules that hold for any input.
struct GeneratedLog {
  Bytes bytes;
  std::vector<LogRecord> records;
  bool installation = false;
  Damage damage = Damage::None;
  bool tooMany = false;
};

void AppendText(Bytes& bytes, const std::wstring& text) {
  const Bytes body = WideBytes(text);
  bytes.insert(bytes.end(), body.begin(), body.end());
}

// A version 0 record is a head of three DWORDs (kind, value, text length in bytes) followed by the
// text. The length counts the zero only if it is written: "qsbus" gives 6 with it and 5 without.
// If the conversion fails, the length is 0 and no text follows.
void AppendBinary(Bytes& bytes, const LogRecord& record, bool withZero) {
  char text[kLogTextChars + 1] = {};
  const int length = WideCharToMultiByte(CP_ACP, 0, record.text, -1, text, sizeof text, nullptr, nullptr);
  DWORD header[3] = {record.kind, record.value, static_cast<DWORD>(length > 0 ? length - (withZero ? 0 : 1) : 0)};
  bytes.insert(bytes.end(), reinterpret_cast<BYTE*>(header), reinterpret_cast<BYTE*>(header) + sizeof header);
  bytes.insert(bytes.end(), text, text + header[2]);
}

// GenerateLog puts this record first and later compares against a new one to set `installation`.
// Its text begins with the product name that Run passes to ReadLogContents.
LogRecord InstallationRecord() {
  LogRecord record;
  record.kind = kLogKindPreviousVersion;
  CopyLogRecordText(record.text, L"Quellsafe 5.2.1");
  return record;
}

GeneratedLog GenerateLog(Random& random, unsigned long long input) {
  GeneratedLog log;
  const bool binary = random.OneIn(3);
  // Now and then a log at the uninstaller's record limit, or just past it.
  const unsigned special = static_cast<unsigned>(input % 10000);
  size_t count = random.Below(random.OneIn(10) ? 400 : 30);
  if (special == 1 || special == 2) count = special == 1 ? kMaxLogRecords : kMaxLogRecords + 1;
  if (!binary) log.bytes = {0xFF, 0xFE};
  for (size_t i = 0; i < count; ++i) {
    // Logs at or past the limit always begin with the installation record, so the record limit
    // alone decides their reading. Of the other logs that have records, about two in three begin
    // with it.
    LogRecord record = i == 0 && (count >= kMaxLogRecords || random.Below(3)) ? InstallationRecord() : RandomRecord(random);
    if (binary) {
      // Version 0 keeps texts of fewer than 260 bytes, mostly with their zero.
      record.text[200] = L'\0';
      AppendBinary(log.bytes, record, !random.OneIn(10));
    } else {
      AppendText(log.bytes, RecordLine(record) + L"\r\n");
    }
    // Stored after the cut for version 0, so the expected record is the one that the bytes hold.
    log.records.push_back(record);
  }
  log.installation = count > 0 && SameRecord(log.records[0], InstallationRecord());
  log.tooMany = count > kMaxLogRecords;
  // Left undamaged so that the limit is tested exactly: kMaxLogRecords records must read as Read,
  // one more as Damaged.
  if (special == 1 || special == 2) return log;

  // A quarter of the logs stay sound, a quarter get a fault that must be refused, and half are
  // mutated freely.
  switch (random.Below(4)) {
    case 0:
      return log;
    case 1: {
      // A fault of a kind the uninstaller must refuse, put anywhere.
      Bytes fault;
      if (binary) {
        const DWORD header[3] = {5, 0, kLogTextChars + 1 + random.Below(1000)};  // a text too long for version 0
        fault.assign(reinterpret_cast<const BYTE*>(header), reinterpret_cast<const BYTE*>(header) + 12);
        // Leaves 1 to 11 bytes of the 12-byte head.
        if (random.OneIn(2)) fault.resize(1 + random.Below(11));  // a record cut in its head
      } else {
        // Each of the first six breaks one rule: no blank after the value, no value, a kind or a
        // value of nine digits, fields that are not hexadecimal, a leading blank. "5 0 " differs
        // from "5 0" only by the blank, which makes it a record with an empty text.
        static const wchar_t* const kFaults[] = {L"5 0", L"5", L"123456789 0 x", L"5 0x100000000 x", L"x y z",
                                                 L" 5 0 text", L"5 0 "};
        std::wstring line = kFaults[random.Below(6)];  // the last, a valid record, is kept for the long line
        // At least four characters longer than kLogLineChars, so the line cannot fit a line buffer
        // of that size.
        if (random.OneIn(3)) line = std::wstring(L"5 0 ") + std::wstring(kLogLineChars + random.Below(3000), L'y');
        fault = WideBytes(line + L"\r\n");
      }
      // In a version 0 log the fault goes to the end. Further forward, the bytes of the next
      // record would fill up a head that was cut short. In a text log the earliest place is behind
      // the byte order mark.
      size_t at = binary ? log.bytes.size() : 2;
      if (!binary && !log.records.empty()) {
        // Between two lines of the text.
        size_t line = random.Below(static_cast<unsigned>(log.records.size() + 1)), seen = 0;
        // Steps by whole UTF-16 characters and leaves `at` behind the chosen line end. With `line`
        // 0 the loop does not run and the fault precedes the first record; with `line` equal to
        // the number of records it follows the last. The high byte is tested too, because a
        // character such as U+010A has the same low byte as a line feed.
        for (size_t i = 2; i + 1 < log.bytes.size() && seen < line; i += 2) {
          if (log.bytes[i] == '\n' && log.bytes[i + 1] == 0) {
            ++seen;
            at = i + 2;
          }
        }
      }
      log.bytes.insert(log.bytes.begin() + static_cast<std::ptrdiff_t>(at), fault.begin(), fault.end());
      log.damage = Damage::Known;
      return log;
    }
    default:
      Mutate(log.bytes, random, kLogTokens, binary ? 1 : 2);
      log.damage = Damage::Random;
      return log;
  }
}

// The callback for ForEachRecord. `context` is the caller's vector, which receives copies, so the
// records remain usable after the file object is gone.
bool CollectRecord(const LogRecord& record, void* context) {
  static_cast<std::vector<LogRecord>*>(context)->push_back(record);
  return true;
}

// A constant time keeps what the log code does with the clock the same whenever an input is run.
FILETIME g_fixedTime{0x12345678, 0x01D00000};
void FixedClock(FILETIME* utc) { *utc = g_fixedTime; }

// None of the generated texts equals this one, so Run can tell the added record from those that
// were there before.
const wchar_t kMarkerText[] = L"qs-fuzz added record";
constexpr DWORD kMarkerValue = 0x5A5A;

// Each run writes one generated log to the same path and reads it with ReadLogContents, checking
// the result against what GenerateLog knows. For some inputs it then adds a record through
// UIFile_V2 and compares the records before and after the rewrite. Prepare must have run first,
// since it sets up the global application object and the fixed clock.
class UninstallLogTarget : public FuzzTargetBase {
 public:
  bool Prepare() override {
    app_ = std::make_unique<CSetupApp>((folder_.Path() + L"setup.exe").c_str());
    app_->silent = true;  // the log shows no message box
    // g_setup.app only borrows the object; app_ owns it and must keep it alive while the log code
    // runs.
    g_setup.app = app_.get();
    ActiveUninstallLogSeams().currentTime = FixedClock;
    return true;
  }
  void Run(Random& random) override {
    const GeneratedLog log = GenerateLog(random, CurrentRun().input);
    const Bytes& input = log.bytes;
    const std::wstring path = folder_.Path() + L"UnInstall.log";
    FUZZ_CHECK(WriteWholeFile(path, input.data(), input.size()), nullptr, "cannot write the log");

    // The uninstaller's reader.
    LogContents contents;
    const LogReading reading = ReadLogContents(path.c_str(), false, L"Quellsafe", &contents);
    ++readings_[static_cast<int>(reading)];
    FUZZ_CHECK(reading != LogReading::CannotOpen, &input, "the log could not be read");
    FUZZ_CHECK(contents.records.size() <= kMaxLogRecords, &input, "%u records kept",
               static_cast<unsigned>(contents.records.size()));
    const bool damaged = contents.problems.Any() || contents.tooManyRecords;
    // Checked in both directions: problems must lead to Damaged, and Damaged must have a problem
    // or too many records behind it.
    FUZZ_CHECK((reading == LogReading::Damaged) == damaged, &input, "reading %d with%s problems",
               static_cast<int>(reading), damaged ? "" : "out");
    if (reading == LogReading::Read)
      FUZZ_CHECK(contents.installationRecord && !contents.records.empty(), &input, "read without installation record");
    if (log.damage == Damage::None) {
      // Too many records outweighs the installation record. A log without records, even an empty
      // file, is expected to be NotInstallation.
      const LogReading expected = log.tooMany ? LogReading::Damaged
                                  : log.installation ? LogReading::Read
                                                     : LogReading::NotInstallation;
      FUZZ_CHECK(reading == expected, &input, "a sound log of %u records reads as %d, not %d",
                 static_cast<unsigned>(log.records.size()), static_cast<int>(reading), static_cast<int>(expected));
      FUZZ_CHECK(contents.tooManyRecords == log.tooMany, &input, "record limit misjudged");
      // Applies to NotInstallation as well: a sound log within the limit hands over all its
      // records in order, whatever the verdict.
      if (!log.tooMany) {
        FUZZ_CHECK(contents.records.size() == log.records.size(), &input, "%u of %u records read",
                   static_cast<unsigned>(contents.records.size()), static_cast<unsigned>(log.records.size()));
        for (size_t i = 0; i < log.records.size(); ++i)
          FUZZ_CHECK(SameRecord(contents.records[i], log.records[i]), &input, "record %u differs",
                     static_cast<unsigned>(i));
      }
    }
    if (log.damage == Damage::Known)
      FUZZ_CHECK(reading == LogReading::Damaged, &input, "a damaged log reads as %d", static_cast<int>(reading));
    if (contents.records.size() < 1000)
      for (const LogRecord& record : contents.records) CheckRoundTrip(record, input);
    if (log.tooMany || contents.records.size() >= 1000) return;  // the rewrite of big logs is not the point

    // A record added by the setup: the log is rewritten whole, as text, converted from version 0 when it was so.
    // Each rewrite waits for the disk (the log is flushed before it takes the old one's place), so only some
    // inputs go through it, version-0 logs more often.
    const bool wasText = input.empty() || (input.size() >= 2 && input[0] == 0xFF && input[1] == 0xFE);
    if (!random.OneIn(wasText ? 32 : 8)) return;
    // `before` is filled ahead of AddRecord and so lacks the marker record. The inner block
    // destroys the first file object before the log is opened again.
    std::vector<LogRecord> before, after;
    {
      UIFile_V2 file(path.c_str(), false, false);
      file.CollectReadProblems();
      FUZZ_CHECK(file.ForEachRecord(CollectRecord, &before), &input, "the log did not open for writing");
      FUZZ_CHECK(file.AddRecord(kLogKindText, kMarkerText, kMarkerValue, false), &input, "no record could be added");
    }
    // Declared outside the block because the problems are checked after the file object is gone.
    LogReadProblems problems;
    {
      UIFile_V2 file(path.c_str(), false, true);
      file.CollectReadProblems();
      FUZZ_CHECK(file.ForEachRecord(CollectRecord, &after), &input, "the rewritten log did not open");
      problems = file.ReadProblems();
    }
    const Bytes rewritten = ReadBytesFromFile(path);
    FUZZ_CHECK(rewritten.size() >= 2 && rewritten[0] == 0xFF && rewritten[1] == 0xFE, &input,
               "the rewritten log is no text");
    FUZZ_CHECK(!after.empty() && wcscmp(after.back().text, kMarkerText) == 0 && after.back().value == kMarkerValue,
               &input, "the added record is not the last");
    // A text log must keep its old records at the same positions, with the new one behind them.
    // The size check comes first because the loop indexes `after` by the positions of `before`.
    if (wasText) {
      FUZZ_CHECK(after.size() >= before.size(), &input, "records lost in the rewrite");
      for (size_t i = 0; i < before.size(); ++i)
        FUZZ_CHECK(SameRecord(before[i], after[i]), &input, "record %u changed in the rewrite", static_cast<unsigned>(i));
    } else {
      ++converted_;
      FUZZ_CHECK(!problems.Any(), &input, "a converted log reads with problems (%d malformed, %d overlong lines)",
                 problems.malformedLines, problems.overlongLines);
      // After a conversion each old record is looked for anywhere in the new log, not at its old
      // position. Equal records may match the same entry, so this proves presence and not number.
      for (const LogRecord& record : before) {
        bool kept = false;
        for (const LogRecord& now : after) kept = kept || SameRecord(record, now);
        FUZZ_CHECK(kept, &input, "record %lX %lX \"%ls\" lost in the conversion", record.kind, record.value, record.text);
      }
    }
  }
  std::string Summary() const override {
    return ", read " + std::to_string(readings_[0]) + ", damaged " + std::to_string(readings_[2]) +
           ", no installation " + std::to_string(readings_[3]) + ", version 0 converted " + std::to_string(converted_);
  }

 private:
  FuzzFolder folder_;
  std::unique_ptr<CSetupApp> app_;
  // Indexed by the numeric value of LogReading. A change to that enumeration must be followed here
  // and in the slots that Summary names.
  unsigned long long readings_[4] = {};
  unsigned long long converted_ = 0;
};

}  // namespace

// The classes are local to this file, so callers get them only through these two functions, which
// hand over ownership.
std::unique_ptr<FuzzTargetBase> MakeLogLineTarget() { return std::make_unique<LogLineTarget>(); }
std::unique_ptr<FuzzTargetBase> MakeUninstallLogTarget() { return std::make_unique<UninstallLogTarget>(); }

// The text-file classes: encodings, line ends, bounded lines, sliding windows over large files.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "foundation/TextFile.h"

namespace {

using Bytes = std::vector<BYTE>;

// Writes each 16-bit unit low byte first: the euro sign, 20AC, becomes AC 20. A surrogate pair
// passes through as two units. The mark is optional because the reader must also recognise this
// encoding without one.
Bytes Utf16Le(const std::wstring& text, bool mark) {
  Bytes bytes;
  if (mark) bytes = {0xFF, 0xFE};
  for (wchar_t c : text) {
    bytes.push_back(static_cast<BYTE>(c & 0xFF));
    bytes.push_back(static_cast<BYTE>(c >> 8));
  }
  return bytes;
}

Bytes Utf16Be(const std::wstring& text) {
  Bytes bytes = {0xFE, 0xFF};
  for (wchar_t c : text) {
    bytes.push_back(static_cast<BYTE>(c >> 8));
    bytes.push_back(static_cast<BYTE>(c & 0xFF));
  }
  return bytes;
}

// Copies the bytes unchanged, so the mark alone decides whether a case is meant as UTF-8 or ANSI.
Bytes Narrow(const std::string& text, const Bytes& mark = {}) {
  Bytes bytes = mark;
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

const Bytes kUtf8Mark = {0xEF, 0xBB, 0xBF};

// A failed ASSERT leaves only this helper; the calling test carries on.
void WriteBytes(const std::wstring& path, const Bytes& bytes) {
  ASSERT_TRUE(WriteWholeFile(path, bytes.data(), bytes.size()));
}

// The capacity includes the terminating zero. Comparing the length with wcslen means that a zero
// character inside a line would fail here, so this helper suits only content without one.
std::vector<std::wstring> AllLines(cStringBuffer& reader, int capacity = 600) {
  std::vector<std::wstring> lines;
  std::vector<wchar_t> line(capacity);
  int length = 0;
  while (reader.ReadLine(line.data(), capacity, &length)) {
    EXPECT_EQ(length, static_cast<int>(wcslen(line.data())));
    lines.emplace_back(line.data(), length);
  }
  return lines;
}

struct EncodingCase {
  const char* name;
  Bytes bytes;
  // The lines expected back, without their line ends.
  std::vector<std::wstring> lines;
  cStringBuffer::TextEncoding encoding;
};

using Enc = cStringBuffer::TextEncoding;

const std::vector<EncodingCase>& EncodingCases() {
  // A line end closes a line and does not open another: "x\r\n\r\ny\r\n" gives three lines, not
  // four. In "a\r\r\nb" the first CR ends "a" and the CR LF pair ends an empty line. Malformed
  // UTF-8 gives one U+FFFD for each bad byte, so the cut-off E2 82 yields two. Empty input is
  // reported as UTF-16LE.
  static const std::vector<EncodingCase> cases = {
      {"utf16le_mark_all_line_ends", Utf16Le(L"a\r\nb\rc\nd", true), {L"a", L"b", L"c", L"d"}, Enc::Utf16LE},
      {"utf16be_mark_empty_line", Utf16Be(L"x\r\n\r\ny\r\n"), {L"x", L"", L"y"}, Enc::Utf16BE},
      {"utf8_mark_multibyte", Narrow("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\n2", kUtf8Mark),
       {L"\u00E9\u20AC\U0001F600", L"2"}, Enc::Utf8},
      {"utf8_malformed_bytes", Narrow("a\xC0\xAF" "b\xE2\x82\n\xF0", kUtf8Mark), {L"a\uFFFD\uFFFDb\uFFFD\uFFFD", L"\uFFFD"},
       Enc::Utf8},
      {"ansi_without_mark", Narrow("ab\r\ncd"), {L"ab", L"cd"}, Enc::Ansi},
      {"ansi_cr_cr_lf", Narrow("a\r\r\nb"), {L"a", L"", L"b"}, Enc::Ansi},
      {"ansi_single_byte", Narrow("x"), {L"x"}, Enc::Ansi},
      {"utf16le_without_mark", Utf16Le(L"a\nb", false), {L"a", L"b"}, Enc::Utf16LE},
      {"utf16le_odd_last_byte", [] { Bytes b = Utf16Le(L"ok\n", true); b.push_back('z'); return b; }(), {L"ok"},
       Enc::Utf16LE},
      {"cr_at_very_end", Narrow("a\r"), {L"a"}, Enc::Ansi},
      {"only_mark", Utf16Le(L"", true), {}, Enc::Utf16LE},
      {"empty", Bytes{}, {}, Enc::Utf16LE},
  };
  return cases;
}

TEST(StringBuffer, EncodingsAndLineEnds) {
  for (const EncodingCase& c : EncodingCases()) {
    SCOPED_TRACE(c.name);
    cStringBuffer reader;
    // For the empty case data() may be null, so a null pointer with size zero has to be accepted.
    reader.SetText(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(reader.Encoding(), c.encoding);
    EXPECT_EQ(AllLines(reader), c.lines);
    // Rewinding reads the same lines again.
    reader.Rewind();
    // The mark must be skipped again too, or it would show up as an extra character in the first
    // line.
    EXPECT_EQ(AllLines(reader), c.lines);
  }
}

TEST(StringFile, SameLinesFromAFileAsFromMemory) {
  ScratchFolder folder;
  for (const EncodingCase& c : EncodingCases()) {
    SCOPED_TRACE(c.name);
    const std::wstring path = folder.Path() + L"t.txt";
    WriteBytes(path, c.bytes);
    // The reader is destroyed at the end of each round, which releases t.txt before the next case
    // overwrites it.
    cStringFile file;
    ASSERT_TRUE(file.Open(path.c_str(), false));
    EXPECT_EQ(AllLines(file), c.lines);
  }
}

TEST(StringBuffer, LongLinesAreCutAndTheirRestSkipped) {
  const Bytes bytes = Narrow("abcdefgh\nxy\n\xF0\x9F\x98\x80z\n", kUtf8Mark);
  cStringBuffer reader;
  reader.SetText(bytes.data(), bytes.size());
  // Five places hold four characters and the zero. "abcdefgh" therefore reads as "abcd", and
  // "efgh" is dropped instead of coming back as the next line.
  wchar_t line[5];
  int length = 0;
  ASSERT_TRUE(reader.ReadLine(line, 5, &length));
  EXPECT_STREQ(line, L"abcd");
  ASSERT_TRUE(reader.ReadLine(line, 5, &length));
  EXPECT_STREQ(line, L"xy");
  // A surrogate pair that does not fit is dropped whole, and nothing after it is taken.
  ASSERT_TRUE(reader.ReadLine(line, 2, &length));
  // Capacity 2 leaves room for one unit while the emoji needs two. The "z" behind it would fit,
  // but taking it would leave a gap in the text.
  EXPECT_STREQ(line, L"");
  EXPECT_FALSE(reader.ReadLine(line, 5, &length));
  // A line can be skipped without a buffer.
  reader.Rewind();
  // The call still returns true and moves past "abcdefgh", so the next read gives "xy".
  EXPECT_TRUE(reader.ReadLine(nullptr, 0));
  ASSERT_TRUE(reader.ReadLine(line, 5, &length));
  EXPECT_STREQ(line, L"xy");
}

TEST(StringBuffer, FindLineReturnsTheRestOfTheFirstMatch) {
  const Bytes bytes = Utf16Le(L"// NativeName = Deutsch\r\n\"KEY\" = \"1\"\r\n\"KEY\" = \"2\"\r\n", true);
  cStringBuffer reader;
  reader.SetText(bytes.data(), bytes.size());
  wchar_t rest[64];
  ASSERT_TRUE(reader.FindLine(L"\"KEY\" = ", rest, 64));
  EXPECT_STREQ(rest, L"\"1\"");
  // This line stands above the one just found, so it is reached only because each search starts
  // again at the beginning.
  ASSERT_TRUE(reader.FindLine(L"// NativeName = ", rest, 4));
  EXPECT_STREQ(rest, L"Deu");  // cut to the capacity
  EXPECT_FALSE(reader.FindLine(L"\"key\"", rest, 64));  // case matters
  // The prefix is longer than the line it almost matches; the comparison must stop at the line
  // end.
  EXPECT_FALSE(reader.FindLine(L"\"KEY\" = \"1\"x", rest, 64));
}

TEST(FileView, OpeningModes) {
  ScratchFolder folder;
  const std::wstring path = folder.Path() + L"missing.txt";
  cFileView view;
  EXPECT_FALSE(view.Open(path.c_str(), false));
  EXPECT_EQ(view.LastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(FileExists(path));
  // Reading and writing creates the missing file, which is then empty and has no bytes to map.
  ASSERT_TRUE(view.Open(path.c_str(), true));
  EXPECT_TRUE(FileExists(path));
  // Windows cannot map an empty file, so a view can be open and still have null data. A caller has
  // to go by the size, not by the success of Open.
  EXPECT_EQ(view.FileSize(), 0u);
  EXPECT_EQ(view.Data(), nullptr);
  EXPECT_EQ(view.DataSize(), 0u);
  view.Close();
  EXPECT_FALSE(view.Open(nullptr, false));
}

// Text whose pattern length does not divide 64 KB, so that the ends of windows fall inside characters
// and between CR and LF somewhere in the file.
struct WindowCase {
  const char* name;
  Bytes mark;
  std::wstring pattern;  // one line with its end
  // Selects the branch in Encode and has to agree with the mark, because nothing checks one
  // against the other.
  bool utf16;
};

// Adds no mark: the caller puts it once before the repeated pattern.
Bytes Encode(const WindowCase& c, const std::wstring& text) {
  if (c.utf16) return Utf16Le(text, false);
  // UTF-8 by hand for the characters used here.
  Bytes out;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size()) {
      // Takes the low half along by advancing i. For D83D DE00 this is 10000 + F400 + 200 = 1F600
      // in hexadecimal, written below as F0 9F 98 80.
      const unsigned cp = 0x10000 + ((u - 0xD800) << 10) + (text[++i] - 0xDC00);
      out.insert(out.end(), {static_cast<BYTE>(0xF0 | (cp >> 18)), static_cast<BYTE>(0x80 | ((cp >> 12) & 0x3F)),
                             static_cast<BYTE>(0x80 | ((cp >> 6) & 0x3F)), static_cast<BYTE>(0x80 | (cp & 0x3F))});
    } else if (u >= 0x800) {
      // The euro sign 20AC comes out as E2 82 AC.
      out.insert(out.end(), {static_cast<BYTE>(0xE0 | (u >> 12)), static_cast<BYTE>(0x80 | ((u >> 6) & 0x3F)),
                             static_cast<BYTE>(0x80 | (u & 0x3F))});
    } else if (u >= 0x80) {
      out.insert(out.end(), {static_cast<BYTE>(0xC0 | (u >> 6)), static_cast<BYTE>(0x80 | (u & 0x3F))});
    } else {
      out.push_back(static_cast<BYTE>(u));
    }
  }
  return out;
}

TEST(StringFile, WindowsSlideAcrossCharactersAndLineEnds) {
  const WindowCase cases[] = {
      {"utf8_emoji_and_crlf", kUtf8Mark, L"\U0001F600abc\r\n", false},
      {"utf8_euro_cr_only", kUtf8Mark, L"\u20ACq\r", false},
      {"utf16_crlf", {0xFF, 0xFE}, L"abc\r\n", true},
      {"utf16_surrogates", {0xFF, 0xFE}, L"\U0001F600x\r\n", true},
  };
  ScratchFolder folder;
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    // More than three windows of 128 KB, so the reader has to move its window several times.
    const size_t targetBytes = 420 * 1024;
    const Bytes one = Encode(c, c.pattern);
    // Only whole lines are written. The emoji pattern takes 9 bytes, so (430080 - 3) / 9 gives
    // 47786 lines, and byte offset 131072 falls two bytes into an emoji.
    const size_t count = (targetBytes - c.mark.size()) / one.size();
    Bytes bytes = c.mark;
    for (size_t i = 0; i < count; ++i) bytes.insert(bytes.end(), one.begin(), one.end());
    const std::wstring path = folder.Path() + L"big.txt";
    WriteBytes(path, bytes);

    std::wstring expected = c.pattern;
    while (!expected.empty() && (expected.back() == L'\r' || expected.back() == L'\n')) expected.pop_back();
    cStringFile file(128 * 1024);
    ASSERT_TRUE(file.Open(path.c_str(), false));
    EXPECT_LT(file.DataSize(), file.FileSize());  // really windowed
    wchar_t line[64];
    int length = 0;
    // Mismatches are counted and checked once after the loop, since a single slip could otherwise
    // report tens of thousands of lines.
    size_t read = 0, wrong = 0;
    while (file.ReadLine(line, 64, &length)) {
      if (expected != line) ++wrong;
      ++read;
    }
    // A CR LF pair split between two windows and taken for two line ends would add an empty line
    // and raise this count.
    EXPECT_EQ(read, count);
    EXPECT_EQ(wrong, 0u);
    EXPECT_TRUE(file.WindowReachesEnd());
  }
}

TEST(StringFile, FindLineSearchesFromTheFirstWindow) {
  ScratchFolder folder;
  std::string text = "first = 1\n";
  // The 307200 characters exceed the 131072-byte window, so the search must cross windows in the
  // middle of a line to reach "last".
  text += std::string(300 * 1024, 'x') + "\n";  // one line longer than the window
  text += "last = 2\n";
  const std::wstring path = folder.Path() + L"keys.txt";
  WriteBytes(path, Narrow(text));
  cStringFile file(128 * 1024);
  ASSERT_TRUE(file.Open(path.c_str(), false));
  wchar_t rest[16];
  ASSERT_TRUE(file.FindLine(L"last = ", rest, 16));
  EXPECT_STREQ(rest, L"2");
  // The reader now stands in the last window; the search still finds the first line.
  ASSERT_TRUE(file.FindLine(L"first = ", rest, 16));
  EXPECT_STREQ(rest, L"1");
  EXPECT_FALSE(file.FindLine(L"none", rest, 16));
}

// Files whose last byte is the last byte of a page or of a window, without a line end: a reader that
// looked one byte further would fault.
TEST(StringFile, LastByteOfTheMappingIsTheLastOneRead) {
  ScratchFolder folder;
  // One page, one 64 KB allocation unit, exactly one window, and a window and a half.
  for (size_t size : {size_t{4096}, size_t{65536}, size_t{131072}, size_t{196608}}) {
    SCOPED_TRACE(size);
    for (bool utf8 : {false, true}) {
      Bytes bytes = utf8 ? kUtf8Mark : Bytes{};
      // The size includes the mark, so the file ends exactly on the boundary in both encodings.
      bytes.resize(size, 'a');
      bytes[size / 2] = '\n';
      const std::wstring path = folder.Path() + L"edge.txt";
      WriteBytes(path, bytes);
      cStringFile file(128 * 1024);
      ASSERT_TRUE(file.Open(path.c_str(), false));
      // The capacity is above the largest file size, so no line is cut and the sum below can
      // account for every byte.
      const std::vector<std::wstring> lines = AllLines(file, 300000);
      ASSERT_EQ(lines.size(), 2u);
      // For 4096 bytes with a mark: 2045 + 2047 characters, 1 for the LF and 3 for the mark.
      EXPECT_EQ(lines[0].size() + lines[1].size() + 1 + (utf8 ? 3 : 0), size);
    }
  }
}

// Random bytes in random encodings, read with random capacities: every read ends, stays within its
// buffer and never produces more characters than there are bytes.
TEST(StringFile, RandomContentIsReadSafely) {
  ScratchFolder folder;
  // The fixed seed gives the same files on every run, so a failing round can be repeated.
  std::mt19937 random(20260312);
  const Bytes marks[] = {{}, {0xFF, 0xFE}, {0xFE, 0xFF}, {0xEF, 0xBB, 0xBF}};
  for (int round = 0; round < 120; ++round) {
    Bytes bytes = marks[random() % 4];
    // Every tenth round exceeds the 131072-byte window and makes it slide. The others stay below
    // 3000 bytes and may be empty.
    const size_t size = round % 10 == 0 ? 140000 + random() % 200000 : random() % 3000;
    const char alphabet[] = {'\r', '\n', 0, 'a', ' ', '\xC3', '\xA9', '\xF0', '\x80', '\xFF'};
    // About two bytes in three come from the alphabet, which is rich in line ends, zeros and
    // broken UTF-8 sequences; the rest can be any value.
    for (size_t i = 0; i < size; ++i)
      bytes.push_back(random() % 3 ? static_cast<BYTE>(alphabet[random() % sizeof alphabet]) : static_cast<BYTE>(random()));
    const std::wstring path = folder.Path() + L"random.bin";
    WriteBytes(path, bytes);
    cStringFile file(128 * 1024);
    ASSERT_TRUE(file.Open(path.c_str(), false));
    // Ranges from 1 to 40. With 1 there is room only for the terminating zero, so lines come back
    // empty and the reader must still advance.
    const int capacity = 1 + static_cast<int>(random() % 40);
    std::vector<wchar_t> line(capacity + 1, L'#');
    size_t chars = 0, lines = 0;
    int length = 0;
    while (file.ReadLine(line.data(), capacity, &length)) {
      ASSERT_LT(length, capacity);
      ASSERT_EQ(line[capacity], L'#');  // the guard after the buffer is untouched
      chars += length;
      // Each line uses up at least one byte, so a reader that stands still fails here instead of
      // looping forever.
      ASSERT_LE(++lines, bytes.size());
    }
    // Even the densest case holds: a four-byte UTF-8 sequence gives two units, and a malformed
    // byte gives one.
    EXPECT_LE(chars, bytes.size());
  }
}

}  // namespace

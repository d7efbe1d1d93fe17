/*
 * Pins down the text formatter and the string class it writes into: conversions, cutting at the
 * buffer limit, and what happens to the target. The tests go through a small variadic wrapper or
 * call the formatting functions directly, then compare whole results, so a change in padding or
 * case shows up too.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/FormatW.h"

namespace {

std::wstring Format(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  WString target;
  const std::wstring result = FormatV(target, format, args);
  va_end(args);
  return result;
}

TEST(FormatW, Conversions) {
  EXPECT_EQ(Format(L"%s|%S", L"wide", "narrow"), L"wide|narrow");
  EXPECT_EQ(Format(L"%hs|%ls", "narrow", L"wide"), L"narrow|wide");
  EXPECT_EQ(Format(L"%c%C", L'\x44F', 'x'), L"\x44Fx");
  EXPECT_EQ(Format(L"%d %i %u", -42, 7, 4294967295u), L"-42 7 4294967295");
  EXPECT_EQ(Format(L"%x %X %o %#x %#o", 255u, 255u, 8u, 255u, 8u), L"ff FF 10 0xff 010");
  EXPECT_EQ(Format(L"%I64X|%I64d|%lld", 0x123456789ABCDEF0ull, -5000000000ll, 9000000000ll),
            L"123456789ABCDEF0|-5000000000|9000000000");
  EXPECT_EQ(Format(L"%04x|%-5d|%5d|%+d|% d|%.3d", 0x1Fu, 12, 12, 3, 3, 7), L"001f|12   |   12|+3| 3|007");
  EXPECT_EQ(Format(L"%*d|%-*d|%.*s", 4, 1, 3, 2, 2, L"abcdef"), L"   1|2  |ab");
  // The h prefix keeps the low 16 bits: 70000 - 65536 = 4464.
  EXPECT_EQ(Format(L"%hd|%hu", 70000, 70000), L"4464|4464");
  EXPECT_EQ(Format(L"%.2f|%e|%G|%g", 3.14159, 12345.678, 0.00001, 100.0), L"3.14|1.234568e+04|1E-05|100");
  EXPECT_EQ(Format(L"%p", reinterpret_cast<void*>(0x1234ABCD)), L"1234ABCD");
  EXPECT_EQ(Format(L"100%% %s", static_cast<const wchar_t*>(nullptr)), L"100% (null)");
  EXPECT_EQ(Format(L"%04X%04X", 0x409u, 0x4B0u), L"040904B0");
}

TEST(FormatW, PercentNStoresNothing) {
  int count = -1;
  // The argument for %n is passed but must stay untouched, hence the start value of -1.
  EXPECT_EQ(Format(L"ab%ncd", &count), L"abcd");
  EXPECT_EQ(count, -1);
}

TEST(FormatW, CutsToTheScratchBuffer) {
  std::wstring longText(5000, L'x');
  // The 5000 characters alone overrun the scratch buffer, so nothing of "-tail" survives, and one
  // place goes to the terminator.
  const std::wstring result = Format(L"%s-tail", longText.c_str());
  EXPECT_EQ(result.size(), static_cast<size_t>(kFormatScratchChars - 1));
  EXPECT_EQ(result, std::wstring(kFormatScratchChars - 1, L'x'));
  // A huge width is bounded too.
  EXPECT_EQ(Format(L"%99999d", 1).size(), 4095u);
}

TEST(FormatW, ReplacesTheTargetAndReturnsItsText) {
  WString target(L"old");
  const wchar_t* text = FormatW(target, L"%d-%s", 5, L"new");
  EXPECT_STREQ(text, L"5-new");
  // The returned pointer is the target's own buffer, so it is good only while the target lives
  // unchanged.
  EXPECT_EQ(text, target.c_str());
}

// A text that fills the buffer to its last character counts as cut: the callers cannot tell it from one that was.
TEST(FormatW, FitsOnlyWithRoomToSpare) {
  struct Case {
    const wchar_t* text;
    bool fits;
  } cases[] = {{L"", true}, {L"abc", true}, {L"abcd", false}, {L"abcdefgh", false}};
  // With six places, "abc!" leaves one free beyond its terminator and fits; "abcd!" takes five
  // plus the terminator, fills the buffer, and is reported as cut.
  for (const Case& c : cases) {
    wchar_t buffer[6];
    EXPECT_EQ(FormatFits(buffer, 6, L"%s!", c.text), c.fits) << c.text;
    EXPECT_LT(lstrlenW(buffer), 6) << c.text;  // always terminated inside the buffer
  }
}

TEST(WString, AppendTruncateAndSelfAppend) {
  WString s(L"abc");
  ASSERT_TRUE(s.Append(L"defgh", 2));
  EXPECT_STREQ(s.c_str(), L"abcde");
  s.Truncate(2);
  EXPECT_STREQ(s.c_str(), L"ab");
  EXPECT_EQ(s.Length(), 2);
  // The source lies inside the buffer being extended, so Append must not lose it if it has to
  // grow.
  ASSERT_TRUE(s.Append(s.c_str()));  // appending its own text
  EXPECT_STREQ(s.c_str(), L"abab");
  WString empty;
  EXPECT_STREQ(empty.c_str(), L"");
  WString copy = s;
  s.Clear();
  EXPECT_STREQ(copy.c_str(), L"abab");
}

}  // namespace

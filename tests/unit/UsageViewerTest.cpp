/*
 * Checks that usage text is written as little-endian UTF-16 with a byte-order mark and CR LF line
 * ends, and that the write reports failure when the folder is missing or the name is taken.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/UsageViewer.h"

namespace {

TEST(UsageFile, Utf16WithByteOrderMarkAndCrLf) {
  wchar_t folder[MAX_PATH], path[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  GetTempFileNameW(folder, L"qsu", 0, path);
  // GetTempFileNameW, given 0, creates the file it names; it must go, since WriteUsageFile refuses
  // an existing one.
  DeleteFileW(path);
  ASSERT_TRUE(WriteUsageFile(path, L"Usage :\n\n  \x44F \"x\"\n"));
  const std::vector<BYTE> bytes = ReadWholeFile(path);
  DeleteFileW(path);
  // U+044F is stored low byte first, as 4F 04, and each \n becomes 0D 00 0A 00.
  const std::vector<BYTE> expected = {0xFF, 0xFE, 'U', 0, 's', 0, 'a', 0, 'g', 0, 'e', 0, ' ', 0, ':', 0, '\r', 0,
                                      '\n', 0,    '\r', 0, '\n', 0, ' ', 0, ' ', 0, 0x4F, 0x04, ' ', 0, '"', 0,
                                      'x', 0,    '"', 0, '\r', 0, '\n', 0};
  EXPECT_EQ(bytes, expected);
}

TEST(UsageFile, FailsWhenTheFileCannotBeCreated) {
  EXPECT_FALSE(WriteUsageFile(L"C:\\no such folder\\x\\usage", L"text\n"));
}

// A file someone put under the name first is not written through.
TEST(UsageFile, AFileThatIsThereAlreadyIsLeftAlone) {
  ScratchFolder folder;
  const std::wstring path = folder.Path() + L"Quellsafe Usage";
  ASSERT_TRUE(WriteWholeFile(path, "planted", 7));
  EXPECT_FALSE(WriteUsageFile(path.c_str(), L"text\n"));
  // "planted" is 7 bytes; the usage text would have taken 14, mark included.
  EXPECT_EQ(ReadWholeFile(path).size(), 7u);
}

}  // namespace

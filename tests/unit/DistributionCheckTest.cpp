// The distribution's manifest: reading it (a damaged one is refused, never read past), and the check of a
// distribution against it.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/DistributionCheck.h"
#include "engine/DistributionManifest.h"

namespace {

const std::string kDigestA = "ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb";  // SHA-256 of "a"

// The size is text and not a number, so that the tests can also write an empty, negative or
// oversized one.
std::string Line(const std::string& digest, const std::string& size, const std::string& path) {
  return digest + " " + size + " " + path + "\n";
}

std::string DigestOf(const std::string& data) {
  Sha256 hash;
  hash.Update(data.data(), data.size());
  BYTE digest[kSha256Bytes];
  hash.Final(digest);
  wchar_t hex[2 * kSha256Bytes + 1];
  Sha256Hex(digest, hex);
  // Hex digits are plain ASCII, so narrowing each wide character loses nothing.
  return std::string(hex, hex + 2 * kSha256Bytes);
}

}  // namespace

TEST(DistributionManifest, ReadsWellFormedLinesAndRefusesTheRest) {
  const struct {
    std::string text;
    // Lines count from 1, which leaves 0 free to mean that the whole text was accepted.
    int badLine;  // 0: accepted
  } cases[] = {
      {"", 0},
      {Line(kDigestA, "1", "Drivers2000\\qsdisk.sys") + Line(kDigestA, "0", "License.txt"), 0},
      {Line(kDigestA, "1", "Translation\\Quellsafe\\Fran\xc3\xa7" "ais\\setup.exe.txt"), 0},  // UTF-8 names
      {kDigestA + " 1 a.txt\r\n", 0},
      {kDigestA + " 1 a.txt", 1},                                   // the last line has no line feed: cut
      {Line(kDigestA, "1", "a.txt") + Line(kDigestA.substr(1), "1", "b.txt"), 2},  // 63 digits
      {Line("zz" + kDigestA.substr(2), "1", "a.txt"), 1},
      {Line(kDigestA, "", "a.txt"), 1},
      {Line(kDigestA, "-1", "a.txt"), 1},
      {Line(kDigestA, "99999999999999999999", "a.txt"), 1},       // beyond 64 bits
      {Line(kDigestA, "1", ""), 1},
      {Line(kDigestA, "1", "\\Windows\\a.dll"), 1},
      {Line(kDigestA, "1", "C:\\a.dll"), 1},
      {Line(kDigestA, "1", "Program Files\\..\\..\\a.dll"), 1},
      {Line(kDigestA, "1", "Program Files\\\\a.dll"), 1},
      {Line(kDigestA, "1", "a.dll:stream"), 1},
      {Line(kDigestA, "1", "a/b.dll"), 1},
      {Line(kDigestA, "1", "bad\xc3"), 1},                           // a cut UTF-8 sequence
      {Line(kDigestA, "1", std::string(300, 'n')), 1},              // does not fit a path
      {Line(kDigestA, "1", "SYSTEM\\zavud.dll") + Line(kDigestA, "2", "system\\ZAVUD.DLL"), 2},  // named twice
  };
  for (const auto& c : cases) {
    std::vector<ManifestEntry> entries;
    // Starts at a value no case expects, so an accepted text passes only if ParseManifest itself
    // writes the 0.
    int badLine = -1;
    EXPECT_EQ(ParseManifest(c.text.data(), c.text.size(), &entries, &badLine), c.badLine == 0) << c.text;
    EXPECT_EQ(badLine, c.badLine) << c.text;
    // A refusal leaves no entries at all, even where the lines before the bad one were well
    // formed.
    if (c.badLine) EXPECT_TRUE(entries.empty()) << c.text;
  }
  std::vector<ManifestEntry> entries;
  int badLine = 0;
  const std::string text = Line(kDigestA, "12345", "Program Files\\QSWipe.exe") + Line(kDigestA, "1", "License.txt");
  ASSERT_TRUE(ParseManifest(text.data(), text.size(), &entries, &badLine));
  // The lookup ignores case, and the entry it finds keeps the manifest's own spelling.
  const ManifestEntry* found = FindManifestEntry(entries, L"program files\\qswipe.EXE");
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->path, L"Program Files\\QSWipe.exe");
  EXPECT_EQ(found->size, 12345u);
  EXPECT_EQ(found->digest[0], 0xca);
  // A name that is merely the beginning of an entry's path does not match it.
  EXPECT_EQ(FindManifestEntry(entries, L"Program Files\\QSWipe.ex"), nullptr);
}

namespace {

class DistributionCheckTest : public testing::Test {
 public:
  void SetUp() override {
    root_ = std::make_unique<ScratchFolder>();
    manifestText_.clear();
    Add("Drivers2000\\qsdisk.sys", "driver code");
    Add("Program Files\\Quellsafe.exe", "main program for NT");
    Add("Program Files\\QS8_W95.exe", "main program for 95");
    Add("License.txt", "terms");
    ASSERT_TRUE(WriteWholeFile(root_->Path() + L"setup.exe", "carries the manifest", 20));
  }
  void Add(const std::string& path, const std::string& data) {
    manifestText_ += Line(DigestOf(data), std::to_string(data.size()), path);
    Write(path, data);
  }
  void Write(const std::string& path, const std::string& data) {
    const std::wstring full = root_->Path() + std::wstring(path.begin(), path.end());
    for (size_t at = root_->Path().size(); (at = full.find(L'\\', at)) != std::wstring::npos; ++at)
      CreateDirectoryW(full.substr(0, at).c_str(), nullptr);
    ASSERT_TRUE(WriteWholeFile(full, data.data(), data.size()));
  }
  // A file six folders of 50 characters below SYSTEM\, made through the long form of its path.
  void WriteDeep(const std::wstring& name) {
    std::wstring path = L"\\\\?\\" + root_->Path() + L"SYSTEM";
    CreateDirectoryW(path.c_str(), nullptr);
    for (int level = 0; level < 6; ++level) {
      path += L"\\" + std::wstring(50, L'd');
      ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    }
    ASSERT_TRUE(WriteWholeFile(path + L"\\" + name, "x", 1));
  }
  DistributionVerdict Verify() {
    std::vector<ManifestEntry> entries;
    int badLine = 0;
    EXPECT_TRUE(ParseManifest(manifestText_.data(), manifestText_.size(), &entries, &badLine));
    return VerifyDistribution(root_->Path().c_str(), entries);
  }
  std::unique_ptr<ScratchFolder> root_;
  std::string manifestText_;
};

}  // namespace

TEST_F(DistributionCheckTest, AnIntactDistributionPassesWithItsExtraDataFilesCounted) {
  Write("Translation\\Quellsafe\\Polish\\setup.exe.txt", "\"Next\" = \"Dalej\"");
  Write("Program Files\\Help\\pl\\index.htm", "<html>");
  Write("SYSTEM\\drivers\\etc\\hosts", "10.0.0.66 update.example");
  WriteDeep(L"notes.txt");
  const DistributionVerdict verdict = Verify();
  EXPECT_EQ(verdict.fault, DistributionFault::None) << verdict.file;
  EXPECT_EQ(verdict.unnamedFiles, 4);
}

// Only the install folder's translation and help folders take files the manifest does not name.
TEST(DistributionCheck, UnnamedFilesAreCopiedOnlyIntoTranslationAndHelp) {
  for (const wchar_t* path : {L"Translation\\Quellsafe\\Polish\\setup.exe.txt", L"translation\\x.txt",
                              L"Program Files\\Help\\pl\\index.htm", L"program files\\HELP\\a.htm"})
    EXPECT_TRUE(IsUncheckedCopyArea(path)) << path;
  for (const wchar_t* path : {L"SYSTEM\\drivers\\etc\\hosts", L"Drivers2000\\notes.txt", L"Program Files\\Readme2.txt",
                              L"Program Files\\Helper\\a.htm", L"Shared\\i386\\a.txt", L"TranslationX\\a.txt", L"License.txt"})
    EXPECT_FALSE(IsUncheckedCopyArea(path)) << path;
}

TEST_F(DistributionCheckTest, EachFaultNamesItsFile) {
  const struct {
    const char* what;
    void (*change)(DistributionCheckTest*);
    DistributionFault fault;
    const wchar_t* file;
  } cases[] = {
      {"one byte of a driver changed", [](DistributionCheckTest* t) { t->Write("Drivers2000\\qsdisk.sys", "driver codf"); },
       DistributionFault::Differs, L"Drivers2000\\qsdisk.sys"},
      {"a driver grown", [](DistributionCheckTest* t) { t->Write("Drivers2000\\qsdisk.sys", "driver code!"); },
       DistributionFault::Differs, L"Drivers2000\\qsdisk.sys"},
      {"a driver missing",
       [](DistributionCheckTest* t) { DeleteFileW((t->root_->Path() + L"Drivers2000\\qsdisk.sys").c_str()); },
       DistributionFault::Missing, L"Drivers2000\\qsdisk.sys"},
      // Files are hashed side by side; the verdict still names the first fault in the manifest's order.
      {"two files changed",
       [](DistributionCheckTest* t) {
         t->Write("License.txt", "terms!");
         t->Write("Drivers2000\\qsdisk.sys", "driver codf");
       },
       DistributionFault::Differs, L"Drivers2000\\qsdisk.sys"},
      {"a library added", [](DistributionCheckTest* t) { t->Write("Program Files\\version.dll", "planted"); },
       DistributionFault::ForeignProgram, L"Program Files\\version.dll"},
      {"a driver added", [](DistributionCheckTest* t) { t->Write("Drivers2000\\evil.SYS", "planted"); },
       DistributionFault::ForeignProgram, L"Drivers2000\\evil.SYS"},
      {"a program under a name the system cuts", [](DistributionCheckTest* t) { t->Write("Program Files\\run.exe.", "x"); },
       DistributionFault::ForeignProgram, nullptr},
      // The walk goes below MAX_PATH's reach too: no depth hides a program.
      {"a program 300 characters deep", [](DistributionCheckTest* t) { t->WriteDeep(L"tool.exe"); },
       DistributionFault::ForeignProgram, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();  // a distribution of its own
    c.change(this);
    const DistributionVerdict verdict = Verify();
    EXPECT_EQ(verdict.fault, c.fault);
    if (c.file) EXPECT_STREQ(verdict.file, c.file);
  }
}

// Programs, libraries and drivers are hashed before anything is changed; a file that is only copied is judged by its
// presence and size here, and by its bytes in the copy's own read (TheCheckedCopyPutsInPlaceOnlyTheNamedBytes).
TEST_F(DistributionCheckTest, OnlyCodeIsHashedAheadAndOtherFilesByTheirSize) {
  const struct {
    const char* what;
    const char* readme;  // nullptr: no Readme.txt; "/": a folder of that name
    DistributionFault fault;
  } cases[] = {
      {"the named text", "read me", DistributionFault::None},
      {"one byte of the text changed", "read mE", DistributionFault::None},
      {"the text grown", "read me!", DistributionFault::Differs},
      {"the text missing", nullptr, DistributionFault::Missing},
      {"a folder in the text's place", "/", DistributionFault::Missing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Add("Program Files\\Readme.txt", "read me");
    const std::wstring readme = root_->Path() + L"Program Files\\Readme.txt";
    if (!c.readme || std::string(c.readme) == "/") DeleteFileW(readme.c_str());
    if (c.readme && std::string(c.readme) == "/") ASSERT_TRUE(CreateDirectoryW(readme.c_str(), nullptr));
    else if (c.readme) Write("Program Files\\Readme.txt", c.readme);
    const DistributionVerdict verdict = Verify();
    EXPECT_EQ(verdict.fault, c.fault);
    if (c.fault != DistributionFault::None) EXPECT_STREQ(verdict.file, L"Program Files\\Readme.txt");
    // The driver and the two main programs.
    if (c.fault == DistributionFault::None) EXPECT_EQ(verdict.hashedFiles, 3);
  }
}

// The setup never renames its distribution: one whose NT program was replaced by the 95 family's (as setups before
// did on 95/98/Me) is damaged, and would install the wrong program.
TEST_F(DistributionCheckTest, A95FamilyProgramRenamedIntoPlaceIsDamage) {
  const std::wstring programs = root_->Path() + L"Program Files\\";
  ASSERT_TRUE(MoveFileExW((programs + L"QS8_W95.exe").c_str(), (programs + L"Quellsafe.exe").c_str(),
                          MOVEFILE_REPLACE_EXISTING));
  // Whichever of the two it meets first names the damage.
  const DistributionVerdict verdict = Verify();
  const std::wstring file = verdict.file;
  EXPECT_TRUE((verdict.fault == DistributionFault::Missing && file == L"Program Files\\QS8_W95.exe") ||
              (verdict.fault == DistributionFault::Differs && file == L"Program Files\\Quellsafe.exe"))
      << static_cast<int>(verdict.fault) << " " << std::string(file.begin(), file.end());
  // Nor may the 95 family's program be missing beside an intact NT one.
  Write("Program Files\\Quellsafe.exe", "main program for NT");
  EXPECT_EQ(Verify().fault, DistributionFault::Missing);
}

TEST(DistributionCheck, CodeFilesAreKnownByTheirExtension) {
  // Windows drops dots and blanks at the end of a name, so "x.dll." and "x.exe " would open as
  // programs. Otherwise the last extension decides: "setup.exe.txt" is text, and "dllcache" has no
  // extension.
  for (const wchar_t* name : {L"a.exe", L"A.DLL", L"x.sys", L"x.vxd", L"x.cpl", L"x.ocx", L"x.inf", L"x.cat", L"x.dll.",
                              L"x.exe "})
    EXPECT_TRUE(IsCodeFile(name)) << name;
  for (const wchar_t* name : {L"setup.exe.txt", L"index.htm", L"Readme.txt", L"f0001", L"QSWipe.chm", L"dllcache"})
    EXPECT_FALSE(IsCodeFile(name)) << name;
}

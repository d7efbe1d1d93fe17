// The single-file release's own parts: the container's checks, the member names, the unpack folder and its
// removal, the unpacking and the switches it reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ContainerReader.h"
#include "ContainerSamples.h"
#include "MemberName.h"
#include "SingleFileFormat.h"
#include "SingleFileRun.h"
#include "TestSupport.h"
#include "Unpack.h"
#include "UnpackFolder.h"

namespace {

ContainerCheck Check(const std::vector<BYTE>& container) {
  MemorySource source(container.data(), container.size());
  ContainerCheck check;
  CheckContainer(source, &check);
  return check;
}

void Put64(std::vector<BYTE>& bytes, size_t at, ULONGLONG value) {
  for (int i = 0; i < 8; ++i) bytes[at + i] = static_cast<BYTE>(value >> (8 * i));
}

// The first table entry's fields: size, then its name's characters.
size_t FirstEntry(const std::vector<BYTE>& container) { return PayloadOffsetOf(container) + kPayloadHeaderBytes; }

}  // namespace

TEST(SingleFileContainer, PackedFilesComeBackWithTheirNamesSizesAndPlaces) {
  const std::vector<BYTE> container = SampleContainer();
  ASSERT_FALSE(container.empty());
  const ContainerCheck check = Check(container);
  ASSERT_EQ(check.fault, ContainerFault::None) << ContainerFaultText(check.fault);
  const std::vector<PackedFile> files = SampleFiles();
  ASSERT_EQ(check.members.size(), files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(check.members[i].name, files[i].name);
    ASSERT_EQ(check.members[i].size, files[i].bytes.size());
    EXPECT_TRUE(files[i].bytes.empty() ||
                std::memcmp(container.data() + check.members[i].offset, files[i].bytes.data(), files[i].bytes.size()) == 0)
        << files[i].name.c_str();
  }
}

// One changed byte anywhere, in the program, the payload or the trailer, and a file cut at any length: refused.
// Only the program's check sum is left to the code signature, which a signing after packing sets.
TEST(SingleFileContainer, EveryChangedByteAndEveryCutIsRefused) {
  const std::vector<BYTE> container = SampleContainer();
  for (size_t at = 0; at < container.size(); ++at) {
    if (at >= kSampleCheckSumAt && at < kSampleCheckSumAt + 4) continue;
    std::vector<BYTE> changed = container;
    changed[at] ^= 0x01;
    EXPECT_NE(Check(changed).fault, ContainerFault::None) << "byte " << at;
  }
  for (size_t length = 0; length < container.size(); ++length) {
    const std::vector<BYTE> cut(container.begin(), container.begin() + length);
    EXPECT_NE(Check(cut).fault, ContainerFault::None) << "cut at " << length;
  }
}

// Signing after packing sets the program's check sum and signature entry and appends the certificates, aligned:
// the container is still found and whole. A changed program byte elsewhere is still refused.
TEST(SingleFileContainer, ASignatureAppendedAfterPackingKeepsItWhole) {
  for (size_t padding : {0, 3, 7}) {
    std::vector<BYTE> signed_ = SampleContainer();
    signed_.resize(signed_.size() + padding, 0);
    const DWORD entry[2] = {static_cast<DWORD>(signed_.size()), 24};
    signed_.insert(signed_.end(), 24, 0xA5);
    for (int i = 0; i < 4; ++i) signed_[kSampleCheckSumAt + i] = 0x5A;
    std::memcpy(&signed_[kSampleSignatureEntryAt], entry, sizeof entry);
    EXPECT_EQ(Check(signed_).fault, ContainerFault::None) << padding;
    std::vector<BYTE> changed = signed_;
    changed[0x40] ^= 0xFF;
    EXPECT_EQ(Check(changed).fault, ContainerFault::ProgramChanged) << padding;
    // An entry that does not end the file names no signature.
    std::vector<BYTE> misplaced = signed_;
    const DWORD elsewhere[2] = {entry[0], 8};
    std::memcpy(&misplaced[kSampleSignatureEntryAt], elsewhere, sizeof elsewhere);
    EXPECT_EQ(Check(misplaced).fault, ContainerFault::Malformed) << padding;
  }
}

TEST(SingleFileContainer, ChangedFilesAndHostileTablesAreRefusedEvenWhenTheHashesAreMadeToMatch) {
  const std::vector<BYTE> sample = SampleContainer();
  const size_t entry = FirstEntry(sample);
  struct Case {
    const char* what;
    void (*edit)(std::vector<BYTE>& bytes, size_t entry);
    ContainerFault fault;
  };
  const Case cases[] = {
      // A member's bytes changed and the payload resealed: its own hash still tells.
      {"member bytes", [](std::vector<BYTE>& b, size_t) { b[b.size() - kTrailerBytes - 20] ^= 1; },
       ContainerFault::MemberChanged},
      {"member of a terabyte", [](std::vector<BYTE>& b, size_t e) { Put64(b, e, 1ull << 40); }, ContainerFault::Oversized},
      {"member past the data", [](std::vector<BYTE>& b, size_t e) { Put64(b, e, 100000); }, ContainerFault::Malformed},
      {"member shorter than its data", [](std::vector<BYTE>& b, size_t e) { Put64(b, e, 1); }, ContainerFault::Malformed},
      // "setup.exe" becomes "..\up.exe".
      {"parent folder", [](std::vector<BYTE>& b, size_t e) { b[e + 42] = '.'; b[e + 44] = '.'; b[e + 46] = '\\'; },
       ContainerFault::BadName},
      {"drive", [](std::vector<BYTE>& b, size_t e) { b[e + 42] = 'C'; b[e + 44] = ':'; }, ContainerFault::BadName},
      {"name longer than the table", [](std::vector<BYTE>& b, size_t e) { b[e + 40] = 150; }, ContainerFault::Malformed},
      {"name over the bound", [](std::vector<BYTE>& b, size_t e) { b[e + 40] = 0xFF; b[e + 41] = 0xFF; },
       ContainerFault::BadName},
      {"too many members", [](std::vector<BYTE>& b, size_t e) { b[e - 8 + 2] = 0x10; }, ContainerFault::Oversized},
      {"more members than entries", [](std::vector<BYTE>& b, size_t e) { b[e - 8] += 1; }, ContainerFault::Malformed},
      {"table past the payload", [](std::vector<BYTE>& b, size_t e) { b[e - 4 + 2] = 0x01; }, ContainerFault::Malformed},
      {"payload magic", [](std::vector<BYTE>& b, size_t e) { b[e - 16] = 'X'; }, ContainerFault::Malformed},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> bytes = sample;
    c.edit(bytes, entry);
    ASSERT_TRUE(Reseal(bytes)) << c.what;
    EXPECT_EQ(Check(bytes).fault, c.fault) << c.what << ": " << ContainerFaultText(Check(bytes).fault);
  }
  // A payload beyond the bound is refused from its trailer, before anything is read.
  std::vector<BYTE> huge = sample;
  Put64(huge, huge.size() - kTrailerBytes + 8, kMaxPayloadBytes + 1);
  EXPECT_EQ(Check(huge).fault, ContainerFault::Oversized);
}

TEST(SingleFileContainer, TwoMembersOfOneNameOrAFileWhereAFolderMustBeAreRefused) {
  std::vector<BYTE> out;
  std::wstring problem;
  const std::vector<PackedFile> twice = {{L"Readme.txt", {1}}, {L"README.TXT", {2}}};
  EXPECT_FALSE(BuildContainer(SampleProgram(), twice, &out, &problem));
  EXPECT_NE(problem.find(L"twice"), std::wstring::npos);
  const std::vector<PackedFile> fileAndFolder = {{L"Help", {1}}, {L"help\\index.htm", {2}}};
  EXPECT_FALSE(BuildContainer(SampleProgram(), fileAndFolder, &out, &problem));
  const std::vector<PackedFile> hostile = {{L"..\\evil.exe", {1}}};
  EXPECT_FALSE(BuildContainer(SampleProgram(), hostile, &out, &problem));
}

TEST(SingleFileMemberName, OnlyPlainRelativePathsPass) {
  const struct {
    const wchar_t* name;
    bool safe;
  } cases[] = {
      {L"setup.exe", true}, {L"Program Files\\Help\\en\\index.htm", true}, {L"Translation\\Quellsafe\\German\\setup.exe.txt", true},
      {L"CONSOLE.txt", true}, {L"COMX", true}, {L"a.b.c", true},
      {L"", false}, {L"\\setup.exe", false}, {L"\\\\server\\share\\x", false}, {L"C:\\x.exe", false}, {L"C:x.exe", false},
      {L"..\\x", false}, {L"a\\..\\b", false}, {L".\\a", false}, {L"a\\\\b", false}, {L"a\\", false},
      {L"a/b", false}, {L"file:stream", false}, {L"name.", false}, {L"name ", false}, {L"a\\b.\\c", false},
      {L"CON", false}, {L"con.txt", false}, {L"Help\\nul", false}, {L"LPT1.log", false}, {L"com9", false},
      {L"CON .txt", false}, {L"CONIN$", false}, {L"tab\there", false}, {L"what?", false}, {L"star*", false},
      {L"caf\u00e9.txt", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsSafeMemberName(c.name, static_cast<DWORD>(wcslen(c.name))), c.safe) << c.name;
  const std::wstring longest(kMaxNameChars, L'a'), longer(kMaxNameChars + 1, L'a');
  EXPECT_TRUE(IsSafeMemberName(longest.c_str(), kMaxNameChars));
  EXPECT_FALSE(IsSafeMemberName(longer.c_str(), kMaxNameChars + 1));
  std::wstring deep;
  for (DWORD i = 0; i < kMaxNameComponents; ++i) deep += i ? L"\\d" : L"d";
  EXPECT_TRUE(IsSafeMemberName(deep.c_str(), static_cast<DWORD>(deep.size())));
  deep += L"\\d";
  EXPECT_FALSE(IsSafeMemberName(deep.c_str(), static_cast<DWORD>(deep.size())));
}

TEST(SingleFileUnpack, MembersAreWrittenInTheirFoldersAndBytesChangedAfterTheCheckStopIt) {
  ScratchFolder scratch;
  std::vector<BYTE> container = SampleContainer();
  MemorySource source(container.data(), container.size());
  ContainerCheck check;
  ASSERT_TRUE(CheckContainer(source, &check));
  std::wstring failed;
  DWORD error = 0;
  ASSERT_TRUE(UnpackMembers(source, check, scratch.Path().c_str(), &failed, &error)) << error;
  for (const PackedFile& file : SampleFiles()) EXPECT_EQ(ReadWholeFile(scratch.Path() + file.name), file.bytes) << file.name.c_str();
  // Unpacked again into a folder that holds the files: nothing is written over.
  EXPECT_FALSE(UnpackMembers(source, check, scratch.Path().c_str(), &failed, &error));
  EXPECT_EQ(failed, L"setup.exe");
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_EXISTS));

  ScratchFolder other;
  container[check.members[1].offset] ^= 1;
  EXPECT_FALSE(UnpackMembers(source, check, other.Path().c_str(), &failed, &error));
  EXPECT_EQ(failed, check.members[1].name);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_CRC));
}

// A folder whose run goes on (its lock held) stays; one left by a run that ended goes, with what it holds; a link
// of that name is not entered.
TEST(SingleFileUnpackFolder, MadeNewAndRemovedAndOnlyEndedRunsFoldersAreRemovedByTheNext) {
  ScratchFolder parent;
  const std::wstring base = parent.Path().substr(0, parent.Path().size() - 1);
  UnpackFolder running;
  DWORD error = 0;
  ASSERT_TRUE(running.Make(base.c_str(), &error)) << error;
  const std::wstring runningPath = running.Path();
  EXPECT_EQ(runningPath.rfind(parent.Path() + kUnpackFolderPrefix, 0), 0u) << runningPath.c_str();
  EXPECT_EQ(std::wstring(running.Distribution()), runningPath + L"dist\\");
  UnpackFolder second;
  ASSERT_TRUE(second.Make(base.c_str(), &error));
  EXPECT_NE(std::wstring(second.Path()), runningPath);

  const std::wstring left = parent.Path() + kUnpackFolderPrefix + L"1.2\\";
  CreateDirectoryW(left.c_str(), nullptr);
  CreateDirectoryW((left + L"dist").c_str(), nullptr);
  ASSERT_TRUE(WriteWholeFile(left + L"running.lock", "", 0));
  ASSERT_TRUE(WriteWholeFile(left + L"dist\\setup.exe", "MZ", 2));
  SetFileAttributesW((left + L"dist\\setup.exe").c_str(), FILE_ATTRIBUTE_READONLY);
  // What a link of that name points at is not the run's.
  ScratchFolder target;
  ASSERT_TRUE(WriteWholeFile(target.Path() + L"keep.txt", "k", 1));
  const std::wstring link = parent.Path() + kUnpackFolderPrefix + L"link";
  const bool linked = CreateSymbolicLinkW(link.c_str(), target.Path().c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY);

  std::vector<std::wstring> removed;
  static std::vector<std::wstring>* reported;
  reported = &removed;
  RemoveLeftUnpackFolders(base.c_str(), [](const wchar_t* folder, bool gone) {
    if (gone) reported->push_back(folder);
  });
  EXPECT_EQ(removed, std::vector<std::wstring>{left.substr(0, left.size() - 1)});
  EXPECT_FALSE(FileExists(left));
  EXPECT_TRUE(FileExists(runningPath + L"running.lock"));
  EXPECT_TRUE(FileExists(target.Path() + L"keep.txt"));
  if (linked) RemoveDirectoryW(link.c_str());

  ASSERT_TRUE(WriteWholeFile(std::wstring(running.Distribution()) + L"setup.exe", "MZ", 2));
  EXPECT_TRUE(running.Remove(0));
  EXPECT_FALSE(FileExists(runningPath));
  EXPECT_TRUE(second.Remove(0));
}

TEST(SingleFileSwitches, SilentAndZeroSuccessAreReadAsTheSetupReadsThem) {
  const struct {
    const wchar_t* arguments;
    bool silent, zero;
    const wchar_t* log;
  } cases[] = {
      {L"", false, false, L""},
      {L"-S", true, false, L""},
      {L"-B", true, true, L""},
      {L"-Q -Z", true, true, L""},
      {L"  -Z   -S ", true, true, L""},
      {L"-P \"C:\\a -S\" -Z", false, true, L""},
      {L"-P -S", false, false, L""},  // the value of -P: the setup refuses it
      {L"-SA", false, false, L""},
      {L"-s", false, false, L""},
      {L"-G Group -S", true, false, L""},
      {L"-P \"unclosed -S", false, false, L""},
      {L"-S -L \"\\\\server\\logs\\pc 1.log\" -Z", true, true, L"\\\\server\\logs\\pc 1.log"},
      {L"-LC:\\setup.log -S", true, false, L"C:\\setup.log"},
  };
  for (const auto& c : cases) {
    const SingleFileSwitches switches = ReadSingleFileSwitches(c.arguments);
    EXPECT_EQ(switches.silent, c.silent) << c.arguments;
    EXPECT_EQ(switches.zeroSuccess, c.zero) << c.arguments;
    EXPECT_STREQ(switches.logFile, c.log) << c.arguments;
  }
}

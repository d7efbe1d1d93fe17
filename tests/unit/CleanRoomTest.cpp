// The restart from the stage where SetDefaultDllDirectories is missing: the marker the staged copy is started with,
// where a program must run for its marker to count, and the copy of the running program that is proven to be it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/CleanRoom.h"
#include "log/RunningLogPlace.h"
#include "foundation/RunningImageCopy.h"

TEST(CleanRoom, TakesOnlyAWellFormedMarkerAtTheFront) {
  const std::wstring tooLong = L"/QSStagedFrom:\"C:\\" + std::wstring(MAX_PATH, L'a') + L"\\\" -S";
  struct Case {
    const wchar_t* line;
    bool taken;
    const wchar_t* source;
    const wchar_t* rest;
  } cases[] = {
      {L"/QSStagedFrom:\"C:\\dist\\\" -S -P \"C:\\x\"", true, L"C:\\dist\\", L"-S -P \"C:\\x\""},
      {L"/QSStagedFrom:\"\\\\server\\share\\Setup files\\\"", true, L"\\\\server\\share\\Setup files\\", L""},
      {L"-S /QSStagedFrom:\"C:\\dist\\\"", false, nullptr, nullptr},  // only in front of the user's line
      {L"/QSStagedFrom:\"C:\\dist\" -S", false, nullptr, nullptr},     // a folder ends in a backslash
      {L"/QSStagedFrom:\"C:\\dist\\", false, nullptr, nullptr},        // unclosed
      {L"/QSStagedFrom:\"\" -S", false, nullptr, nullptr},
      {L"/QSStagedFrom:\"C:\\dist\\\"-S", false, nullptr, nullptr},    // glued to the next token
      {L"/qsstagedfrom:\"C:\\dist\\\" -S", false, nullptr, nullptr},
      {L"/QSStagedFrom:C:\\dist\\ -S", false, nullptr, nullptr},
      {tooLong.c_str(), false, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const wchar_t* arguments = c.line;
    wchar_t source[MAX_PATH] = L"";
    EXPECT_EQ(TakeStageMarker(&arguments, source), c.taken) << c.line;
    if (c.taken) {
      EXPECT_STREQ(source, c.source) << c.line;
      EXPECT_STREQ(arguments, c.rest) << c.line;
    } else {
      EXPECT_EQ(arguments, c.line) << "the line is left as it was: " << c.line;
    }
  }
}

TEST(CleanRoom, TakesAMarkerOnlyFromAProgramDirectlyInAStage) {
  wchar_t log[MAX_PATH];
  ASSERT_TRUE(PrepareRunningLogFolder(log));
  wchar_t own[32];
  wsprintfW(own, L"Stage-%lx", static_cast<unsigned long>(GetCurrentProcessId()));
  const std::wstring logFolder = log;
  const std::wstring stage = logFolder + L"\\" + own;
  const bool made = CreateDirectoryW(stage.c_str(), nullptr) != FALSE;
  ASSERT_TRUE(made || GetLastError() == ERROR_ALREADY_EXISTS);
  struct Case {
    std::wstring module;
    bool taken;
  } cases[] = {
      {stage + L"\\setup.exe", true},
      {stage + L"\\Program Files\\setup.exe", false},  // below a stage, not in it
      {logFolder + L"\\setup.exe", false},
      {logFolder + L"\\Translation\\setup.exe", false},
      {logFolder + L"\\Stage-\\setup.exe", false},
      {logFolder + L"\\Stage-7ffffff7\\setup.exe", false},  // no such folder
      {logFolder + L"x\\" + own + L"\\setup.exe", false},   // a folder whose name only begins like it
      {L"C:\\Downloads\\" + std::wstring(own) + L"\\setup.exe", false},
      {BuiltDistribution() + L"setup.exe", false},
  };
  for (const Case& c : cases) {
    const wchar_t* why = nullptr;
    EXPECT_EQ(RunsFromStage(c.module.c_str(), &why), c.taken) << c.module.c_str();
    EXPECT_EQ(why == nullptr, c.taken) << c.module.c_str();
  }
  if (made) RemoveDirectoryW(stage.c_str());
}

namespace {

std::wstring RunningProgram() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

// The file offset of the first byte of the section that holds `rva`.
DWORD SectionOffset(const std::vector<BYTE>& file, DWORD rva) {
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(file.data());
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(file.data() + dos->e_lfanew);
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section)
    if (rva >= section->VirtualAddress && rva < section->VirtualAddress + section->Misc.VirtualSize)
      return section->PointerToRawData + (rva - section->VirtualAddress);
  return 0;
}

}  // namespace

// The copy is made from one read and only of the program that runs: a file under its name with other code or other
// resources (another manifest) is not copied.
TEST(RunningImageCopy, CopiesOnlyTheProgramThatRuns) {
  ScratchFolder scratch;
  const std::wstring copy = scratch.Path() + L"copy.exe";
  DWORD error = 0;
  ASSERT_EQ(CopyRunningImage(RunningProgram().c_str(), copy.c_str(), &error), ImageCopyFault::None);
  const std::vector<BYTE> original = ReadWholeFile(RunningProgram());
  EXPECT_EQ(ReadWholeFile(copy), original);
  EXPECT_EQ(CopyRunningImage(RunningProgram().c_str(), copy.c_str(), &error), ImageCopyFault::CannotWrite)
      << "a file already there is not replaced";

  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(original.data());
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(original.data() + dos->e_lfanew);
  struct Case {
    const wchar_t* what;
    DWORD offset;
  } changed[] = {
      {L"the code", SectionOffset(original, nt->OptionalHeader.AddressOfEntryPoint)},
      {L"the resources",
       SectionOffset(original, nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE].VirtualAddress) + 16},
      {L"the headers", static_cast<DWORD>(dos->e_lfanew) + 8},  // the time stamp
  };
  for (const Case& c : changed) {
    ASSERT_GT(c.offset, 0u) << c.what;
    std::vector<BYTE> other = original;
    other[c.offset] ^= 0x5A;
    const std::wstring planted = scratch.Path() + L"planted.exe", target = scratch.Path() + L"staged.exe";
    ASSERT_TRUE(WriteWholeFile(planted, other.data(), other.size()));
    EXPECT_EQ(CopyRunningImage(planted.c_str(), target.c_str(), &error), ImageCopyFault::NotThisImage) << c.what;
    EXPECT_FALSE(FileExists(target)) << c.what;
  }
  EXPECT_EQ(CopyRunningImage(BesideThisProgram(L"PlantedLibrary.dll").c_str(), (scratch.Path() + L"x.exe").c_str(),
                             &error),
            ImageCopyFault::NotThisImage);
  EXPECT_EQ(CopyRunningImage((scratch.Path() + L"missing.exe").c_str(), (scratch.Path() + L"y.exe").c_str(), &error),
            ImageCopyFault::CannotRead);
}

// The search for libraries that Windows loads by their bare names leaves out the program's own folder once it is
// restricted: a library someone left beside setup.exe is not found there. (Wine's own libraries load some of theirs
// without the process's search settings, so the real programs cannot show this under Wine; their diagnostic log
// shows that they restrict the search first thing.)
#include <gtest/gtest.h>
#include <windows.h>

#include "TestSupport.h"
#include "foundation/LibrarySearch.h"

TEST(LibrarySearch, KeepsTheProgramsFolderOutOfBareNameLoads) {
  // The build puts the planted library beside this program: a bare name finds it there until the search is
  // restricted. It notes each load and refuses it.
  const std::wstring marker = BesideThisProgram(L"planted-loaded.txt");
  DeleteFileW(marker.c_str());
  ASSERT_EQ(LoadLibraryW(L"PlantedLibrary.dll"), nullptr);
  ASSERT_TRUE(FileExists(marker));
  DeleteFileW(marker.c_str());

  EXPECT_EQ(RestrictLibrarySearch(), LibrarySearch::SystemFolderOnly);
  EXPECT_EQ(LoadLibraryW(L"PlantedLibrary.dll"), nullptr);
  EXPECT_FALSE(FileExists(marker));
  // System libraries are still found by their names.
  EXPECT_NE(LoadLibraryW(L"version.dll"), nullptr);
  DeleteFileW(marker.c_str());
}

namespace {

// The binding of a Windows that lacks SetDefaultDllDirectories (XP, Vista, 7 without its update).
FARPROC WithoutDefaultDirectories(HMODULE module, const char* name) {
  return lstrcmpA(name, "SetDefaultDllDirectories") == 0 ? nullptr : GetProcAddress(module, name);
}

}  // namespace

// There the program's folder stays first in the search for bare names, so the system's libraries that later loads
// ask for by name are loaded from the system folder beforehand: a library of the same name beside the program is
// then never the one taken. (Wine puts its own code behind a planted system name, but names the file it found.)
TEST(LibrarySearch, WithoutTheSystemFolderCallTheSystemsLibrariesComeFromTheSystemFolder) {
  const std::wstring planted = BesideThisProgram(L"wtsapi32.dll");
  ASSERT_EQ(GetModuleHandleW(L"wtsapi32.dll"), nullptr) << "a library this process has not loaded yet";
  ASSERT_TRUE(CopyFileW(BesideThisProgram(L"PlantedLibrary.dll").c_str(), planted.c_str(), FALSE));

  EXPECT_EQ(RestrictLibrarySearch(WithoutDefaultDirectories), LibrarySearch::CurrentFolderDropped);
  EXPECT_GT(PreloadedSystemLibraries(), 0);
  const HMODULE byName = LoadLibraryW(L"wtsapi32.dll");
  wchar_t loaded[MAX_PATH] = L"", system[MAX_PATH] = L"";
  if (byName) GetModuleFileNameW(byName, loaded, MAX_PATH);
  const UINT systemLength = GetSystemDirectoryW(system, MAX_PATH);
  DeleteFileW(planted.c_str());
  DeleteFileW(BesideThisProgram(L"planted-loaded.txt").c_str());
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, loaded, systemLength, system, systemLength),
            CSTR_EQUAL)
      << std::wstring(loaded).c_str();
}

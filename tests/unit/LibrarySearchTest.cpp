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

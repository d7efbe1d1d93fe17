#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "platform/Wow64.h"

namespace {

// A file written to the system folder with redirection off is where the native system looks.
TEST(Wow64, RedirectionGuardsReachTheNativeSystemFolderAndNest) {
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  wchar_t name[64];
  wsprintfW(name, L"\\qs-wow64-%lu.txt", GetCurrentProcessId());
  const std::wstring path = std::wstring(system) + name;
  {
    WowRedirectionGuard outer(true);
    {
      WowRedirectionGuard inner(true);
      WowRedirectionGuard nothing(false);
    }
    // The inner guard reverted only what it switched off: the outer one still holds.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
  }
  EXPECT_EQ(FileExists(path), !IsWow64()) << "seen by the 32-bit view only without WOW64";
  {
    WowRedirectionGuard native(true);
    EXPECT_TRUE(FileExists(path));
    DeleteFileW(path.c_str());
  }
}

TEST(Wow64, ProcessorTypeIsTheMachines) {
  wchar_t system[MAX_PATH];
  const bool wow64 = GetSystemWow64DirectoryW(system, MAX_PATH) > 0;
  EXPECT_EQ(IsWow64(), wow64);
  EXPECT_EQ(GetNativeProcessorType(), wow64 ? kProcessorAmd64 : kProcessorIntelPentium);
}

}  // namespace

#pragma once
// An installation in a scratch folder for engine tests: a distribution root, an install folder and a log,
// with the application object and the process-wide copy state set up as the copy worker finds them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Robot.h"
#include "TestSupport.h"
#include "app/SetupApp.h"

class EngineTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the in-process robot that records and answers message boxes.
  void WatchMessages() { robot_.StartInProcess(); }
  // Stops the robot; its transcript stays readable.
  void StopWatching() { robot_.Stop(); }
  std::wstring Transcript() const;

  std::wstring Source() const { return root_.Path() + L"dist\\"; }
  std::wstring Install() const { return root_.Path() + L"Tarvel\\Quellsafe\\"; }
  std::wstring Root() const { return root_.Path(); }
  std::wstring LogPath() const { return root_.Path() + L"UnInstall.log"; }

  ScratchFolder root_;
  std::unique_ptr<CSetupApp> app_;
  Robot robot_;
};

// Small file helpers.
bool WriteTextFile(const std::wstring& path, const std::string& text);
std::string ReadTextFile(const std::wstring& path);
// Creates every folder of the path (which ends in a backslash or names a file after the last one).
void MakeFolders(const std::wstring& path);
DWORD Attributes(const std::wstring& path);
// Sets the last-write time of a file to a fixed day plus `minutes`.
void SetWriteTime(const std::wstring& path, int minutes);
// The names queued in PendingFileRenameOperations, as one text with entries separated by '|'.
std::wstring PendingRenames();
// A text value of the registry, or "<none>" when it cannot be read.
std::wstring ReadRegistryText(HKEY root, const std::wstring& key, const wchar_t* name);
// Runs the uninstaller's undoing over the log at `logPath`, in its order, and with `emptyContainersToo` then the
// removal of the recorded containers left empty. The undo's failures, or -1 when the log cannot be read.
int UndoAsTheUninstaller(const std::wstring& logPath, bool emptyContainersToo = false);
// How many records of the uninstall log have this kind and text (case-insensitive); the 64-bit side bit of the
// kind is compared too unless ignored. 0 when the log cannot be read or is damaged.
int CountLogRecords(const std::wstring& logPath, DWORD kind, const std::wstring& text, bool ignore64BitSide);

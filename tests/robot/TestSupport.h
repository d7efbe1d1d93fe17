#pragma once
// Scratch folders and distributions for tests.
#include <windows.h>

#include <string>
#include <vector>

// A new folder under the temporary folder, removed with its contents when the object goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::wstring& Path() const { return path_; }  // with a trailing backslash

 private:
  std::wstring path_;
};

// The built sample distribution (QS_DIST_DIR), with a trailing backslash.
std::wstring BuiltDistribution();
// Copies setup.exe and License.txt of the built distribution to folder, and the main programs asked for.
// That setup.exe carries no manifest of the distribution: it checks none of these few files.
bool MakeDistribution(const std::wstring& folder, bool withMainProgram, bool with9xProgram);
// Takes the distribution's manifest out of a copy of setup.exe.
bool RemoveManifest(const std::wstring& setupPath);
bool FileExists(const std::wstring& path);
std::vector<BYTE> ReadWholeFile(const std::wstring& path);
// Creates or replaces the file with exactly these bytes.
bool WriteWholeFile(const std::wstring& path, const void* data, size_t size);
void RemoveTree(const std::wstring& folder);
// A program built beside the running test program.
std::wstring BesideThisProgram(const wchar_t* name);
// The value of one "name=value" line of a probe's report ("" when the line is missing).
std::string ReportValue(const std::string& report, const std::string& name);
// Sets (or with an empty version removes) the Windows version Wine reports to one program.
void SetWineVersionFor(const std::wstring& program, const std::wstring& version);

// A security descriptor made from its text form, for tables of access lists; owner and list are null when the
// text could not be read (Parsed() says so) or names none.
class DescriptorFromText {
 public:
  explicit DescriptorFromText(const wchar_t* text);
  ~DescriptorFromText();
  DescriptorFromText(const DescriptorFromText&) = delete;
  DescriptorFromText& operator=(const DescriptorFromText&) = delete;
  bool Parsed() const { return descriptor_ != nullptr; }
  PSID Owner() const { return owner_; }
  PACL Access() const { return access_; }  // null when the descriptor has no list: every right for everyone

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  PSID owner_ = nullptr;
  PACL access_ = nullptr;
};

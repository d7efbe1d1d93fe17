#include "LanguageDownload.h"

#include <memory>
#include <new>

#include "LocalizedRun.h"
#include "../foundation/FolderTree.h"
#include "../log/RunningLogPlace.h"
#include "../foundation/DiagnosticLog.h"
#include "../foundation/FormatW.h"
#include "../foundation/Handles.h"
#include "../foundation/StringBuffer.h"
#include "../foundation/TextLayer.h"
#include "../platform/LogFileSecurity.h"
#include "DownloadNames.h"
#include "DownloadServer.h"
#include "HttpClient.h"

namespace {

constexpr size_t kMaxListBytes = 1024 * 1024;
// A language file is text: a few hundred kilobytes at most. A server that sends more is not believed.
constexpr size_t kMaxLanguageFileBytes = 4 * 1024 * 1024;
constexpr int kLineChars = 1024;

// "./<name>:" names a language folder; the name is copied into `name`.
bool FolderLineName(const wchar_t* line, wchar_t* name, int capacity) {
  // For "./German:" the length is 9 and the name length 6. "./:" passes with an empty name, so
  // callers test the name themselves.
  const int length = lstrlenW(line);
  if (length < 3 || line[0] != L'.' || line[1] != L'/' || line[length - 1] != L':') return false;
  const int nameLength = length - 3;
  if (nameLength >= capacity) return false;
  CopyMemory(name, line + 2, static_cast<size_t>(nameLength) * sizeof(wchar_t));
  name[nameLength] = L'\0';
  return true;
}

bool BeginsFolderBlock(const wchar_t* line) { return line[0] == L'.' && line[1] == L'/'; }

bool ConnectToServer(HttpClient& client) {
  wchar_t host[kServerHostChars];
  WORD port = 0;
  return LanguageServer(host, &port) && client.Connect(host, port);
}

bool FetchFile(HttpClient& client, const LocalizedRun& app, const wchar_t* language, const wchar_t* fileName,
               const wchar_t* targetFolder) {
  // A result that fills the request buffer may have been cut, so it is refused rather than sent.
  wchar_t requestPath[kLineChars * 2], localPath[kPathChars];
  if (FormatToBufferF(requestPath, ARRAYSIZE(requestPath), L"/%s/%s/%s/%s", L"Translation", app.productName,
                      language, fileName) >= static_cast<int>(ARRAYSIZE(requestPath)) - 1 ||
      !FormatFits(localPath, kPathChars, L"%s\\%s", targetFolder, fileName))
    return false;
  // CREATE_NEW fails when the file exists: a name listed twice in a block makes the second fetch
  // fail, and with it the whole language.
  UniqueHandle file(Sys::CreateFileW(localPath, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                     nullptr));
  if (!file) return false;
  return client.GetToFile(requestPath, file.Get(), kMaxLanguageFileBytes);
}

}  // namespace

bool ReadFolderFileNames(const BYTE* text, size_t size, const wchar_t* language, WString* names, int capacity,
                         int* count, WString* refused) {
  cStringBuffer reader;
  reader.SetText(text, size);
  wchar_t line[kLineChars];
  bool inBlock = false;
  *count = 0;
  while (reader.ReadLine(line, kLineChars)) {
    if (!inBlock) {
      // The name is compared whole and case-sensitive: a name that only begins with the chosen one is another
      // language.
      wchar_t name[kLineChars];
      if (FolderLineName(line, name, kLineChars) && name[0] && lstrcmpW(name, language) == 0) inBlock = true;
      continue;
    }
    if (BeginsFolderBlock(line)) break;
    if (!line[0]) continue;  // an empty line names no file
    if (!IsLanguageFileName(line)) {
      if (refused) refused->Assign(line);
      return false;
    }
    if (*count == capacity) return false;
    names[(*count)++].Assign(line);
  }
  return inBlock;
}

void ReadLanguageFolders(const BYTE* text, size_t size, DownloadList& downloads) {
  cStringBuffer reader;
  reader.SetText(text, size);
  wchar_t line[kLineChars], name[kLineChars];
  while (reader.ReadLine(line, kLineChars)) {
    // The list is full at kMaxNames; further folders are left out without failing.
    if (downloads.count == DownloadList::kMaxNames) break;
    if (!FolderLineName(line, name, kLineChars) || !IsPlainDownloadName(name)) continue;
    downloads.names[downloads.count++].Assign(name);
  }
}

bool DownloadLanguageList(const LocalizedRun& app, DownloadList& downloads) {
  // Cleared before any attempt, so that a failed download uses up the run's one chance as well.
  downloads.allowed = false;
  downloads.count = 0;
  downloads.listText.Clear();
  HttpClient client;
  wchar_t path[kPathChars];
  if (!FormatFits(path, kPathChars, L"/%s/%s/list.txt", L"Translation", app.productName) ||
      !ConnectToServer(client) || !client.GetToBuffer(path, downloads.listText, kMaxListBytes)) {
    // A partly received list must not stay behind, because DownloadLanguageFolder reads this
    // buffer.
    downloads.listText.Clear();
    return false;
  }
  ReadLanguageFolders(downloads.listText.Data(), downloads.listText.Size(), downloads);
  return downloads.count > 0;
}

bool EnsureDownloadFolder(DownloadList& downloads) {
  // A filled `folder` is the mark that the folder exists: later downloads share it, and
  // ReleaseLocalization removes it only when it is set.
  if (downloads.folder[0]) return true;
  // Downloads go where only administrators write, into a folder this run makes: in the user's temporary folder
  // anyone could put a link on the way of the files written and later copied by the elevated setup.
  wchar_t parent[MAX_PATH], name[kPathChars];
  if (!PrepareRunningLogFolder(parent) || !Sys::GetTempFileNameW(parent, L"TTF", 0, name)) return false;
  // GetTempFileNameW with 0 creates an empty file to reserve the name. It has to go before a
  // folder can take that name; if something else takes it in between, CreateDirectoryW fails.
  Sys::DeleteFileW(name);
  LogFileSecurity security(true);
  if (security.Missing() || !Sys::CreateDirectoryW(name, security.Attributes())) return false;
  if (!FormatFits(downloads.folder, kPathChars, L"%s\\", name)) {
    Sys::RemoveDirectoryW(name);
    downloads.folder[0] = L'\0';
    return false;
  }
  return true;
}

bool DownloadLanguageFolder(LocalizedRun& app, Localization& state, int position) {
  DownloadList& downloads = state.downloads;
  if (position < 0 || position >= downloads.count) return false;
  const WString language(downloads.names[position].c_str());
  if (!IsPlainDownloadName(language.c_str())) return false;
  constexpr int kMaxFiles = 256;
  std::unique_ptr<WString[]> files(new (std::nothrow) WString[kMaxFiles]);
  int fileCount = 0;
  WString refused;
  if (!files || !ReadFolderFileNames(downloads.listText.Data(), downloads.listText.Size(), language.c_str(), files.get(),
                                     kMaxFiles, &fileCount, &refused)) {
    if (!refused.Empty())
      Diag::Line(L"Language %s: not downloaded, its list names \"%s\", which is no language file's name (*.txt)",
                 language.c_str(), refused.c_str());
    return false;
  }
  if (!EnsureDownloadFolder(downloads)) return false;
  wchar_t target[kPathChars];
  if (!FormatFits(target, kPathChars, L"%s%s", downloads.folder, language.c_str())) return false;
  HttpClient client;
  if (!ConnectToServer(client)) return false;
  if (!Sys::CreateDirectoryW(target, nullptr)) return false;
  bool fetched = true;
  for (int i = 0; i < fileCount && fetched; ++i) fetched = FetchFile(client, app, language.c_str(), files[i].c_str(), target);
  const int before = state.languages.Count();
  wchar_t relative[kPathChars];
  FormatToBufferF(relative, kPathChars, L"%s\\", language.c_str());
  if (!fetched || !ScanLanguageFolder(state.languages, target, L"setup.exe", relative) ||
      state.languages.Count() == before) {
    // A language that did not arrive whole is not installed later either.
    RemoveFolderTree(target, true);
    return false;
  }
  downloads.languageDownloaded = true;
  // The language leaves the download list and is selected from the local one.
  for (int i = position; i + 1 < downloads.count; ++i) downloads.names[i] = downloads.names[i + 1];
  downloads.names[--downloads.count].Clear();
  app.languageIndex = state.languages.Count();
  ActivateSelectedLanguage(app);
  return true;
}

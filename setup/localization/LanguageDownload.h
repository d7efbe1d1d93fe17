#pragma once
// The download of further languages: the list of language folders on the download server ("list.txt", a
// recursive directory listing) and the files of one language folder.
#include <windows.h>

#include "Localization.h"

struct LocalizedRun;

// Fetches "/Translation/<product>/list.txt" and offers its language folders. Allowed once per run.
bool DownloadLanguageList(const LocalizedRun& app, DownloadList& downloads);
// Takes the folder lines ("./<name>:") of a list into the download list; names that cannot be a plain folder
// name are not offered.
void ReadLanguageFolders(const BYTE* text, size_t size, DownloadList& downloads);
// The file names of the folder block of `language` in a list, in order, at most `capacity`. False when the list
// has no such folder, or when any of its names is not a language file's name: then nothing may be fetched, and
// `refused` (when given) receives that name.
bool ReadFolderFileNames(const BYTE* text, size_t size, const wchar_t* language, WString* names, int capacity,
                         int* count, WString* refused = nullptr);
// Fetches every file of the language folder `name` into the download folder, then lists and selects it.
// Nothing is written unless every name of the folder's block is a language file's name.
bool DownloadLanguageFolder(LocalizedRun& app, Localization& state, int position);
// The run's download folder ("TTF" temporary name turned into a folder), made on first use.
bool EnsureDownloadFolder(DownloadList& downloads);

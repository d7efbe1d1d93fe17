#pragma once
// A text file read line by line: the mapped file is the line reader's block of text, and the mapped
// window slides along the file when the reader reaches its end.
#include "FileView.h"
#include "StringBuffer.h"

class cStringFile : public cFileView, public cStringBuffer {
 public:
  explicit cStringFile(DWORD windowBytes = kDefaultWindowBytes) : cFileView(windowBytes) {}

  // Maps the current window and sets the line reader on it (the first window's byte-order mark
  // decides the encoding; later windows keep it).
  bool MapView() override;
  // Searches the whole file: maps the first window, then searches from the beginning of the text.
  bool FindLine(const wchar_t* prefix, wchar_t* rest, int capacity) override;
  // Unmaps and closes the file; the line reader is left without text. (Rewind() returns to the start
  // of the current window; MapWindowAt(0) returns to the start of the file.)
  void Close();

 protected:
  // Slides the window forward so that it begins at the unread text; true at the end of the file.
  bool MoreText() override;
};

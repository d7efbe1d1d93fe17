/*
 * Joins the mapped file window to the line reader: each mapping hands the window's bytes to the
 * reader, and MoreText moves the window on when they run out.
 */
#include "StringFile.h"

bool cStringFile::MapView() {
  ClearText();  // the old window is about to go away
  if (!cFileView::MapView()) return false;
  if (WindowOffset() == 0) {
    SetText(Data(), DataSize());
  } else {
    // Encoding() still holds the first window's choice, as ClearText leaves it alone.
    SetTextAs(Data(), DataSize(), Encoding(), 0);
  }
  return true;
}

bool cStringFile::FindLine(const wchar_t* prefix, wchar_t* rest, int capacity) {
  if (!IsOpen() || !MapWindowAt(0)) return false;
  return cStringBuffer::FindLine(prefix, rest, capacity);
}

void cStringFile::Close() {
  ClearText();
  cFileView::Close();
}

bool cStringFile::MoreText() {
  if (!IsOpen() || WindowReachesEnd()) return true;
  const ULONGLONG unread = WindowOffset() + Position();
  if (!MapWindowAt(unread)) return false;
  // The window may begin before the requested offset; the difference puts the reader back on the
  // same file byte.
  SetPosition(static_cast<size_t>(unread - WindowOffset()));
  return true;
}

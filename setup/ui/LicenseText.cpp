/*
 * Loads a text file into a list box, breaking lines that are too wide into several items. Each
 * line is measured in the list box's own font, cut after a blank where possible, and the rest is
 * measured again until it fits.
 */
#include "LicenseText.h"

#include "../foundation/StringFile.h"
#include "../foundation/TextLayer.h"

namespace {

// Keeps the list box's font selected into its device context for the measurements of one line.
class MeasuringContext {
 public:
  explicit MeasuringContext(HWND window) : window_(window), dc_(GetDC(window)) {
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    if (dc_ && font) previous_ = SelectObject(dc_, font);
  }
  ~MeasuringContext() {
    if (!dc_) return;
    // The earlier font must be back in the context before it is released.
    if (previous_) SelectObject(dc_, previous_);
    ReleaseDC(window_, dc_);
  }
  MeasuringContext(const MeasuringContext&) = delete;
  MeasuringContext& operator=(const MeasuringContext&) = delete;
  HDC Get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
  HGDIOBJ previous_ = nullptr;
};

// How many of the first `length` characters fit into `limit` pixels.
int FittingChars(HDC dc, const wchar_t* text, int length, int limit) {
  int fitting = length;
  SIZE size{};
  // When measuring fails the whole length counts as fitting, so the text is added unwrapped
  // instead of lost.
  if (!GetTextExtentExPointW(dc, text, length, limit, &fitting, nullptr, &size)) return length;
  return fitting;
}

void AddItem(HWND listBox, const wchar_t* text, int length) {
  wchar_t item[kLicenseLineChars + 1];
  // lstrcpynW counts the closing null, hence the + 1; length must not exceed kLicenseLineChars.
  lstrcpynW(item, text, length + 1);
  Sys::SendMessageW(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
}

}  // namespace

int FirstPieceLength(const wchar_t* text, int fitting) {
  if (fitting < 1) return 1;
  // With "one two" and 6 fitting characters the blank at index 3 gives a piece of 4, "one ". A
  // blank at index 0 is not used as a break.
  for (int i = fitting - 1; i > 0; --i)
    if (text[i] == L' ') return i + 1;
  return fitting;
}

void AddWrappedLine(HWND listBox, const wchar_t* line, int limit) {
  MeasuringContext measuring(listBox);
  int length = lstrlenW(line);
  if (length > kLicenseLineChars) length = kLicenseLineChars;
  while (length > 0 && measuring.Get()) {
    const int fitting = FittingChars(measuring.Get(), line, length, limit);
    if (fitting >= length) break;
    const int piece = FirstPieceLength(line, fitting);
    AddItem(listBox, line, piece);
    line += piece;
    length -= piece;
  }
  // Adds the last piece, and also an empty line, which skips the loop and keeps its place as an
  // empty item.
  AddItem(listBox, line, length);
}

bool FillFromTextFile(HWND listBox, const wchar_t* path) {
  cStringFile file;
  if (!file.Open(path, false)) return false;
  RECT client{};
  GetClientRect(listBox, &client);
  const int limit = client.right - 30;
  wchar_t line[kLicenseLineChars + 1];
  while (file.ReadLine(line, kLicenseLineChars + 1)) AddWrappedLine(listBox, line, limit);
  return true;
}

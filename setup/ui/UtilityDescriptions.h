#pragma once
// The description pages beside the utilities list: one hidden child page per utility, one shown at a time.
#include <windows.h>

// The description pages of the open utilities page and which of them is shown.
class UtilityDescriptions {
 public:
  // Creates the row's description page (from the language module) as a hidden child of page at (x, y) in the
  // page's client pixels, and keeps it in the row. Rows without a description id get none.
  void Create(HWND page, int row, int x, int y);
  // Hides the page shown so far and shows the row's.
  void Show(int row);
  // Destroys every description page.
  void DestroyAll();

 private:
  HWND shown_ = nullptr;
};

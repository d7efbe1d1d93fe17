#pragma once
// Builds dialog templates in memory, so tests can show dialogs without resource files.
#include <windows.h>

#include <string>
#include <vector>

class DialogTemplate {
 public:
  // A dialog of the given size in dialog units, with a caption and the MS Shell Dlg font at pointSize.
  DialogTemplate(const std::wstring& title, short width, short height, DWORD style = 0, WORD pointSize = 8);
  // Adds a control of a predefined class ("Button", "Edit", "Static", "ListBox", "ComboBox") or a registered one.
  DialogTemplate& Add(const std::wstring& className, const std::wstring& text, WORD id, short x, short y, short width,
                      short height, DWORD style = 0, DWORD exStyle = 0);
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void PutString(const std::wstring& text);
  void AlignToDword();
  std::vector<WORD> words_;
};

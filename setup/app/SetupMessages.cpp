#include "SetupMessages.h"

#include "../ui/MessageBox.h"
#include "../ui/ResourceStrings.h"
#include "SetupApp.h"

namespace {

class DialogMessages : public EngineMessages {
 public:
  int Show(HWND owner, const wchar_t* text, const wchar_t* title, UINT flags) override {
    return SetupMessageBox(owner, text, title, flags);
  }
  const wchar_t* Text(UINT id, int slot) override { return LoadResourceString(g_setup.languageInstance, id, slot); }
  const wchar_t* FormatText(UINT id, va_list args) override { return FormatResourceStringV(id, args); }
  const wchar_t* BuiltInText(UINT id, int slot) override { return LoadBuiltInString(g_setup.languageInstance, id, slot); }
};

}  // namespace

EngineMessages& SetupMessages() {
  // Built on first use, because BindEngine already asks for it during static initialization.
  static DialogMessages messages;
  return messages;
}

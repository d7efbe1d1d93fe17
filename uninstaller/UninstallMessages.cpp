#include "UninstallMessages.h"

#include "log/ProgressDisplay.h"
#include "log/EngineContext.h"
#include "foundation/FormatW.h"
#include "foundation/LoggedMessageBox.h"
#include "foundation/TextLayer.h"

namespace {

constexpr int kLoadedStringChars = 1024;
constexpr int kFormattedStringChars = 2048;

class PlainMessages : public EngineMessages {
 public:
  int Show(HWND owner, const wchar_t* text, const wchar_t* title, UINT flags) override {
    return LoggedMessageBox(owner, text, title, flags);
  }
  const wchar_t* Text(UINT id, int slot) override {
    if (slot < 0 || slot > 1) return kNullText;
    if (Sys::LoadStringW(Module(), id, slots_[slot], kLoadedStringChars) <= 0) return kNullText;
    return slots_[slot];
  }
  const wchar_t* FormatText(UINT id, va_list args) override {
    wchar_t format[kLoadedStringChars];
    if (Sys::LoadStringW(Module(), id, format, kLoadedStringChars) <= 0) return kNullText;
    FormatToBuffer(formatted_, kFormattedStringChars, format, args);
    return formatted_;
  }
  // The uninstaller's string table is its own and never translated.
  const wchar_t* BuiltInText(UINT id, int slot) override { return Text(id, slot); }

 private:
  static HINSTANCE Module() { return Engine().shared ? Engine().shared->languageInstance : nullptr; }
  wchar_t slots_[2][kLoadedStringChars] = {};
  wchar_t formatted_[kFormattedStringChars] = {};
};

// The uninstaller copies nothing and runs none of the later steps: it has no copy or status dialog to show.
class NoProgressDisplay : public ProgressDisplay {
 public:
  bool Attach(HWND) override { return false; }
  void ShowFile(const wchar_t*, const wchar_t*) override {}
  void ShowTotalPercent(int) override {}
  void ShowFilePercent(int) override {}
  void ShowStatus(HWND, const wchar_t*) override {}
};

}  // namespace

ProgressDisplay& UninstallProgressDisplay() {
  static NoProgressDisplay display;
  return display;
}

EngineMessages& UninstallMessages() {
  static PlainMessages messages;
  return messages;
}

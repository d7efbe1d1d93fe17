#include "ShellLink.h"

#include <type_traits>

#include <shlobj.h>

#include "log/EngineContext.h"
#include "../foundation/DiagnosticLog.h"
#include "../foundation/FormatW.h"
#include "../foundation/Handles.h"
#include "log/EngineMessages.h"
#include "log/UninstallLog.h"
#include "log/records/FileRecords.h"

namespace {

enum class LinkOutcome { Saved, TargetRefused, NotSaved, NoInterface };

// Text in the ANSI code page for the narrow interface; empty input stays empty.
class NarrowText {
 public:
  explicit NarrowText(const wchar_t* text) {
    if (text) WideCharToMultiByte(CP_ACP, 0, text, -1, text_, sizeof text_, nullptr, nullptr);
    text_[sizeof text_ - 1] = '\0';
  }
  const char* c_str() const { return text_; }

 private:
  char text_[2048] = {};
};

// Sets the link's properties through either interface: `Text` turns a wide argument into what the interface takes.
template <typename LinkInterfaceType, typename Text>
LinkOutcome FillAndSave(LinkInterfaceType* link, const wchar_t* target, const wchar_t* linkFile,
                        const wchar_t* description, const wchar_t* arguments, int iconIndex,
                        const wchar_t* workingFolder, const wchar_t* iconFile) {
  if (link->SetPath(Text(target).c_str()) != S_OK) return LinkOutcome::TargetRefused;
  if (description) link->SetDescription(Text(description).c_str());
  if (arguments) link->SetArguments(Text(arguments).c_str());
  if (iconIndex != 0 || iconFile) link->SetIconLocation(Text(iconFile ? iconFile : target).c_str(), iconIndex);
  if (workingFolder) link->SetWorkingDirectory(Text(workingFolder).c_str());
  UniqueComPtr<IPersistFile> file;
  if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Receive())))) {
    return LinkOutcome::NotSaved;
  }
  // Recorded before the link is saved, so that a setup stopped in between leaves nothing the log does not name
  // (a record of a link never saved is simply done at removal). Through the narrow interface the record is added
  // as the narrow setup always did: without the look-up.
  RecordShortcut(linkFile, !std::is_same<LinkInterfaceType, IShellLinkA>::value);
  // The persistence interface takes wide paths on every system.
  return SUCCEEDED(file.Get()->Save(linkFile, TRUE)) ? LinkOutcome::Saved : LinkOutcome::NotSaved;
}

// The wide interface takes the arguments as they are.
class WideText {
 public:
  explicit WideText(const wchar_t* text) : text_(text) {}
  const wchar_t* c_str() const { return text_; }

 private:
  const wchar_t* text_;
};

template <typename LinkInterfaceType, typename Text>
LinkOutcome MakeLink(REFIID interfaceId, const wchar_t* target, const wchar_t* linkFile, const wchar_t* description,
                     const wchar_t* arguments, int iconIndex, const wchar_t* workingFolder,
                     const wchar_t* iconFile) {
  UniqueComPtr<LinkInterfaceType> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, interfaceId,
                              reinterpret_cast<void**>(link.Receive()))) ||
      !link) {
    return LinkOutcome::NoInterface;
  }
  return FillAndSave<LinkInterfaceType, Text>(link.Get(), target, linkFile, description, arguments, iconIndex,
                                              workingFolder, iconFile);
}

// Records the saved link, or asks whether the installation goes on without it.
bool FinishLink(LinkOutcome outcome, const wchar_t* linkFile, bool narrow) {
  if (outcome == LinkOutcome::Saved) {
    Diag::Line(L"Shortcut %s: made", linkFile);
    return true;
  }
  if (outcome == LinkOutcome::TargetRefused) {
    Diag::Line(L"Shortcut %s: not made, the shell refused its target", linkFile);
    return false;
  }
  Diag::Line(L"Shortcut %s: could not be saved", linkFile);
  WString text;
  FormatW(text, L"%s\n\nDo you want to continue installation?", linkFile);
  const wchar_t* caption = narrow ? L"Error in creating file link (A)" : L"Error in creating file link";
  return ShowMessage(Shared().mainWindow, text.c_str(), caption, kQuestionBoxFlags) == IDYES;
}

}  // namespace

bool CreateFileLinkThrough(LinkInterface through, const wchar_t* target, const wchar_t* linkFile,
                           const wchar_t* description, const wchar_t* arguments, int iconIndex,
                           const wchar_t* workingFolder, const wchar_t* iconFile) {
  if (!target || !linkFile) return false;
  const bool narrow = through == LinkInterface::Narrow;
  const LinkOutcome outcome =
      narrow ? MakeLink<IShellLinkA, NarrowText>(IID_IShellLinkA, target, linkFile, description, arguments, iconIndex,
                                                 workingFolder, iconFile)
             : MakeLink<IShellLinkW, WideText>(IID_IShellLinkW, target, linkFile, description, arguments, iconIndex,
                                               workingFolder, iconFile);
  return FinishLink(outcome, linkFile, narrow);
}

bool CreateFileLink(const wchar_t* target, const wchar_t* linkFile, const wchar_t* description,
                    const wchar_t* arguments, int iconIndex, const wchar_t* workingFolder, const wchar_t* iconFile) {
  if (!target || !linkFile) return false;
  const LinkOutcome wide = MakeLink<IShellLinkW, WideText>(IID_IShellLinkW, target, linkFile, description, arguments,
                                                           iconIndex, workingFolder, iconFile);
  if (wide != LinkOutcome::NoInterface) return FinishLink(wide, linkFile, false);
  return CreateFileLinkThrough(LinkInterface::Narrow, target, linkFile, description, arguments, iconIndex,
                               workingFolder, iconFile);
}

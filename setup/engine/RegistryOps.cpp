#include "RegistryOps.h"

#include <cstdarg>
#include <cwchar>
#include <vector>

#include "log/EngineContext.h"
#include "../foundation/DiagnosticLog.h"
#include "../foundation/FaultSeam.h"
#include "../foundation/FormatW.h"
#include "../foundation/Handles.h"
#include "../foundation/TextLayer.h"
#include "../foundation/WString.h"
#include "log/EngineMessages.h"
#include "log/EarlierValueRecords.h"
#include "log/UninstallLog.h"
#include "log/records/RegistryRecords.h"

const wchar_t kRegistryQuestionTitle[] = L"UIFuncsions";

namespace {

// Yes/No, No the default, question icon; no owner and not topmost.
constexpr UINT kRegistryQuestionFlags = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2;  // 0x124
constexpr int kQuestionChars = 1024;

// The narrowest access that lets a value be written (0x2); write access (0x20006) is the second try.
constexpr REGSAM kFirstAccess = KEY_SET_VALUE;
constexpr REGSAM kSecondAccess = KEY_WRITE;

const wchar_t kCreateKeyQuestion[] =
    L"Setup::CreateKey\nError in creating Registry Key ( %d )\nRoot  : '%s'\nKey   : '%s'\n"
    L"Do you want to skip the error and continue installation?";
const wchar_t kSetValueKeyQuestion[] =
    L"Setup::SetValue\nError in creating Registry Key ( %d ), mask %x\nRoot : '%s'\nKey  : '%s'\n"
    L"Do you want to skip the error and continue installation?";
const wchar_t kSetValueValueQuestion[] =
    L"Setup::SetValue\nError in setting Registry Key Value ( %d )\nRoot  : '%s'\nKey   : '%s'\nValue : '%s'\n"
    L"Do you want to skip the error and continue installation?";
const wchar_t kSetValueDWKeyQuestion[] =
    L"Setup::SetValueDW\nError in creating Registry Key ( %d )\nRoot  : '%s'\nKey   : '%s'\n"
    L"Do you want to skip the error and continue installation?";
const wchar_t kSetValueDWValueQuestion[] =
    L"Setup::SetValueDW\nError in creating Registry Key Value( %d )\nRoot  : '%s'\nKey   : '%s'\nValue : '%s'\n"
    L"Do you want to skip the error and continue installation?";

const wchar_t* Shown(const wchar_t* text) { return text ? text : L""; }

// True when the user chooses to skip the failure; without prompts a failure stays a failure.
bool AskSkip(const wchar_t* format, ...) {
  if (!MessageShown(MessageRule::NotWhenQuiet)) return false;
  wchar_t text[kQuestionChars];
  va_list args;
  va_start(args, format);
  FormatToBuffer(text, kQuestionChars, format, args);
  va_end(args);
  return ShowMessage(nullptr, text, kRegistryQuestionTitle, kRegistryQuestionFlags) == IDYES;
}

// Opens or creates the key, first with set-value access and then with write access. `shownMask` receives
// the last mask tried, view included.
LONG OpenOrCreateKey(HKEY root, DWORD view, const wchar_t* keyPath, UniqueRegKey& key, DWORD* disposition,
                     REGSAM* shownMask) {
  *disposition = 0;
  *shownMask = view | kFirstAccess;
  if (!keyPath) return ERROR_INVALID_PARAMETER;
  if (ShouldFailOperation(FaultOperation::Registry)) return ERROR_WRITE_FAULT;
  const REGSAM systemView = SystemViewAccess(view);
  LONG status = Sys::RegCreateKeyExW(root, keyPath, 0, nullptr, 0, systemView | kFirstAccess, nullptr,
                                     key.Receive(), disposition);
  if (status == ERROR_SUCCESS) return status;
  *shownMask = view | kSecondAccess;
  status = Sys::RegCreateKeyExW(root, keyPath, 0, nullptr, 0, systemView | kSecondAccess, nullptr, key.Receive(),
                                disposition);
  return status;
}

// A record text longer than the log holds would be cut and could name another key, which the uninstaller
// would then delete: such keys and values are not recorded.
bool FitsLogRecord(const wchar_t* text) { return wcsnlen(text, kLogTextChars + 1) <= kLogTextChars; }

void LogKey(HKEY root, DWORD view, const wchar_t* keyPath, DWORD kind = kLogKindRegistryKey) {
  if (!FitsLogRecord(keyPath)) return;
  RecordRegistryKey(root, view, keyPath, kind);
}

// Records the value before it is written, so that a setup stopped in between leaves nothing the log does not
// name: as written (kind 16) when it is not there, or with its earlier data (kind 27) when it is, so that the
// uninstaller puts that back. The first record of a value decides: one an earlier run of this installation wrote
// (an upgrade continues its log) keeps the value the product's.
void LogValueBeforeWrite(HKEY root, DWORD view, const wchar_t* keyPath, const wchar_t* valueName, bool keyIsNew) {
  WString text(keyPath);
  text.Append(L"\\");
  text.Append(Shown(valueName));
  if (!FitsLogRecord(text.c_str())) return;
  const DWORD rootIndex = GetRootIndex(root);
  const DWORD writtenKind = LogKindForView(kLogKindRegistryValue, view);
  const DWORD thereBeforeKind = LogKindForView(kLogKindRegistryValueThereBefore, view);
  if (LogFindRecord(writtenKind, text.c_str(), &rootIndex, false) ||
      LogFindRecord(thereBeforeKind, text.c_str(), &rootIndex, false)) {
    return;
  }
  // With one registry view the records of either side name the same value: the 64-bit half of a both-views write
  // finds what its 32-bit half made.
  if (!HasTwoRegistryViews() && (LogFindRecord(writtenKind ^ kLogKind64BitSide, text.c_str(), &rootIndex, false) ||
                     LogFindRecord(thereBeforeKind ^ kLogKind64BitSide, text.c_str(), &rootIndex, false))) {
    return;
  }
  if (!keyIsNew) {
    UniqueRegKey key;
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (Sys::RegOpenKeyExW(root, keyPath, 0, SystemViewAccess(view) | KEY_QUERY_VALUE, key.Receive()) ==
            ERROR_SUCCESS &&
        Sys::RegQueryValueExW(key.Get(), Shown(valueName), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
      std::vector<BYTE> data(size > kValueDataMaxBytes ? 0 : size + sizeof(wchar_t));
      DWORD read = static_cast<DWORD>(data.size());
      if (data.empty() || Sys::RegQueryValueExW(key.Get(), Shown(valueName), nullptr, &type, data.data(), &read) !=
                              ERROR_SUCCESS) {
        read = kValueDataMaxBytes + 1;  // too long to keep, or changed meanwhile: the value is kept as it is
      }
      Diag::Line(L"Registry value %s\\%s was there before: its data is recorded to be put back", GetRootName(root),
                 text.c_str());
      LogValueThereBefore(thereBeforeKind, text.c_str(), rootIndex, type, data.data(), read);
      return;
    }
  }
  RecordRegistryValue(root, view, text.c_str());
}

// Records a key the write is about to make, before it is made, so that a setup stopped in between leaves nothing
// the log does not name: only a key that is not there is the installation's.
void RecordKeyIfMissing(HKEY root, DWORD view, const wchar_t* keyPath) {
  if (!keyPath) return;
  UniqueRegKey key;
  if (Sys::RegOpenKeyExW(root, keyPath, 0, SystemViewAccess(view) | KEY_QUERY_VALUE, key.Receive()) ==
      ERROR_FILE_NOT_FOUND) {
    LogKey(root, view, keyPath);
  }
}

const wchar_t* ViewName(DWORD view) {
  return view == kRegView64 ? L" [64-bit view]" : view == kRegView32 ? L" [32-bit view]" : L"";
}

// Logs a failed write with the system's text for `status`, and whether the user chose to skip it.
bool ReportFailure(const wchar_t* what, HKEY root, DWORD view, const wchar_t* keyPath, const wchar_t* valueName,
                   LONG status, bool skipped) {
  wchar_t object[kQuestionChars];
  FormatToBufferF(object, kQuestionChars, L"%s\\%s%s%s%s", GetRootName(root), Shown(keyPath),
                  valueName ? L"\\" : L"", valueName ? valueName : L"", ViewName(view));
  Diag::Failure(what, object, static_cast<DWORD>(status));
  if (skipped) Diag::Line(L"The failure was skipped at the user's choice");
  return skipped;
}

// Runs a step in one view, or with both views in the 32-bit view and then, when that succeeded, the 64-bit one.
template <typename Step>
bool InEachView(DWORD view, Step step) {
  if (view != kRegViewBoth) return step(view);
  return step(kRegView32) && step(kRegView64);
}

bool CreateKeyInView(HKEY root, DWORD view, const wchar_t* keyPath, bool log) {
  UniqueRegKey key;
  DWORD disposition = 0;
  REGSAM mask = 0;
  if (log) RecordKeyIfMissing(root, view, keyPath);
  const LONG status = OpenOrCreateKey(root, view, keyPath, key, &disposition, &mask);
  if (status != ERROR_SUCCESS) {
    return ReportFailure(L"creating registry key", root, view, keyPath, nullptr, status,
                         AskSkip(kCreateKeyQuestion, static_cast<int>(status), GetRootName(root), Shown(keyPath)));
  }
  key.Reset();
  Diag::Line(L"Registry key %s\\%s%s: %s", GetRootName(root), Shown(keyPath), ViewName(view),
             disposition == REG_CREATED_NEW_KEY ? L"created" : L"exists");
  return true;
}

struct ValueToWrite {
  DWORD type;
  const BYTE* data;
  DWORD size;
  const wchar_t* keyQuestion;
  bool keyQuestionShowsMask;  // the text-value question also names the access mask tried
  const wchar_t* valueQuestion;
  bool logValue;
};

bool WriteValueInView(HKEY root, DWORD view, const wchar_t* keyPath, const wchar_t* valueName,
                      const ValueToWrite& value, bool logKey) {
  UniqueRegKey key;
  DWORD disposition = 0;
  REGSAM mask = 0;
  // Only a key this call makes is the installation's to remove.
  if (logKey) RecordKeyIfMissing(root, view, keyPath);
  LONG status = OpenOrCreateKey(root, view, keyPath, key, &disposition, &mask);
  if (status != ERROR_SUCCESS) {
    const bool skipped =
        value.keyQuestionShowsMask
            ? AskSkip(value.keyQuestion, static_cast<int>(status), static_cast<unsigned>(mask), GetRootName(root),
                      Shown(keyPath))
            : AskSkip(value.keyQuestion, static_cast<int>(status), GetRootName(root), Shown(keyPath));
    return ReportFailure(L"creating registry key", root, view, keyPath, nullptr, status, skipped);
  }
  if (value.logValue) LogValueBeforeWrite(root, view, keyPath, valueName, disposition == REG_CREATED_NEW_KEY);
  status = value.data ? Sys::RegSetValueExW(key.Get(), Shown(valueName), 0, value.type, value.data, value.size)
                      : ERROR_INVALID_PARAMETER;
  key.Reset();
  if (status != ERROR_SUCCESS) {
    return ReportFailure(L"setting registry value", root, view, keyPath, Shown(valueName), status,
                         AskSkip(value.valueQuestion, static_cast<int>(status), GetRootName(root), Shown(keyPath),
                                 Shown(valueName)));
  }
  if (value.type == REG_DWORD && value.size == sizeof(DWORD)) {
    DWORD number;
    memcpy(&number, value.data, sizeof number);
    Diag::Line(L"Registry value %s\\%s\\%s%s = %lu", GetRootName(root), Shown(keyPath), Shown(valueName),
               ViewName(view), static_cast<unsigned long>(number));
  } else {
    Diag::Line(L"Registry value %s\\%s\\%s%s = \"%s\"", GetRootName(root), Shown(keyPath), Shown(valueName),
               ViewName(view), reinterpret_cast<const wchar_t*>(value.data));
  }
  return true;
}

}  // namespace

namespace Setup {

bool CreateKey(HKEY root, DWORD view, const wchar_t* keyPath, bool log) {
  return InEachView(view, [&](DWORD one) { return CreateKeyInView(root, one, keyPath, log); });
}

bool CreateKey(HKEY root, const wchar_t* keyPath, bool log) { return CreateKey(root, kRegViewDefault, keyPath, log); }

bool SetValue(HKEY root, DWORD view, const wchar_t* keyPath, const wchar_t* valueName, const wchar_t* text,
              bool logKey, bool logValue) {
  // The text with its terminator; a missing text is refused by the write and reported as such.
  const size_t length = text ? wcslen(text) : 0;
  const ValueToWrite value = {REG_SZ, reinterpret_cast<const BYTE*>(text),
                              static_cast<DWORD>((length + 1) * sizeof(wchar_t)), kSetValueKeyQuestion, true,
                              kSetValueValueQuestion, logValue};
  return InEachView(view, [&](DWORD one) { return WriteValueInView(root, one, keyPath, valueName, value, logKey); });
}

bool SetValue(HKEY root, const wchar_t* keyPath, const wchar_t* valueName, const wchar_t* text, bool logKey,
              bool logValue) {
  return SetValue(root, kRegViewDefault, keyPath, valueName, text, logKey, logValue);
}

bool SetValueDW(HKEY root, DWORD view, const wchar_t* keyPath, const wchar_t* valueName, DWORD number,
                bool logKey) {
  const ValueToWrite value = {REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number),
                              kSetValueDWKeyQuestion, false, kSetValueDWValueQuestion, false};
  return InEachView(view, [&](DWORD one) { return WriteValueInView(root, one, keyPath, valueName, value, logKey); });
}

bool SetValueDW(HKEY root, const wchar_t* keyPath, const wchar_t* valueName, DWORD number, bool logKey) {
  return SetValueDW(root, kRegViewDefault, keyPath, valueName, number, logKey);
}

}  // namespace Setup

void LogRegistryKey(HKEY root, DWORD view, const wchar_t* keyPath) {
  if (!keyPath) return;
  if (view == kRegViewBoth) {
    LogKey(root, kRegView32, keyPath);
    LogKey(root, kRegView64, keyPath);
    return;
  }
  LogKey(root, view, keyPath);
}

void LogRegistryContainer(HKEY root, DWORD view, const wchar_t* keyPath) {
  if (!keyPath) return;
  if (view == kRegViewBoth) {
    LogKey(root, kRegView32, keyPath, kLogKindRegistryContainer);
    LogKey(root, kRegView64, keyPath, kLogKindRegistryContainer);
    return;
  }
  LogKey(root, view, keyPath, kLogKindRegistryContainer);
}

#include "RegistryScope.h"

#include <cwchar>
#include <string>
#include <vector>

#include "ProductNames.h"

namespace {

using Components = std::vector<std::wstring>;

constexpr wchar_t kMakerName[] = L"Tarvel";
constexpr wchar_t kShellExtensionClsid[] = L"{5e1f0c3a-9b27-4d6e-8a41-2c7d93b0f615}";
// The product's own file types and document classes.
constexpr const wchar_t* kProductTypes[] = {L".tqc", L".kbb", L".qsa", L"Quellsafe.Document", L"QSArchive.Document"};
// Handlers and verbs of the product under other classes begin with this.
constexpr wchar_t kProductHandlerPrefix[] = L"QS";
constexpr wchar_t kWipeVerb[] = L"YQSWipe";
constexpr wchar_t kRecycleBinClsid[] = L"{645FF040-5081-101B-9F08-00AA002F954E}";
// The product's entry in the list of installed programs, its programs under "App Paths" and "Applications", and
// its logon notification.
constexpr wchar_t kProductName[] = L"Quellsafe";
constexpr const wchar_t* kProductPrograms[] = {L"Quellsafe.exe", L"QSWipe.exe", L"QSArchive.exe"};
constexpr wchar_t kLogonNotification[] = L"QSWipe";
// Keys below the maker's that the family's products share: the wipe utility's settings (also those of a wipe
// utility installed on its own) and the family's language.
constexpr const wchar_t* kFamilyKeys[] = {L"QSWipe", L"DezUded"};

bool Same(const std::wstring& a, const wchar_t* b) { return lstrcmpiW(a.c_str(), b) == 0; }

bool Is(const Components& c, size_t index, const wchar_t* name) { return c.size() > index && Same(c[index], name); }

// "ControlSet001" and the like: the control sets that "CurrentControlSet" stands for.
bool IsNumberedControlSet(const std::wstring& name) {
  if (name.size() != 13 || _wcsnicmp(name.c_str(), L"ControlSet", 10) != 0) return false;
  for (size_t i = 10; i < name.size(); ++i)
    if (name[i] < L'0' || name[i] > L'9') return false;
  return true;
}

// The key path as components of one spelling: the classes root and a user's "Software\Classes" become
// "SOFTWARE\Classes\...", a key under HKEY_USERS drops the user, "Wow6432Node" is left out and a numbered control
// set is the current one. False for a path that is empty, starts with a backslash or has an empty component.
bool Canonical(HKEY root, const wchar_t* keyPath, Components* out) {
  out->clear();
  if (!keyPath || !*keyPath || keyPath[0] == L'\\') return false;
  Components parts;
  std::wstring part;
  for (const wchar_t* p = keyPath;; ++p) {
    if (*p == L'\\' || *p == L'\0') {
      if (part.empty()) {
        if (*p == L'\0' && !parts.empty()) break;  // one closing backslash
        return false;
      }
      parts.push_back(part);
      part.clear();
      if (*p == L'\0') break;
    } else {
      part += *p;
    }
  }
  if (root == HKEY_USERS) {
    parts.erase(parts.begin());
    if (parts.empty()) return false;
  } else if (root == HKEY_CLASSES_ROOT) {
    parts.insert(parts.begin(), {L"SOFTWARE", L"Classes"});
  } else if (root != HKEY_CURRENT_USER && root != HKEY_LOCAL_MACHINE) {
    return false;
  }
  for (const std::wstring& name : parts) {
    if (Same(name, L"Wow6432Node")) continue;
    out->push_back(name);
  }
  if (Is(*out, 0, L"SYSTEM") && out->size() > 1 && IsNumberedControlSet((*out)[1])) (*out)[1] = L"CurrentControlSet";
  return !out->empty();
}

bool IsProductProgram(const std::wstring& name) {
  for (const wchar_t* program : kProductPrograms)
    if (Same(name, program)) return true;
  return false;
}

bool IsProductType(const std::wstring& name) {
  for (const wchar_t* type : kProductTypes)
    if (Same(name, type)) return true;
  return false;
}

// Inside the classes: the product's types, the application entry, its shell extension, and the product's
// handlers and verbs under other classes. `c` starts after "SOFTWARE\Classes".
bool IsProductClassKey(const Components& c) {
  if (c.empty()) return false;
  if (IsProductType(c[0])) return true;
  if (Is(c, 0, L"Applications") && c.size() >= 2 && IsProductProgram(c[1])) return true;
  if (Is(c, 0, L"CLSID") && Is(c, 1, kShellExtensionClsid)) return true;
  if (Is(c, 0, L"CLSID") && Is(c, 1, kRecycleBinClsid) && Is(c, 2, L"Shell") && Is(c, 3, kWipeVerb)) return true;
  // "<class>\shellex\<handler kind>\QS...", such as "*\shellex\ContextMenuHandlers\QSShellMenu".
  return c.size() >= 4 && Same(c[1], L"shellex") &&
         _wcsnicmp(c[3].c_str(), kProductHandlerPrefix, wcslen(kProductHandlerPrefix)) == 0;
}

bool IsFamilyKey(const Components& c) {
  if (c.size() != 3 || !Is(c, 0, L"SOFTWARE") || !Is(c, 1, kMakerName)) return false;
  for (const wchar_t* name : kFamilyKeys)
    if (Same(c[2], name)) return true;
  return false;
}

// Keys that are the product's own, with everything below them. The maker's key itself holds the family's other
// products, and so do the family's keys in it: they are only containers.
bool IsProductKey(const Components& c) {
  if (Is(c, 0, L"SOFTWARE") && Is(c, 1, kMakerName)) return c.size() >= 3 && !IsFamilyKey(c);
  if (Is(c, 0, L"SOFTWARE") && Is(c, 1, L"Classes"))
    return IsProductClassKey(Components(c.begin() + 2, c.end()));
  if (Is(c, 0, L"SOFTWARE") && Is(c, 1, L"Microsoft") && Is(c, 2, L"Windows") && Is(c, 3, L"CurrentVersion")) {
    if (Is(c, 4, L"Uninstall") && Is(c, 5, kProductName)) return true;
    if (Is(c, 4, L"App Paths") && c.size() >= 6 && IsProductProgram(c[5])) return true;
    if (Is(c, 4, L"Explorer") && Is(c, 5, L"FileExts") && c.size() >= 7 && IsProductType(c[6])) return true;
    return false;
  }
  if (Is(c, 0, L"SOFTWARE") && Is(c, 1, L"Microsoft") && Is(c, 2, L"Windows NT") && Is(c, 3, L"CurrentVersion") &&
      Is(c, 4, L"Winlogon") && Is(c, 5, L"Notify") && Is(c, 6, kLogonNotification)) {
    return true;
  }
  if (!Is(c, 0, L"SYSTEM") || !Is(c, 1, L"CurrentControlSet") || !Is(c, 2, L"Services")) return false;
  // Windows 95/98/Me registers its drivers' virtual devices one level down, under "VxD".
  if (Is(c, 3, L"VxD")) return c.size() >= 5 && IsProductServiceName(c[4].c_str());
  return c.size() >= 4 && IsProductServiceName(c[3].c_str());
}

// Keys the setup may have had to create on the way to its own: a class key, its "shellex" key and a handler list
// in it, the Recycle Bin's class and "Shell" keys, the maker's key and the family's keys in it, the logon
// notifications' list, the list of virtual devices of 95/98/Me.
bool IsContainerKey(const Components& c) {
  if (Is(c, 0, L"SOFTWARE") && Is(c, 1, kMakerName)) return c.size() == 2 || IsFamilyKey(c);
  if (Is(c, 0, L"SOFTWARE") && Is(c, 1, L"Classes") && c.size() >= 3) {
    const Components k(c.begin() + 2, c.end());
    if (Is(k, 0, L"CLSID")) return k.size() >= 2 && k.size() <= 3 && Same(k[1], kRecycleBinClsid) &&
                                   (k.size() == 2 || Same(k[2], L"Shell"));
    return k.size() == 1 || (Same(k[1], L"shellex") && k.size() <= 3);
  }
  if (c.size() == 4 && Is(c, 0, L"SYSTEM") && Is(c, 1, L"CurrentControlSet") && Is(c, 2, L"Services") &&
      Is(c, 3, L"VxD")) {
    return true;
  }
  return c.size() == 6 && Is(c, 0, L"SOFTWARE") && Is(c, 1, L"Microsoft") && Is(c, 2, L"Windows NT") &&
         Is(c, 3, L"CurrentVersion") && Is(c, 4, L"Winlogon") && Is(c, 5, L"Notify");
}

}  // namespace

bool MayDeleteRegistryKey(HKEY root, const wchar_t* keyPath) {
  Components c;
  return Canonical(root, keyPath, &c) && IsProductKey(c);
}

bool MayRemoveEmptyRegistryKey(HKEY root, const wchar_t* keyPath) {
  Components c;
  return Canonical(root, keyPath, &c) && (IsContainerKey(c) || IsProductKey(c));
}

bool IsSystemRegistryLink(HKEY root, const wchar_t* keyPath) {
  // Only administrators and the system make links among the machine's keys; a user's own keys are the user's to
  // link anywhere, the machine's keys included.
  if (root != HKEY_LOCAL_MACHINE && root != HKEY_CLASSES_ROOT) return false;
  Components c;
  if (!Canonical(root, keyPath, &c)) return false;
  // Above the product's places: "App Paths" and the classes of the 32-bit view are links to the keys the two views
  // share, "CurrentControlSet" one to the control set in use. At or below a product key or a container, none is.
  return !IsProductKey(c) && !IsContainerKey(c);
}

bool MayDeleteRegistryValue(HKEY root, const wchar_t* keyPath, const wchar_t* valueName) {
  Components c;
  if (!Canonical(root, keyPath, &c)) return false;
  // The family's keys hold values of the product's own, each recorded by itself.
  if (IsProductKey(c) || IsFamilyKey(c)) return true;
  // Single values in lists of the system: the product's start-up programs and its approved shell extension.
  if (!valueName || !*valueName) return false;
  const bool currentVersion =
      Is(c, 0, L"SOFTWARE") && Is(c, 1, L"Microsoft") && Is(c, 2, L"Windows") && Is(c, 3, L"CurrentVersion");
  if (currentVersion && c.size() == 5 && Is(c, 4, L"Run")) return true;
  return currentVersion && c.size() == 6 && Is(c, 4, L"Shell Extensions") && Is(c, 5, L"Approved") &&
         lstrcmpiW(valueName, kShellExtensionClsid) == 0;
}

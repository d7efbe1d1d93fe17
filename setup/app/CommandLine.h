#pragma once
// The setup's command-line switches.
class CSetupApp;

// How rejections reach the user; tests replace it.
struct UsagePresenter {
  void (*showInViewer)(const wchar_t* title, const wchar_t* text);
  void (*showErrorBox)(const wchar_t* title, const wchar_t* text);
};
UsagePresenter& ActiveUsagePresenter();

// Parses the command line without the program name into the application object.
// True when accepted; a rejection has shown its message and set usageShown.
bool ParseCommandLine(CSetupApp& app, const wchar_t* commandLine);
// Whether the command line holds the token "-C" (values in quotes skipped), wherever it stands: a run that only
// checks shows no window, not even for a token the parser rejects before it reaches "-C".
bool CommandLineAsksCheckOnly(const wchar_t* commandLine);
// Handles "-NO <utility name>": returns the position after the value, or nullptr when not handled.
const wchar_t* ParseExcludeSwitch(const wchar_t* token);
// Installs the -NO parser and its usage text in the application object.
void InstallExtraSwitches(CSetupApp& app);

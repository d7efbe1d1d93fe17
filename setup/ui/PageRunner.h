#pragma once
// Shows the setup's dialogs: every page and progress dialog passes through one common procedure that
// translates it, titles it, places it where the last page was, and paints the white header band.
#include <windows.h>

struct WizardRun;

// Result of RunPage when the language module has no such dialog.
constexpr INT_PTR kPageNotShown = -1;

// Dialogs, icons and strings come from the language module; the program itself until one is set.
HINSTANCE LanguageModule();

// Shows dialog `dialogId` of the language module modally, owned by the wizard owner, with pageProc behind
// the common procedure; parameter reaches pageProc with WM_INITDIALOG. The common procedure places, titles and
// heads the dialog as `run` says and keeps its position there. Returns what the page ended with.
INT_PTR RunPage(WizardRun& run, UINT dialogId, DLGPROC pageProc, LPARAM parameter);
// The run that RunPage was given for the dialog this thread shows: what its page procedure reads and sets.
WizardRun& PageRun();

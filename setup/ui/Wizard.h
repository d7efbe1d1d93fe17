#pragma once
// The wizard that collects the user's choices before the installation.

// Result codes of the wizard and its pages.
constexpr int kPageNext = 1;
constexpr int kPageCancel = 2;
constexpr int kPageBack = 4;
constexpr int kPageShowAgain = 12;
constexpr int kPageDownloadLanguage = 13;
constexpr int kWizardBackFromFirstPage = -1;

// Runs the wizard pages: 1 go on, 0 failed, 4 cancelled, -1 Back on the first page. In silent mode no page
// is shown: the chosen folder goes through the destination check.
int RunWizard();
// The ready page: 1 start, 2 the user confirmed the abort question, -1 Back.
int RunReadyPage();

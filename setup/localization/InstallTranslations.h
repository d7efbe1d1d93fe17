#pragma once
// The install step that copies the translations to the machine and records where the chosen language lies.
#include <windows.h>

// Copies the distribution's "Translation" folder and any downloaded language into the install folder, then
// writes "TranslationFolder" for the chosen language (empty for English). False when a copy or write fails.
bool InstallTranslations();

#include "UsageText.h"

#include "../components/UtilityCatalogue.h"
#include "../foundation/FormatW.h"

const wchar_t* UsageText() {
  return L"Usage :\n"
         L"> SETUP [-S] [[-Switch <Switch Value>] ...]\n"
         L"\n"
         L"   -S -  Silent setup with default values...\n"
         L"   -Q -  As -S, and no message waits: each is answered and logged...\n"
         L"   -F -  Force reboot in silent mode...\n"
         L"   -A -  Skip checking of Administrator Privileges...\n"
         L"   -C -  Check only: run the checks of a silent setup, change nothing...\n"
         L"   -Z -  Treat zero exit code as success...\n"
         L"           If so exit code 1 - error, 0 - success. \n"
         L"           Otherwise exit code 0 - error, 1 - success.\n"
         L"           In both case exit code 3 means - reboot is required.\n"
         L"\n"
         L"Use next switches to change default values... \n"
         L"\n"
         L"  Switch        Switch value           Example Value\n"
         L"   -P         \"Program folder\"      \"C:\\Program Files\\Vendor\\\"\n"
         L"   -G         \"Group folder\"        \"Product name\"\n"
         L"   -L         \"Log file\"            \"\\\\Server\\Logs\\setup.log\"\n";
}

// Assign replaces whatever the caller's string held; the names are then appended to it.
void BuildExtraUsageText(WString& text) {
  text.Assign(L"\n"
              L"Use next option to disable installation of embedded utilites... \n"
              L"\n"
              L"  Switch        Switch value           Example Value\n"
              L"   -NO         \"Utility name\"      -NO \"Wipe utilities\"\n"
              L"\n"
              L"  List of embedded utilities:\n");
  WString line;
  // Starts at 1, so catalogue entry 0 is never listed; line is only a scratch buffer, reformatted
  // on each pass.
  for (int i = 1; i < kUtilityCount; ++i) text.Append(FormatW(line, L"       \"%s\"\n", UtilityName(i)));
}

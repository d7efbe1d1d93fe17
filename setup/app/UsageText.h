#pragma once
// The fixed usage texts shown for a rejected command line.
class WString;

// The usage text: sixteen lines, each ended by "\n".
const wchar_t* UsageText();
// The extra usage text for -NO, listing the utilities that can be excluded.
void BuildExtraUsageText(WString& text);

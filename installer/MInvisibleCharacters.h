#pragma once

// Characters that show no mark, by which a name can read otherwise than its bytes or show no name
// at all. Pure functions, any thread.
namespace MInvisibleCharacters {

// Unicode's format characters (General_Category Cf, UnicodeData.txt of Unicode 15.0): they show
// nothing or change how the text around them reads (U+202E turns it around).
bool IsFormat(char32_t c);
// A format character, a control, a space of any script (U+00A0 among them) or a filler that
// scripts draw as nothing (U+3164).
bool ShowsNoMark(char32_t c);

}  // namespace MInvisibleCharacters

#pragma once

// Test helpers that turn MString into standard strings, so assertions compare and print texts.
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>

#include "core/MString.h"

// The code units of a string.
inline std::u16string U16(MString const& s) {
  std::u16string out;
  for (int i = 0; i < s.GetLength(); ++i) out.push_back(static_cast<char16_t>(s[i].code));
  return out;
}

// Units 1-0x7E as characters, every other unit as \uXXXX: readable in failure messages.
inline std::string Text(MString const& s) {
  std::string out;
  for (int i = 0; i < s.GetLength(); ++i) {
    unsigned short u = s[i].code;
    if (u >= 1 && u < 0x7F) {
      out.push_back(static_cast<char>(u));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04X", u);
      out += hex;
    }
  }
  return out;
}

// A heap string holding the given code units (zero units included).
inline MString Wide(std::u16string_view units) {
  MString s;
  s.PrepareToModifyAndResize(static_cast<int>(units.size()) + 1);
  MChar* w = s.GetUnicodeBuffer();
  for (std::size_t i = 0; i < units.size(); ++i) w[i] = MChar(static_cast<unsigned short>(units[i]));
  s.SetLength(static_cast<int>(units.size()));
  return s;
}

inline void PrintTo(MString const& s, std::ostream* os) { *os << '"' << Text(s) << '"'; }

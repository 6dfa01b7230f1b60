#pragma once

// Font tests: FreeType started for the test and the committed DejaVu Sans Mono face at a size.
#include <gtest/gtest.h>

#include "draw/MFont.h"

namespace mdtest {

// Loads the fixture face at a pixel height (FreeType must run).
inline void LoadFixtureFont(MFont& font, int pixels) {
  MFontDescriptor descriptor;
  descriptor.filePath = MString(M_FONT_FIXTURE);
  font.Load(descriptor);
  font.SetSize(-pixels, 0);
}

class FontTest : public ::testing::Test {
protected:
  void SetUp() override {
    MFontLibrary::Start();
    LoadFixtureFont(font, 16);
  }
  int Advance(char c) {
    MChar ch(c);
    return font.GetCharacter(ch).advanceX;
  }
  MFont font;
};

}  // namespace mdtest

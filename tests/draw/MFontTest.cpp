#include "draw/MFont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/MException.h"
#include "draw/MAlphaMask.h"
#include "tests/support/MFontTestUtil.h"
#include "tests/support/MTempFolder.h"
#include "tests/support/MTestText.h"
#include "tests/support/MFileBytes.h"

namespace {

using mdtest::FontTest;

std::vector<unsigned char> ReadFile(std::string const& path) {
  std::string const bytes = ReadFileBytes(path);
  return {bytes.begin(), bytes.end()};
}

TEST_F(FontTest, CharactersFrom256OnLiveInTheMapApartFromTheDirectSlots) {
  MChar zero(0), big(256), omega(0x3A9), a('a');
  MFontCharacter* recordZero = &font.GetCharacter(zero);
  MFontCharacter* recordBig = &font.GetCharacter(big);
  EXPECT_NE(recordZero, recordBig);
  MFontCharacter& first = font.GetCharacter(omega);
  EXPECT_EQ(&font.GetCharacter(omega), &first);  // cached, not grabbed again
  EXPECT_EQ(&font.GetCharacter(big), recordBig);
  EXPECT_EQ(first.valid, 1);
  ASSERT_NE(first.mask, nullptr);
  EXPECT_NE(first.mask->GetLineList(), nullptr);  // glyph masks carry their spans
  EXPECT_EQ(&font.GetCharacter(a), &font.GetCharacter(a));
}

TEST_F(FontTest, SpaceHasAnAdvanceButNoMask) {
  MChar space(' '), letter('A');
  MFontCharacter& blank = font.GetCharacter(space);
  EXPECT_GT(blank.advanceX, 0);
  EXPECT_EQ(blank.mask, nullptr);
  MFontCharacter& glyph = font.GetCharacter(letter);
  ASSERT_NE(glyph.mask, nullptr);
  // The mask's top is measured from the top of the line: a capital sits just below the ascender.
  EXPECT_GE(glyph.top, 0);
  EXPECT_LT(glyph.top + glyph.mask->GetHeight(), font.GetLineHeight());
}

TEST_F(FontTest, SizesInPointsAndInPixels) {
  // The metrics of the face's own tables, at 16 pixels.
  EXPECT_EQ(font.GetAscender(), 15);
  EXPECT_EQ(font.GetDescent(), 4);
  EXPECT_EQ(font.GetLineHeight(), 19);
  // Points at the default 72 dpi: 12 points are 12 pixels, and width 0 follows the height.
  font.SetSize(12, 0);
  int const ascender = font.GetAscender(), descent = font.GetDescent(), line = font.GetLineHeight();
  int const m = Advance('M');
  font.SetSize(-12, 0);
  EXPECT_EQ(font.GetAscender(), ascender);
  EXPECT_EQ(font.GetDescent(), descent);
  EXPECT_EQ(font.GetLineHeight(), line);
  EXPECT_EQ(Advance('M'), m);
  EXPECT_LT(line, 19);
  font.SetSize(12, 24);  // twice as wide
  EXPECT_GT(Advance('M'), m + m / 2);
  EXPECT_EQ(font.GetSizeHeight(), 12);
  EXPECT_EQ(font.GetSizeWidth(), 24);
}

TEST_F(FontTest, RefusedSizesThrowAndEmptyTheCache) {
  MFont empty;
  try {
    empty.SetSize(12, 0);
    FAIL() << "no face, no size";
  } catch (MException& e) {
    EXPECT_EQ(Text(e.message), "Unable to accept required font size.");
  }
  // Mixed signs would reach FreeType as a wrapped, giant pixel count; NaN and sizes past 16 bits
  // are refused as well. The font keeps working at its last size.
  for (auto [height, width] : {std::pair{16.0, -5.0}, {-16.0, 5.0}, {std::nan(""), 0.0}, {1e6, 0.0}, {-1e6, 0.0}}) {
    try {
      font.SetSize(height, width);
      ADD_FAILURE() << height << " x " << width;
    } catch (MException& e) {
      EXPECT_EQ(Text(e.message), "Unable to accept required font size.");
    }
    EXPECT_EQ(font.GetLineHeight(), 19);
  }
  MChar c('x');
  EXPECT_EQ(empty.GetCharacter(c).mask, nullptr);  // no face: an empty glyph, no crash
  EXPECT_EQ(empty.GetCharacter(c).advanceX, 0);
}

TEST_F(FontTest, ExtraAdvanceRoundsUpAndUpperCaseDrawsCapitals) {
  int const plain = Advance('i');
  font.extraAdvance = 0.25f;
  font.ClearGlyphs();
  EXPECT_EQ(Advance('i'), plain + 1);
  font.extraAdvance = 0;
  font.ClearGlyphs();
  font.upperCase = 1;
  MChar c('q');
  MFontCharacter& q = font.GetCharacter(c);
  EXPECT_EQ(c.code, 'Q');
  MChar capital('Q');
  EXPECT_EQ(&q, &font.GetCharacter(capital));
}

TEST_F(FontTest, StyleEmulationSetsTheMissingBitsOnce) {
  ASSERT_EQ(font.style, 0);
  MChar m('M');
  int const plain = font.GetCharacter(m).advanceX;
  int const plainWidth = font.GetCharacter(m).mask->GetWidth();
  font.SetStyleEmulation(1, 1);
  EXPECT_EQ(font.style, MFontDescriptor::Bold | MFontDescriptor::Italic);
  int const styled = font.GetCharacter(m).advanceX;
  int const styledWidth = font.GetCharacter(m).mask->GetWidth();
  EXPECT_GE(styled, plain + plain / 5);  // stretched by 1.25
  EXPECT_GT(styledWidth, plainWidth);    // stretched and sheared
  // The bits are set now: a second call leaves the transform as it is (it does not compound).
  font.SetStyleEmulation(1, 1);
  EXPECT_EQ(font.style, MFontDescriptor::Bold | MFontDescriptor::Italic);
  EXPECT_EQ(font.GetCharacter(m).advanceX, styled);
  EXPECT_EQ(font.GetCharacter(m).mask->GetWidth(), styledWidth);
  // A new load starts from the face's own bits.
  mdtest::LoadFixtureFont(font, 16);
  EXPECT_EQ(font.style, 0);
  EXPECT_EQ(font.GetCharacter(m).advanceX, plain);
}

TEST_F(FontTest, FamilyNamesTakeUnusualStyleNames) {
  struct Case {
    std::string file;
    char const* family;
    unsigned char style;
  } const cases[] = {
      {M_LIBERATION_FOLDER "/LiberationSans-Regular.ttf", "Liberation Sans", 0},
      {M_LIBERATION_FOLDER "/LiberationSans-BoldItalic.ttf", "Liberation Sans Bold Italic", 3},
      {M_LIBERATION_FOLDER "/LiberationSerif-Bold.ttf", "Liberation Serif", 2},
      {M_DEJAVU_FOLDER "/DejaVuSansCondensed-Bold.ttf", "DejaVu Sans Condensed Bold", 2},
      {M_DEJAVU_FOLDER "/DejaVuSans-ExtraLight.ttf", "DejaVu Sans ExtraLight", 0},
  };
  for (Case const& c : cases) {
    MFontDescriptor d;
    d.filePath = Utf8(c.file);
    font.Load(d);
    EXPECT_EQ(Text(font.familyName), c.family) << c.file;
    EXPECT_EQ(font.style, c.style) << c.file;
    EXPECT_EQ(Text(font.filePath), c.file);
    EXPECT_EQ(font.GetLineHeight(), 0) << "a size must be set after a load";
  }
}

TEST(MFontDescriptorTest, CompareOrdersFamiliesThenStyleCount) {
  auto make = [](char const* family, unsigned char style) {
    MFontDescriptor d;
    d.familyName = MString(family);
    d.style = style;
    return d;
  };
  struct Case {
    MFontDescriptor a, b;
    int sign;
  } const cases[] = {
      {make("Sans", 0), make("Sans", 2), -1},  // regular before bold
      {make("Sans", 2), make("Sans", 2), 0},   // a face against itself
      {make("Sans", 1), make("Sans", 2), 0},   // bold and italic are equal
      {make("Sans", 3), make("Sans", 1), 1},   // bold italic last
      {make("sans", 3), make("SANS", 0), 1},   // families ignore case
      {make("Alpha", 3), make("Beta", 0), -1},
  };
  for (Case const& c : cases) {
    int const r = c.a.Compare(c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << Text(c.a.familyName) << " " << int(c.a.style);
  }
}

TEST_F(FontTest, FilesThatAreNoFontsAreRefused) {
  MTempFolder folder;
  folder.WriteFile("notes.ttf", "this is no font at all, only some text");
  std::vector<unsigned char> const data = ReadFile(M_FONT_FIXTURE);
  folder.WriteFile("broken.ttf", std::string(data.begin(), data.begin() + 400));
  struct Case {
    char const* file;
    char const* message;
  } const cases[] = {
      {"notes.ttf", "Invalid file contents. Unknown font file format."},
      {"broken.ttf", "Invalid file contents. Unknown font file format."},  // no driver takes it
      {"missing.ttf", "Invalid file contents. Invalid font file format."},
  };
  for (Case const& c : cases) {
    MFontDescriptor d;
    d.filePath = folder.M(c.file);
    try {
      font.Load(d);
      FAIL() << c.file;
    } catch (MException& e) {
      EXPECT_EQ(Text(e.message), c.message) << c.file;
      EXPECT_EQ(e.code, 256);
    }
    EXPECT_EQ(font.GetFace(), nullptr) << "the previous face is released";
  }
  std::string text = "this is no font at all, only some text";
  try {
    font.Load(reinterpret_cast<unsigned char*>(text.data()), int(text.size()));
    FAIL();
  } catch (MException& e) {
    // Which of the two texts depends on how far FreeType's drivers read a short block.
    EXPECT_EQ(Text(e.message).rfind("Invalid file contents. ", 0), 0u) << Text(e.message);
    EXPECT_EQ(e.code, 256);
  }
  // A negative size would let FreeType read past the block.
  std::vector<unsigned char> bytes = ReadFile(M_FONT_FIXTURE);
  for (int size : {-1, -int(bytes.size())}) {
    MFont memory;
    try {
      memory.Load(bytes.data(), size);
      ADD_FAILURE() << size;
    } catch (MException& e) {
      EXPECT_EQ(Text(e.message), "Invalid file contents. Invalid font file format.");
    }
    EXPECT_EQ(memory.GetFace(), nullptr);
  }
}

TEST_F(FontTest, FacesLoadFromMemory) {
  std::vector<unsigned char> data = ReadFile(M_FONT_FIXTURE);
  MFont memory;
  memory.Load(data.data(), int(data.size()));
  memory.SetSize(-16, 0);
  EXPECT_EQ(Text(memory.familyName), "DejaVu Sans Mono Book");
  MChar w('W');
  EXPECT_EQ(memory.GetCharacter(w).advanceX, Advance('W'));
}

TEST_F(FontTest, MeasuringCountsEveryCharacter) {
  int const a = Advance('a'), b = Advance('b'), space = Advance(' ');
  EXPECT_EQ(font.GetTextWidth(MString("ab ab")), 4 * a + space);  // a monospaced face
  EXPECT_EQ(a, b);
  MVector2DT<int> const size = font.GetTextSize(MString("abc\nab\n\nx"));
  EXPECT_EQ(size.x, 3 * a);
  EXPECT_EQ(size.y, 4 * font.GetLineHeight());
  EXPECT_EQ(font.GetTextSize(MString("")).y, 0);
}

TEST_F(FontTest, TextLengthToFit) {
  int const a = Advance('a');
  struct Case {
    char const* text;
    int room;  // in characters
    bool words;
    int count;
    int used;  // in characters
  } const cases[] = {
      {"ab cd", 4, true, 3, 2},    // breaks after the space, which is counted but not measured
      {"abcd", 2, true, 2, 2},     // no whitespace: cut between characters
      {"ab\ncd", 50, true, 3, 2},  // a newline ends the walk and is counted
      {"ab cd", 50, true, 5, 5},   // everything fits
      {"ab\ncd", 50, false, 2, 2},
      {"abcd", 3, false, 3, 3},
      {"a\tb", 50, false, 3, 3},  // a tab takes its advance
      {"a\x01"
       "b",
       50, true, 3, 2},  // control characters take no width
  };
  for (Case const& c : cases) {
    int used = -1;
    MString text(c.text);
    int const count = c.words ? font.GetTextLengthToFit(text, c.room * a, &used)
                              : font.GetTextLengthToFitNWA(text, c.room * a, &used);
    EXPECT_EQ(count, c.count) << c.text << " words " << c.words;
    EXPECT_EQ(used, c.used * a) << c.text << " words " << c.words;
  }
  EXPECT_EQ(font.GetTextLengthToFit(MString("abc"), a, nullptr), 1);
}

}  // namespace

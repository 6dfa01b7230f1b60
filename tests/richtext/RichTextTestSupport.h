#pragma once

// Rich-text tests: reading the item tree back and a recording drawer that answers with the
// fixture font, a square bullet icon and fixed colours and metrics.
#include <gtest/gtest.h>

#include <string>

#include "draw/MAlphaMask.h"
#include "draw/MFont.h"
#include "richtext/MSTML.h"
#include "richtext/MSTMLObject.h"
#include "richtext/MSTMLParagraph.h"
#include "richtext/MSTMLTableRow.h"
#include "tests/support/MFontTestUtil.h"
#include "tests/support/MRecordingDrawer.h"
#include "tests/support/MTestText.h"

namespace rttest {

template <class T>
T* As(MSTMLItem* item) {
  return dynamic_cast<T*>(item);
}

inline std::string WordText(MSTMLWord const& word) { return Text(word.text); }

// The paragraph at index of a container, failing the test when it is something else.
inline MSTMLParagraph& ParagraphAt(MSTMLContainer& container, int index) {
  EXPECT_LT(index, container.children.GetCount());
  auto* p = As<MSTMLParagraph>(container.children[index]);
  EXPECT_NE(p, nullptr) << "item " << index << " is no paragraph";
  return *p;
}

// The texts of a paragraph's words, empty runs left out.
inline std::vector<std::string> Runs(MSTMLParagraph const& p) {
  std::vector<std::string> out;
  for (int i = 0; i < p.words.GetCount(); ++i)
    if (!p.words[i]->text.IsEmpty()) out.push_back(WordText(*p.words[i]));
  return out;
}

// A drawer with the fixture font for every standard font, text colour black, shape grey, the
// bullet icons 10 x 10 pixels and "labelspace" 37.
class LayoutTest : public ::testing::Test {
protected:
  void SetUp() override {
    MFontLibrary::Start();
    mdtest::LoadFixtureFont(font, 12);
    drawer.defaultFont = &font;
    drawer.colors[MStdColor::Text] = MColor(0, 0, 0, 255);
    drawer.colors[MStdColor::Shape] = MColor(100, 100, 100, 255);
    bullet.Create({10, 10});
    bullet.Fill(255);
    for (int icon : {MStdIcon::Bullet1, MStdIcon::Bullet2, MStdIcon::Bullet3}) drawer.icons[icon] = &bullet;
    drawer.metrics[MStyleMetrics::LabelSpace] = 37;
  }
  int Advance() {
    MChar c('x');
    return font.GetCharacter(c).advanceX;
  }
  int LineHeight() const { return font.GetLineHeight() + font.lineSpacing; }

  MFont font;
  MAlphaMask bullet;
  mdtest::RecordingDrawer drawer;
};

}  // namespace rttest

#pragma once

// A drawer that records the operations painting code issues, for tests that check what was drawn
// and where. It draws nothing; fonts, icons, bitmaps, colours and metrics come from the maps a
// test fills (anything not in them gets the answer of a drawer without a parent).
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "draw/MDrawer.h"

namespace mdtest {

// Clip fixed at (0, 0, 999, 999) unless set.
class RecordingDrawer : public MDrawer {
public:
  struct Call {
    std::string name;
    MRectT<int> rect;
    MRectT<int> source;  // blits: the source rectangle or position; triangles: the third corner
    MColor color;        // blits: the opacity as alpha; circles: the radius as left of source
    int op = 0;
  };

  MAlphaMask* GetIcon(MStdIcon::Enum icon) override {
    auto it = icons.find(icon);
    return it != icons.end() ? it->second : MDrawer::GetIcon(icon);
  }
  MBitmap* GetBitmap(MStdBitmap::Enum bitmap) override {
    auto it = bitmaps.find(bitmap);
    return it != bitmaps.end() ? it->second : MDrawer::GetBitmap(bitmap);
  }
  MFont* GetFont(MStdFont::Enum font) override {
    auto it = fonts.find(font);
    return it != fonts.end() ? it->second : defaultFont;
  }
  MColor GetColor(MStdColor::Enum color) override {
    auto it = colors.find(color);
    return it != colors.end() ? it->second : MDrawer::GetColor(color);
  }
  int GetMetrics(MStyleMetrics::Enum metric) override {
    auto it = metrics.find(metric);
    return it != metrics.end() ? it->second : MDrawer::GetMetrics(metric);
  }

  MRectT<int> GetClipRect() const override { return clip; }
  void SetClipRect(MRectT<int> const& r) override { clip = r; }
  void PatBltFromRect(MRectT<int> d, MBitmap&, MRectT<int> s, unsigned char a, int op) override {
    calls.push_back({"PatBlt", d, s, Opacity(a), op});
  }
  void BitBlt(MRectT<int> d, MBitmap&, MVector2DT<int> p, unsigned char a, int op) override {
    calls.push_back({"BitBlt", d, {p.x, p.y, p.x, p.y}, Opacity(a), op});
  }
  void AlphaMask(MRectT<int> d, MAlphaMask&, MVector2DT<int> p, MColor c, int op) override {
    calls.push_back({"AlphaMask", d, {p.x, p.y, p.x, p.y}, c, op});
  }
  void StretchBlt(MRectT<int> d, MBitmap&, MRectT<int> s, unsigned char a, int op) override {
    calls.push_back({"StretchBlt", d, s, Opacity(a), op});
  }
  void StretchBltH(MRectT<int> d, MBitmap&, MRectT<int> s, unsigned char a, int op) override {
    calls.push_back({"StretchBltH", d, s, Opacity(a), op});
  }
  void StretchBltV(MRectT<int> d, MBitmap&, MRectT<int> s, unsigned char a, int op) override {
    calls.push_back({"StretchBltV", d, s, Opacity(a), op});
  }
  void AlignedTextOutCore(MFont&, MRectT<int> r, MString const& s, MSet<char> a, MColor c, int op) override {
    calls.push_back({"Text", r, {}, c, op});
    texts.push_back({s, a});
  }
  void Line(MVector2DT<int> const& from, MVector2DT<int> const& to, LineParams const& p) override {
    calls.push_back({"Line", {from.x, from.y, to.x, to.y}, {}, p.color, p.op});
  }
  void Rectangle(MRectT<int> r, MColor c, int op) override { calls.push_back({"Rectangle", r, {}, c, op}); }
  void FillRectangle(MRectT<int> r, MColor c, int op) override { calls.push_back({"Fill", r, {}, c, op}); }
  void FillRectangleGradient(MRectT<int> r, MColor from, MColor to, MOrientation::Enum o, int op) override {
    calls.push_back({"Gradient" + std::to_string(int(o)), r, {}, from, op});
    gradientEnds.push_back({from, to});
  }
  void RoundRectangle(MRectT<int> r, int, MColor c, int op) override {
    calls.push_back({"RoundRectangle", r, {}, c, op});
  }
  void FillRoundRectangle(MRectT<int> r, int, MColor c, int op) override {
    calls.push_back({"FillRoundRectangle", r, {}, c, op});
  }
  void FillTriangle(MVector2DT<int> a, MVector2DT<int> b, MVector2DT<int> c, MColor color, int op) override {
    calls.push_back({"FillTriangle", {a.x, a.y, b.x, b.y}, {c.x, c.y, c.x, c.y}, color, op});
  }
  void Circle(MVector2DT<int> centre, int radius, MColor color, int op) override {
    calls.push_back({"Circle", {centre.x, centre.y, centre.x, centre.y}, {radius, 0, 0, 0}, color, op});
  }
  void FillCircle(MVector2DT<int> centre, int radius, MColor color, int op) override {
    calls.push_back({"FillCircle", {centre.x, centre.y, centre.x, centre.y}, {radius, 0, 0, 0}, color, op});
  }
  MControlState::Set GetControlState() const override { return controlState; }
  void SetControlState(MControlState::Set state) override { controlState = state; }

  static MColor Opacity(unsigned char a) { return MColor(0, 0, 0, a); }

  // The calls of one name, in order.
  std::vector<Call> Named(std::string const& name) const {
    std::vector<Call> out;
    for (Call const& c : calls)
      if (c.name == name) out.push_back(c);
    return out;
  }

  MRectT<int> clip{0, 0, 999, 999};
  MControlState::Set controlState = 0;  // the state of a drawer without a parent
  std::vector<Call> calls;
  std::vector<std::pair<MString, MSet<char>>> texts;  // the string and alignment of each "Text" call
  std::vector<std::pair<MColor, MColor>> gradientEnds;

  std::map<int, MFont*> fonts;
  MFont* defaultFont = nullptr;  // the font of every standard font not in fonts
  std::map<int, MAlphaMask*> icons;
  std::map<int, MBitmap*> bitmaps;
  std::map<int, MColor> colors;
  std::map<int, int> metrics;
};

}  // namespace mdtest

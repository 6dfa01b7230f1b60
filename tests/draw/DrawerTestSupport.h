#pragma once

// Drawer tests: a drawer that records the calls the helpers make, a style that records the
// queries it answers, and the operator instances by number for comparing against the templates.
#include <string>
#include <utility>
#include <vector>

#include "draw/MDrawer.h"
#include "raster/MColorOperators.h"

namespace mdtest {

// Records the operations the helpers issue; clip fixed at (0, 0, 999, 999) unless set.
class RecordingDrawer : public MDrawer {
public:
  struct Call {
    std::string name;
    MRectT<int> rect;
    MRectT<int> source;
    MColor color;
    int op = 0;
  };

  MRectT<int> GetClipRect() const override { return clip; }
  void SetClipRect(MRectT<int> const& r) override { clip = r; }
  void PatBltFromRect(MRectT<int> d, MBitmap&, MRectT<int> s, unsigned char, int op) override {
    calls.push_back({"PatBlt", d, s, {}, op});
  }
  void BitBlt(MRectT<int> d, MBitmap&, MVector2DT<int> p, unsigned char, int op) override {
    calls.push_back({"BitBlt", d, {p.x, p.y, p.x, p.y}, {}, op});
  }
  void AlphaMask(MRectT<int> d, MAlphaMask&, MVector2DT<int> p, MColor c, int op) override {
    calls.push_back({"AlphaMask", d, {p.x, p.y, p.x, p.y}, c, op});
  }
  void StretchBlt(MRectT<int> d, MBitmap&, MRectT<int> s, unsigned char, int op) override {
    calls.push_back({"StretchBlt", d, s, {}, op});
  }
  void StretchBltH(MRectT<int> d, MBitmap&, MRectT<int> s, unsigned char, int op) override {
    calls.push_back({"StretchBltH", d, s, {}, op});
  }
  void StretchBltV(MRectT<int> d, MBitmap&, MRectT<int> s, unsigned char, int op) override {
    calls.push_back({"StretchBltV", d, s, {}, op});
  }
  void AlignedTextOutCore(MFont&, MRectT<int> r, MString const&, MSet<char>, MColor c, int op) override {
    calls.push_back({"Text", r, {}, c, op});
  }
  void FillRectangle(MRectT<int> r, MColor c, int op) override { calls.push_back({"Fill", r, {}, c, op}); }
  void FillRectangleGradient(MRectT<int> r, MColor from, MColor to, MOrientation::Enum o, int op) override {
    calls.push_back({"Gradient" + std::to_string(int(o)), r, {}, from, op});
    gradientEnds.push_back({from, to});
  }

  MRectT<int> clip{0, 0, 999, 999};
  std::vector<Call> calls;
  std::vector<std::pair<MColor, MColor>> gradientEnds;
};

// Calls body(MColorOpT<Op>{color}) for the operator numbered op (1 to 16).
template <class Body, int... I>
void ForOperatorImpl(int op, MColor color, Body&& body, std::integer_sequence<int, I...>) {
  ((op == I + 1 ? (body(MColorOpT<static_cast<MColorOp::Enum>(I + 1)>{color}), 0) : 0), ...);
}
template <class Body>
void ForOperator(int op, MColor color, Body&& body) {
  ForOperatorImpl(op, color, body, std::make_integer_sequence<int, 16>());
}

}  // namespace mdtest

/*
 * Tests the drawing helpers that break a large request into simpler drawing calls. The first part
 * runs them on a recording drawer and compares the names, rectangles, colours and order of the
 * calls that come out, without looking at pixels. The part on styled rectangles draws into real
 * bitmaps instead, and either compares the whole picture with one built from basic shapes or
 * probes single pixels. Rectangles that are filled include their right and bottom edges, which
 * most of the expected coordinates depend on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MException.h"
#include "draw/MAlphaMask.h"
#include "draw/MBitmap.h"
#include "draw/MDrawerToMBitmap.h"
#include "draw/MFont.h"
#include "raster/MRoundShapes.h"
#include "raster/MSpans.h"
#include "tests/support/MBitmapTestUtil.h"
#include "tests/support/MFontTestUtil.h"
#include "tests/support/MRecordingDrawer.h"
#include "tests/support/MTestText.h"

namespace {

using mdtest::NumberedBitmap;
using mdtest::RecordingDrawer;
using mdtest::SamePixels;
using R = MRectT<int>;

// Reduces a recording to its call names, so that one comparison covers both the number and the
// order of the calls.
std::vector<std::string> Names(RecordingDrawer const& d) {
  std::vector<std::string> out;
  for (auto const& c : d.calls) out.push_back(c.name);
  return out;
}

// The weight is the row's distance from the top times 255, divided by the distance between first
// and last row. Two rows get weights 0 and 255. Each channel is then shifted by 8, so a full 255
// comes out as 255 * 255 >> 8 = 254, alpha included.
TEST(DrawerHelpers, GradientWeightsRunFromZeroTo255OverAShiftOf8) {
  RecordingDrawer d;
  d.FillRectangleGradientDefault({0, 0, 5, 1}, MColor(0, 0, 0), MColor(255, 255, 255), MOrientation::Vertical, 4);
  ASSERT_EQ(d.calls.size(), 2u);
  EXPECT_EQ(d.calls[0].rect, R(0, 0, 5, 0));
  EXPECT_EQ(d.calls[0].color, MColor(0, 0, 0, 254));
  EXPECT_EQ(d.calls[1].rect, R(0, 1, 5, 1));
  EXPECT_EQ(d.calls[1].color, MColor(254, 254, 254, 254));
  EXPECT_EQ(d.calls[1].op, 4);

  RecordingDrawer one;  // one row: t = 0
  // First and last row coincide here, so the distance used as divisor is 0 and has to be handled
  // apart.
  one.FillRectangleGradientDefault({0, 3, 5, 3}, MColor(100, 200, 255, 255), MColor(0, 0, 0), MOrientation::Vertical,
                                   1);
  ASSERT_EQ(one.calls.size(), 1u);
  EXPECT_EQ(one.calls[0].color, MColor(99, 199, 254, 254));

  // Columns for orientation 1, limited to the clip.
  RecordingDrawer h;
  // The clip leaves columns 3 to 6, but the weights still count from the rectangle's own left
  // edge. Column 3 has weight 3 * 255 / 10 = 76 and red 255 * 76 >> 8 = 75. Counting from the clip
  // would shift the colours whenever only part is repainted.
  h.clip = R(3, 0, 6, 99);
  h.FillRectangleGradientDefault({0, 0, 10, 4}, MColor(0, 0, 0), MColor(255, 0, 0), MOrientation::Horizontal, 1);
  ASSERT_EQ(h.calls.size(), 4u);
  EXPECT_EQ(h.calls[0].rect, R(3, 0, 3, 4));
  EXPECT_EQ(h.calls[0].color.red, (255 * (3 * 255 / 10)) >> 8);
  EXPECT_EQ(h.calls[3].rect, R(6, 0, 6, 4));

  RecordingDrawer none;
  // The right edge 4 lies left of 5, so the rectangle is empty and must yield no call.
  none.FillRectangleGradientDefault({5, 5, 4, 9}, MColor(), MColor(), MOrientation::Vertical, 1);
  EXPECT_TRUE(none.calls.empty());
}

// The middle of -9 and 0 is -9 / 2 = -4, where rounding down would give -5. The second half starts
// one row further, at -3, so the halves neither overlap nor leave a gap.
TEST(DrawerHelpers, DoubleGradientSplitsInTheMiddleTruncatingTowardZero) {
  const MColor a(10, 0, 0), b(0, 20, 0);
  struct Case {
    R rect;
    MOrientation::Enum orientation;
    R first, second;
  } const cases[] = {
      {{0, 0, 7, 9}, MOrientation::Vertical, {0, 0, 7, 4}, {0, 5, 7, 9}},
      {{0, -9, 7, 0}, MOrientation::Vertical, {0, -9, 7, -4}, {0, -3, 7, 0}},
      {{-9, 0, 0, 3}, MOrientation::Horizontal, {-9, 0, -4, 3}, {-3, 0, 0, 3}},
  };
  for (Case const& c : cases) {
    RecordingDrawer d;
    d.FillRectangleGradientDouble(c.rect, a, b, c.orientation, 3);
    ASSERT_EQ(d.calls.size(), 2u);
    const std::string name = "Gradient" + std::to_string(int(c.orientation));
    EXPECT_EQ(d.calls[0].name, name);
    EXPECT_EQ(d.calls[0].rect, c.first);
    EXPECT_EQ(d.calls[1].rect, c.second);
    // The second half runs with the colours swapped, so both halves meet in b and the outer edges
    // are both a.
    EXPECT_EQ(d.gradientEnds[0], std::make_pair(a, b));
    EXPECT_EQ(d.gradientEnds[1], std::make_pair(b, a));
  }
}

// The types 0 to 7 behave as three bits: 1 swaps the two colours, 2 doubles the gradient and 4
// selects orientation 1 in place of 2. Type 3 is 1 + 2, so it gives two gradients of orientation
// 2, starting from b. Type 8 is out of range and draws nothing.
TEST(DrawerHelpers, FullGradientChoosesDirectionOrderAndDoubling) {
  const MColor a(1, 0, 0), b(2, 0, 0);
  struct Case {
    int type;
    std::vector<std::string> names;
    MColor firstFrom;
  } const cases[] = {
      {0, {"Gradient2"}, a},
      {1, {"Gradient2"}, b},
      {2, {"Gradient2", "Gradient2"}, a},
      {3, {"Gradient2", "Gradient2"}, b},
      {4, {"Gradient1"}, a},
      {5, {"Gradient1"}, b},
      {6, {"Gradient1", "Gradient1"}, a},
      {7, {"Gradient1", "Gradient1"}, b},
      {8, {}, a},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.type);
    RecordingDrawer d;
    d.FillRectangleGradientFull({0, 0, 9, 9}, a, b, MGradientType::Enum(c.type), 1);
    EXPECT_EQ(Names(d), c.names);
    if (!d.calls.empty()) {
      // For a gradient call the recorded colour is the one it starts from.
      EXPECT_EQ(d.calls[0].color, c.firstFrom);
    }
  }
}

// Modes 0 to 3 each map to one blit, and 4, 5 and 12 draw nothing. Mode 8 is the one tried here
// that raises an exception.
TEST(DrawerHelpers, FillBltPicksTheBlitByFillMode) {
  MBitmap bitmap = NumberedBitmap(4, 4), empty;
  struct Case {
    int mode;
    std::vector<std::string> names;
  } const cases[] = {
      {0, {"StretchBlt"}}, {1, {"StretchBltV"}}, {2, {"StretchBltH"}}, {3, {"PatBlt"}}, {4, {}}, {5, {}}, {12, {}},
  };
  for (Case const& c : cases) {
    RecordingDrawer d;
    d.FillBlt({0, 0, 9, 9}, bitmap, {0, 0, 3, 3}, static_cast<char>(c.mode), 200, 7);
    EXPECT_EQ(Names(d), c.names) << c.mode;
  }
  RecordingDrawer d;
  // A plain try block is used because the message of the exception is compared too, not just its
  // type.
  try {
    d.FillBlt({0, 0, 9, 9}, bitmap, {0, 0, 3, 3}, 8, 255, 1);
    ADD_FAILURE() << "no exception";
  } catch (MException& e) {
    EXPECT_EQ(Text(e.message), "Invalid bitmap layout flags specified for processing.");
  }
  d.FillBlt({0, 0, 9, 9}, empty, {0, 0, 3, 3}, 8, 255, 1);  // an empty bitmap is not looked at
  // The recording is still empty after both calls, so the refused mode had not drawn anything
  // before it threw.
  EXPECT_TRUE(d.calls.empty());
}

TEST(DrawerHelpers, NinePatchDrawsCornersEdgesAndCentreFromTheirSourcePieces) {
  MBitmap bitmap = NumberedBitmap(12, 12);
  RecordingDrawer same;
  // Source and destination are both 12 by 12 pixels, so nothing needs stretching and a single copy
  // replaces the nine pieces.
  same.StretchBltWithCorners({5, 5, 16, 16}, bitmap, {0, 0, 11, 11}, {3, 3}, 0, 0, 0, 255, 1);
  ASSERT_EQ(Names(same), std::vector<std::string>{"BitBlt"});

  RecordingDrawer d;
  // The modes 3, 0 and 1 belong to the centre, to the top and bottom edges, and to the left and
  // right edges. They show up below as PatBlt, StretchBlt and StretchBltV.
  d.StretchBltWithCorners({0, 0, 39, 29}, bitmap, {0, 0, 11, 11}, {3, 2}, 3, 0, 1, 255, 1);
  struct Piece {
    char const* name;
    R rect, source;
  };
  // With corners 3 wide and 2 high, the 12 by 12 source keeps columns 3 to 8 and rows 2 to 9 for
  // its middle. In the destination the middle grows to columns 3 to 36 and rows 2 to 27. Corner
  // copies only have a source point, so their source rectangle repeats that point, such as 9, 10
  // for the bottom right.
  const std::vector<Piece> want = {
      {"StretchBlt", {3, 0, 36, 1}, {3, 0, 8, 1}},  {"StretchBlt", {3, 28, 36, 29}, {3, 10, 8, 11}},
      {"BitBlt", {0, 0, 2, 1}, {0, 0, 0, 0}},       {"BitBlt", {0, 28, 2, 29}, {0, 10, 0, 10}},
      {"BitBlt", {37, 0, 39, 1}, {9, 0, 9, 0}},     {"BitBlt", {37, 28, 39, 29}, {9, 10, 9, 10}},
      {"StretchBltV", {0, 2, 2, 27}, {0, 2, 2, 9}}, {"StretchBltV", {37, 2, 39, 27}, {9, 2, 11, 9}},
      {"PatBlt", {3, 2, 36, 27}, {3, 2, 8, 9}},
  };
  // The sizes must agree before the loop, which indexes both lists with the same i.
  ASSERT_EQ(d.calls.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(d.calls[i].name, want[i].name);
    EXPECT_EQ(d.calls[i].rect, want[i].rect);
    EXPECT_EQ(d.calls[i].source, want[i].source);
  }

  RecordingDrawer sides;  // no corner height: left and right edges and the centre only
  sides.StretchBltWithCorners({0, 0, 39, 29}, bitmap, {0, 0, 11, 11}, {4, 0}, 0, 0, 0, 255, 1);
  ASSERT_EQ(sides.calls.size(), 3u);
  EXPECT_EQ(sides.calls[0].rect, R(0, 0, 3, 29));
  EXPECT_EQ(sides.calls[1].rect, R(36, 0, 39, 29));
  EXPECT_EQ(sides.calls[2].rect, R(4, 0, 35, 29));
}

class AlignedText : public ::testing::Test {
protected:
  // The font library has to be started before a font is loaded into the fixture.
  void SetUp() override {
    MFontLibrary::Start();
    mdtest::LoadFixtureFont(font, 9);
  }
  // Sets the line spacing so that the line pitch is exactly pitch.
  void Pitch(int pitch) { font.lineSpacing = pitch - font.GetLineHeight(); }
  MFont font;
};

// The origin 10, 20 moves the text rectangle to 10, 20, 60, 50, and the shadow lies one pixel
// further right and down. Its channels are 255 minus those of the text, such as 255 - 40 = 215,
// and its alpha is 129 * 200 >> 8 = 100.
TEST_F(AlignedText, ShadowIsDrawnFirstOffsetByOnePixelForPitchesOf11OrMore) {
  RecordingDrawer d;
  d.originX = 10;
  d.originY = 20;
  d.textShadowStrength = 200;
  Pitch(11);
  d.AlignedTextOut(font, {0, 0, 50, 30}, MString("Hi"), 0, MColor(40, 50, 60, 128), 2);
  ASSERT_EQ(d.calls.size(), 2u);
  EXPECT_EQ(d.calls[0].rect, R(11, 21, 61, 51));
  EXPECT_EQ(d.calls[0].color, MColor(215, 205, 195, (129 * 200) >> 8));
  EXPECT_EQ(d.calls[1].rect, R(10, 20, 60, 50));
  EXPECT_EQ(d.calls[1].color, MColor(40, 50, 60, 128));
  EXPECT_EQ(d.calls[1].op, 2);

  struct Case {
    int pitch, strength, alpha;
    size_t calls;
  } const cases[] = {{10, 255, 255, 1}, {20, 0, 255, 1}, {20, 255, 0, 0}, {20, 1, 100, 1}};
  for (Case const& c : cases) {
    RecordingDrawer r;
    r.textShadowStrength = static_cast<unsigned char>(c.strength);
    Pitch(c.pitch);
    r.AlignedTextOut(font, {0, 0, 50, 30}, MString("Hi"), 0, MColor(0, 0, 0, static_cast<unsigned char>(c.alpha)), 1);
    EXPECT_EQ(r.calls.size(), c.calls) << c.pitch << " " << c.strength << " " << c.alpha;
  }
}

// Fails differently in each pass: first with the library's own exception, then with a plain int.
// Handlers for just one of the two kinds would let the other escape.
class ThrowingTextDrawer : public RecordingDrawer {
public:
  void AlignedTextOutCore(MFont&, MRectT<int>, MString const&, MSet<char>, MColor, int) override {
    ++attempts;
    if (attempts == 1) throw MException(MString(), MString("bad glyph"), 1);
    throw 42;
  }
  int attempts = 0;
};

TEST_F(AlignedText, FailuresOfEitherPassAreSwallowed) {
  ThrowingTextDrawer d;
  d.textShadowStrength = 255;
  Pitch(14);
  EXPECT_NO_THROW(d.AlignedTextOut(font, {0, 0, 50, 30}, MString("Hi"), 0, MColor(0, 0, 0), 1));
  // Two attempts prove that a failed shadow does not keep the text itself from being tried.
  EXPECT_EQ(d.attempts, 2);
}

// Here a rectangle's extent is right minus left, not the number of pixels. An extent of 100 by 50
// in a square of 20 shrinks to 20 by 50 * 20 / 100 = 10, and centring leaves (20 - 10) / 2 = 5
// above it. Of the placement bits, 1 and 2 mean left and right, 8 and 0x10 top and bottom, 4 and
// 0x20 the full width and height; with none set the image is centred.
TEST(DrawerHelpers, AlignedBltFitsKeepingTheAspectAndPlacesByTheBits) {
  MBitmap image = NumberedBitmap(101, 51);
  struct Case {
    R dest, source;
    int placement;
    char const* name;
    R drawn;
  } const cases[] = {
      {{0, 0, 20, 20}, {0, 0, 100, 50}, 0, "StretchBlt", {0, 5, 20, 15}},  // wide image, centred vertically
      {{0, 0, 20, 20}, {0, 0, 50, 100}, 0, "StretchBlt", {5, 0, 15, 20}},  // tall image, centred across
      {{0, 0, 20, 20}, {0, 0, 100, 50}, 0x10, "StretchBlt", {0, 10, 20, 20}},
      {{0, 0, 40, 30}, {2, 3, 12, 7}, 0, "BitBlt", {15, 13, 25, 17}},  // fits: natural size, centred
      {{0, 0, 40, 30}, {2, 3, 12, 7}, 2 | 8, "BitBlt", {30, 0, 40, 4}},
      {{0, 0, 40, 30}, {2, 3, 12, 7}, 4 | 0x20, "StretchBlt", {0, 0, 40, 30}},  // whole width and height
      {{0, 0, 40, 30}, {2, 3, 2, 7}, 0, nullptr, {}},                           // extent 0: nothing
      {{0, 0, 0, 30}, {2, 3, 12, 7}, 0, nullptr, {}},
  };
  for (Case const& c : cases) {
    RecordingDrawer d;
    d.AlignedBlt<MBitmap, unsigned char>(c.dest, image, c.source, static_cast<unsigned char>(c.placement), 99, 1);
    // A null name marks the cases that must not draw.
    if (!c.name) {
      EXPECT_TRUE(d.calls.empty());
      continue;
    }
    ASSERT_EQ(d.calls.size(), 1u);
    EXPECT_EQ(d.calls[0].name, c.name);
    EXPECT_EQ(d.calls[0].rect, c.drawn);
  }

  // The same fitting works for masks, with a colour in place of the opacity. An extent of 9 fits
  // and is drawn at its own size, while 29 has to be squeezed into 9 and goes through the
  // stretching call.
  MAlphaMask mask;
  mask.Create({30, 30});
  mask.Fill(255);
  RecordingDrawer natural, shrunk;
  natural.AlignedBlt<MAlphaMask, MColor>({0, 0, 40, 40}, mask, {0, 0, 9, 9}, 1 | 8, MColor(5, 6, 7), 1);
  ASSERT_EQ(Names(natural), std::vector<std::string>{"AlphaMask"});
  EXPECT_EQ(natural.calls[0].rect, R(0, 0, 9, 9));
  EXPECT_EQ(natural.calls[0].color, MColor(5, 6, 7));
  shrunk.AlignedBlt<MAlphaMask, MColor>({0, 0, 9, 9}, mask, {0, 0, 29, 29}, 0, MColor(5, 6, 7), 1);
  ASSERT_EQ(Names(shrunk), std::vector<std::string>{"StretchBlt"});
}

// ---- styled rectangles, drawn into bitmaps ----

constexpr MColor kBorder(200, 0, 0);
// Border, fill and background are three different opaque colours, so a single pixel tells which
// step painted it last.
constexpr MColor kFill(0, 0, 200);
constexpr MColor kBack(255, 255, 255);

// The bitmap must stay declared before the drawer, because members are initialised in that order
// and the drawer receives the bitmap's address.
struct Canvas {
  Canvas() : bitmap({30, 24}), drawer(&bitmap) { bitmap.FillRectangleFast({0, 0, 29, 23}, kBack); }
  MBitmap bitmap;
  MDrawerToMBitmap drawer;
};

// The rectangle covers columns 2 to 25 and rows 3 to 20, leaving background on every side to catch
// stray pixels. The gradient ends in the fill colour, so the fill is uniform unless a test changes
// it.
MRectangleDrawParams Params(MCornerType::Enum corner, int width, int cornerSize) {
  MRectangleDrawParams p;
  p.rect = {2, 3, 25, 20};
  p.borderOp = MColorOp::Copy;
  p.fillOp = MColorOp::Copy;
  p.borderColor = kBorder;
  p.fillColor = kFill;
  p.gradientEndColor = kFill;
  p.borderWidth = width;
  p.cornerSize = cornerSize;
  p.cornerType = corner;
  return p;
}

TEST(PaintRectangle, RoundCornersIgnoreTheBorderWidth) {
  Canvas thin, thick, direct;
  thin.drawer.PaintRectangle(Params(MCornerType::Round, 1, 5));
  thick.drawer.PaintRectangle(Params(MCornerType::Round, 6, 5));
  // The fill comes first and the outline after it on the same rectangle; in reverse order the fill
  // would cover the border.
  direct.bitmap.FillRoundRectangle({2, 3, 25, 20}, 5, MColorOpT<MColorOp::Copy>{kFill});
  direct.bitmap.RoundRectangle({2, 3, 25, 20}, 5, MColorOpT<MColorOp::Copy>{kBorder});
  EXPECT_TRUE(SamePixels(thin.bitmap, thick.bitmap));
  EXPECT_TRUE(SamePixels(thin.bitmap, direct.bitmap));
}

TEST(PaintRectangle, PlainRectanglesFillInsideTheBorder) {
  // "Round exterior" with a one-pixel border has no corner to round.
  Canvas c, direct;
  c.drawer.PaintRectangle(Params(MCornerType::RoundExterior, 1, 9));
  direct.bitmap.FillRectangleFast({3, 4, 24, 19}, kFill);
  direct.bitmap.Rectangle({2, 3, 25, 20}, MColorOpT<MColorOp::Copy>{kBorder});
  EXPECT_TRUE(SamePixels(c.bitmap, direct.bitmap));

  // A thick plain border: full-height columns, rows between them; a gradient fills the inside.
  Canvas g, gDirect;
  // A corner size of 0 turns the round type into a plain rectangle.
  MRectangleDrawParams p = Params(MCornerType::Round, 3, 0);
  p.gradientEndColor = MColor(0, 200, 0);
  p.gradientType = MGradientType::Vertical;
  g.drawer.PaintRectangle(p);
  // The inside is the rectangle shrunk by the border width of 3: 2 + 3 = 5, 3 + 3 = 6, 25 - 3 = 22
  // and 20 - 3 = 17. The gradient runs over this inside, not over the full height.
  gDirect.drawer.FillRectangleGradientDefault({5, 6, 22, 17}, kFill, MColor(0, 200, 0), MOrientation::Vertical, 3);
  gDirect.bitmap.FillRectangleFast({2, 3, 4, 20}, kBorder);
  gDirect.bitmap.FillRectangleFast({23, 3, 25, 20}, kBorder);
  gDirect.bitmap.FillRectangleFast({5, 3, 22, 5}, kBorder);
  gDirect.bitmap.FillRectangleFast({5, 18, 22, 20}, kBorder);
  EXPECT_TRUE(SamePixels(g.bitmap, gDirect.bitmap));

  Canvas none, untouched;
  MRectangleDrawParams invisible = Params(MCornerType::Triangle, 2, 4);
  invisible.borderColor.alpha = 0;
  invisible.fillColor.alpha = 0;
  none.drawer.PaintRectangle(invisible);
  EXPECT_TRUE(SamePixels(none.bitmap, untouched.bitmap));
}

// A cut corner along 45 degrees: the outermost row is w - 1 shorter at each end, the innermost
// reaches both sides.
TEST(PaintRectangle, TriangleCornersOfAThickBorderAreCutAt45Degrees) {
  for (auto corner : {MCornerType::TriangleExterior, MCornerType::Triangle}) {
    SCOPED_TRACE(int(corner));
    Canvas c;
    c.drawer.PaintRectangle(Params(corner, 3, 2));
    MBitmap const& b = c.bitmap;
    for (int i = 0; i < 3; ++i) {
      // On the outermost row cut is 2, so the border spans columns 4 to 23. On the third row it is
      // 0 and the border spans columns 2 to 25.
      int const cut = 2 - i;
      for (int y : {3 + i, 20 - i}) {
        EXPECT_EQ(b.GetItem(2 + cut, y), kBorder) << y;
        EXPECT_EQ(b.GetItem(25 - cut, y), kBorder) << y;
        if (cut > 0) {
          EXPECT_EQ(b.GetItem(2 + cut - 1, y), kBack) << y;
          EXPECT_EQ(b.GetItem(25 - cut + 1, y), kBack) << y;
        }
      }
    }
    // Halfway down, away from the corners, the left border is its full three pixels wide and the
    // fill starts right after it.
    EXPECT_EQ(b.GetItem(2, 12), kBorder);
    EXPECT_EQ(b.GetItem(4, 12), kBorder);
    EXPECT_EQ(b.GetItem(5, 12), kFill);
    EXPECT_EQ(b.GetItem(25, 12), kBorder);
  }
}

// The probed pixels hold for both widths: the sides are checked only on their outermost line. The
// pixel at 3, 4 lies one step in along the diagonal and is still background, so more than the tip
// is removed.
TEST(PaintRectangle, DeepTriangleCornersAreFilledPolygons) {
  for (int width : {1, 2}) {
    SCOPED_TRACE(width);
    Canvas c;
    c.drawer.PaintRectangle(Params(MCornerType::Triangle, width, 5));
    MBitmap const& b = c.bitmap;
    EXPECT_EQ(b.GetItem(2, 3), kBack);  // the corners are cut off
    EXPECT_EQ(b.GetItem(25, 20), kBack);
    EXPECT_EQ(b.GetItem(3, 4), kBack);
    EXPECT_EQ(b.GetItem(14, 12), kFill);   // the inside is filled
    EXPECT_EQ(b.GetItem(2, 12), kBorder);  // the straight sides are border
    EXPECT_EQ(b.GetItem(14, 3), kBorder);
    EXPECT_EQ(b.GetItem(14, 20), kBorder);
    EXPECT_EQ(b.GetItem(25, 12), kBorder);
  }
}

// The straight borders are drawn after the corner clips are given back; drawn under the last
// corner's clip they would vanish.
TEST(PaintRectangle, RoundExteriorCornersRoundTheOuterEdgeAndKeepTheStraightBorders) {
  Canvas c;
  // The clip is one column narrower than the bitmap, so the check below can tell a restored clip
  // from one reset to the whole bitmap.
  c.drawer.SetClipRect({0, 0, 28, 23});
  // The corner size is 0, yet the corners come out round, so the rounding here does not need a
  // corner size.
  c.drawer.PaintRectangle(Params(MCornerType::RoundExterior, 4, 0));
  MBitmap const& b = c.bitmap;
  EXPECT_EQ(c.drawer.GetClipRect(), R(0, 0, 28, 23));
  EXPECT_EQ(b.GetItem(2, 12), kBorder);
  // A border of 4 covers columns 2 to 5, and the fill begins at column 6.
  EXPECT_EQ(b.GetItem(5, 12), kBorder);
  EXPECT_EQ(b.GetItem(6, 12), kFill);
  EXPECT_EQ(b.GetItem(25, 12), kBorder);
  EXPECT_EQ(b.GetItem(14, 3), kBorder);
  EXPECT_EQ(b.GetItem(14, 20), kBorder);
  EXPECT_EQ(b.GetItem(2, 3), kBack);  // the outermost corner pixel lies outside the quarter disc
  EXPECT_EQ(b.GetItem(25, 20), kBack);
  EXPECT_EQ(b.GetItem(5, 6), kBorder);  // the corner square's inner part is covered
}

}  // namespace

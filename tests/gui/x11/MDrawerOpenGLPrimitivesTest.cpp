/*
 * Drives MDrawerOpenGL through a real test window and checks it in two ways: by the primitives it
 * sends to GL, caught with Capture, and by the pixels read back from the finished frame. A test
 * draws into the frame that SetUp has opened, or opens its own with Start, and Finish closes it
 * and returns the picture. Captured drawing still lands in the frame, so one test can check both.
 * Many tests repeat a drawing with MDrawerToMBitmap on the same background and take that picture
 * as the reference, through Compare or pixel loops of their own. Coordinates put pixel centres on
 * whole numbers, so pixel n reaches from n - 0.5 to n + 0.5, and the expected vertices follow from
 * that.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "draw/MAlphaMask.h"
#include "draw/MBitmap.h"
#include "draw/MDrawerToMBitmap.h"
#include "draw/MFont.h"
#include "draw/opengl/MDrawerOpenGL.h"
#include "draw/opengl/MOpenGLTestSeam.h"
#include "draw/opengl/MOpenGLTexture.h"
#include "gui/MControl.h"

#include "MOpenGLTestWindow.h"

#include <GL/glew.h>

namespace mdraweropenglprimitivestest {
namespace {

using Captured = std::vector<MOpenGLCapturedPrimitive>;
using V = MVector2DT<float>;

MColor const Red(255, 0, 0);
MColor const White(255, 255, 255);

// A drawer bound to the fixture's window, painting 64 x 48 pixels into its frame texture.
class OpenGLPrimitivesTest : public MOpenGLWindowTest {
protected:
  void SetUp() override {
    MOpenGLWindowTest::SetUp();
    // A skip or a fatal failure inside the base SetUp returns from that function alone, so it has
    // to be asked for here; otherwise the drawer would be initialised without a usable window.
    if (IsSkipped() || HasFatalFailure()) return;
    drawer.InitializeControl(control);
    // A test body therefore begins inside an open black frame and may draw at once. Tests that
    // need another background or a new picture call Start again.
    Start({64, 48});
  }

  // A frame of the given size on a background colour.
  void Start(MVector2DT<int> size, MColor background = MColor(0, 0, 0)) {
    // The clear comes after StartPainting because it must fill the frame that call has set up.
    // Dividing by 255 gives a value that an 8-bit channel stores as the same number again (100
    // becomes 0.392 and reads back as 100), which the comparisons with tolerance 0 against the
    // background depend on.
    drawer.StartPainting(size);
    glClearColor(background.red / 255.0f, background.green / 255.0f, background.blue / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // Ends the frame and reads the window back, top row first.
  MBitmap Finish() {
    // The frame has to be finished before it is read: painting goes to a texture first, and the
    // screen shot is taken from the back buffer chosen with glReadBuffer. Drawing after this needs
    // another Start.
    drawer.FinishPainting();
    glReadBuffer(GL_BACK);
    MBitmap shot;
    drawer.GetScreenShot(shot);
    return shot;
  }
  // The primitives the drawing sent to GL.
  static Captured Capture(std::function<void()> const& draw) {
    // The list is fetched after capturing is switched off, so it holds just what draw sent. Tests
    // call this repeatedly and count primitives from zero each time, so switching capturing on has
    // to begin a new list. draw runs before the function returns, so its lambda may refer to
    // locals of the test.
    MSetOpenGLCaptureForTests(true);
    draw();
    MSetOpenGLCaptureForTests(false);
    return MGetOpenGLCaptureForTests();
  }

  // The control is declared before the drawer that is initialised with it: members are destroyed
  // in reverse order, so the control outlives the drawer.
  MControl control{nullptr, "w"};
  MDrawerOpenGL drawer;
};

// A NaN makes the comparison false, so a vertex that became NaN fails a test instead of slipping
// through. The default tolerance leaves room for float vertices compared with expected values
// worked out in double.
bool Near(float a, double b, double tolerance = 1e-4) { return std::fabs(double(a) - b) <= tolerance; }
bool Near(V a, double x, double y, double tolerance = 1e-4) {
  return Near(a.x, x, tolerance) && Near(a.y, y, tolerance);
}
// Compares colour without alpha. The 2.5 levels absorb rounding to 8 bits in the blend and in the
// read-back; a tolerance of 0 asks for equal channels and serves to tell whether a pixel was
// touched.
bool Near(MColor c, double r, double g, double b, double tolerance = 2.5) {
  return std::fabs(c.red - r) <= tolerance && std::fabs(c.green - g) <= tolerance && std::fabs(c.blue - b) <= tolerance;
}
// Looks at the colour channels alone, so a pixel counts as unlit whatever its alpha. This and
// CountLit make sense only on a frame started with the default black background.
bool Black(MColor c) { return c.red == 0 && c.green == 0 && c.blue == 0; }
double Distance(V a, double x, double y) { return std::hypot(double(a.x) - x, double(a.y) - y); }

// Lit pixels of a shot, to show what a primitive covered.
int CountLit(MBitmap const& shot) {
  int lit = 0;
  for (int y = 0; y < shot.GetHeight(); ++y)
    for (int x = 0; x < shot.GetWidth(); ++x) lit += !Black(shot.GetItem(x, y));
  return lit;
}

// A bitmap whose every pixel is distinct and opaque.
void Pattern(MBitmap& bitmap, MVector2DT<int> size) {
  // Red tells the column and green the row, so a wrong source offset shows up as a wrong colour.
  // The patterns whose pixels are compared are at most 10 x 10, where the largest values are 20 +
  // 20 * 9 = 200 and 30 + 20 * 9 = 210, both within a byte.
  bitmap.Create(size);
  for (int y = 0; y < size.y; ++y)
    for (int x = 0; x < size.x; ++x) bitmap.GetItem(x, y) = MColor(20 + 20 * x, 30 + 20 * y, 200, 255);
}

// A shot against the drawer into bitmaps' picture: the pixels that differ by more than the
// tolerance in a channel (the first few reported), and how many the software drew on the background.
struct Comparison {
  // The two counts belong together: wrong == 0 would also hold for two empty pictures, so callers
  // that need it check drawn as well.
  int wrong = 0;
  int drawn = 0;
};
// Walks the size of soft, so shot must be at least as large. The software picture must have been
// filled with the same background that is passed here, or untouched pixels would count as drawn.
Comparison Compare(MBitmap const& shot, MBitmap const& soft, MColor background, double tolerance) {
  Comparison c;
  for (int y = 0; y < soft.GetHeight(); ++y)
    for (int x = 0; x < soft.GetWidth(); ++x) {
      MColor const want = soft.GetItem(x, y), got = shot.GetItem(x, y);
      c.drawn += want != background;
      // The increment sits behind the colour test and before the limit, so wrong counts each
      // differing pixel while messages stop after the sixth.
      if (!Near(got, want.red, want.green, want.blue, tolerance) && ++c.wrong <= 6)
        ADD_FAILURE() << x << "," << y << ": " << int(got.red) << " " << int(got.green) << " " << int(got.blue)
                      << ", drawer into bitmaps " << int(want.red) << " " << int(want.green) << " " << int(want.blue);
    }
  return c;
}

// The point type has to be named at the call, as in Polygon<D>({{1, 1}}), because nested braces
// give the compiler nothing to deduce it from.
template <class P>
MPolygonT<P> Polygon(std::initializer_list<P> points) {
  MPolygonT<P> polygon;
  for (P const& p : points) polygon.Add(p);
  return polygon;
}
using D = MVector2DT<double>;

// ---- rectangles and blending ----

TEST_F(OpenGLPrimitivesTest, AFilledRectangleCoversExactlyItsPixels) {
  // Rectangles include their right and bottom pixels: 10 to 12 by 10 to 11 is 3 x 2, the 6 lit
  // pixels expected below. Since the whole shot is counted, a spill over any edge would raise the
  // number.
  drawer.FillRectangle(MRectT<int>(10, 10, 12, 11), White, 1);
  // The right edge, 5, lies left of the left edge, 10. Such a rectangle is empty and must send no
  // primitive at all, not a quad turned inside out.
  Captured const empty = Capture([&] { drawer.FillRectangle(MRectT<int>(10, 10, 5, 20), White, 1); });
  EXPECT_TRUE(empty.empty());
  MBitmap const shot = Finish();
  EXPECT_EQ(CountLit(shot), 6);
  for (int y = 10; y <= 11; ++y)
    for (int x = 10; x <= 12; ++x) EXPECT_TRUE(Near(shot.GetItem(x, y), 255, 255, 255, 0)) << x << "," << y;
}

TEST_F(OpenGLPrimitivesTest, EachOperatorBlendsByItsFunctionAndTheRestLikeAlphaBlending) {
  // b is the background channel, a the pen's alpha and c its colour. For red, operator 1 gives 200
  // * 0.502 + 100 * 0.498 = 150.2, operator 2 gives 100 * 200 / 255 = 78.4, operator 6 gives 155 *
  // 200 / 255 = 121.6, operator 7 gives 200.4 and operator 8 gives 100 * 55 / 255 = 21.6. The
  // results lie far enough apart for a mix-up to exceed the tolerance.
  double const b = 100, a = 128 / 255.0;
  double const c[3] = {200, 50, 0};
  // The rows from operator 0 on repeat the formula of operator 1: a number without a blend
  // function of its own, a negative one included, has to fall back to alpha blending.
  struct Case {
    int op;
    std::function<double(double)> result;  // per channel, from the colour's channel
  } const cases[] = {
      {1, [&](double s) { return s * a + b * (1 - a); }},
      {2, [&](double s) { return b * s / 255; }},
      {3, [&](double s) { return s; }},
      {6, [&](double s) { return (255 - b) * s / 255; }},
      {7, [&](double s) { return std::min(255.0, b + s * a); }},
      {8, [&](double s) { return b * (255 - s) / 255; }},
      {0, [&](double s) { return s * a + b * (1 - a); }},
      {4, [&](double s) { return s * a + b * (1 - a); }},
      {5, [&](double s) { return s * a + b * (1 - a); }},
      {9, [&](double s) { return s * a + b * (1 - a); }},
      {12, [&](double s) { return s * a + b * (1 - a); }},
      {16, [&](double s) { return s * a + b * (1 - a); }},
      {-3, [&](double s) { return s * a + b * (1 - a); }},
  };
  for (Case const& k : cases) {
    SCOPED_TRACE(k.op);
    // Each operator needs a fresh background, since blending onto the result of the previous one
    // would change b.
    Start({64, 48}, MColor(100, 100, 100));
    drawer.FillRectangle(MRectT<int>(0, 0, 3, 3), MColor(200, 50, 0, 128), k.op);
    MColor const p = Finish().GetItem(1, 1);
    EXPECT_TRUE(Near(p, k.result(c[0]), k.result(c[1]), k.result(c[2])))
        << int(p.red) << " " << int(p.green) << " " << int(p.blue);
  }
}

TEST_F(OpenGLPrimitivesTest, SetPixelAlwaysAlphaBlends) {
  Start({64, 48}, MColor(100, 100, 100));
  drawer.FillRectangle(MRectT<int>(0, 0, 0, 0), White, 3);  // leaves the Copy function behind
  // With the blend function left from the rectangle the red would replace the grey, alpha or not.
  // SetPixel has to choose its own: 255 * 0 + 100 * 1 leaves 100, which the pixel check at the end
  // confirms.
  Captured const sent = Capture([&] { drawer.SetPixel({5, 5}, MColor(255, 0, 0, 0)); });
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].mode, unsigned(GL_POINTS));
  EXPECT_TRUE(Near(sent[0].vertices[0], 5, 5));
  EXPECT_EQ(sent[0].blendSource, unsigned(GL_SRC_ALPHA));
  EXPECT_EQ(sent[0].blendDest, unsigned(GL_ONE_MINUS_SRC_ALPHA));
  EXPECT_TRUE(Near(Finish().GetItem(5, 5), 100, 100, 100)) << "a transparent colour leaves the pixel";
}

TEST_F(OpenGLPrimitivesTest, AGradientRunsAcrossForHorizontalAndDownOtherwise) {
  for (int orientation : {1, 0, 2}) {
    SCOPED_TRACE(orientation);
    Start({64, 48});
    drawer.FillRectangleGradient(MRectT<int>(0, 0, 31, 31), MColor(0, 0, 0), White, MOrientation::Enum(orientation), 1);
    MBitmap const shot = Finish();
    // Reads red by the distance along the gradient and the position across it, so the same checks
    // serve both directions. Only orientation 1 runs along x; 0 and 2 both run down.
    auto at = [&](int along, int across) {
      return orientation == 1 ? shot.GetItem(along, across).red : shot.GetItem(across, along).red;
    };
    // Over 32 pixels the colour climbs by about 8 per pixel, so the bounds 16 and 239 leave two
    // steps at either end and do not fix where in a pixel the gradient is sampled.
    EXPECT_LT(at(0, 5), 16) << "first column or row nearly black";
    EXPECT_GT(at(31, 5), 239) << "last nearly white";
    for (int i = 1; i < 32; ++i) EXPECT_GE(at(i, 5), at(i - 1, 5));
    EXPECT_EQ(at(16, 0), at(16, 31)) << "constant across";
  }
}

// ---- lines ----

TEST_F(OpenGLPrimitivesTest, ConnectedLinesDrawOneStripFromTheirFirstPoint) {
  // The parameters are colour, operator and width. The two sets differ in all three, so the strip
  // below shows which call each property was taken from.
  MDrawer::LineParams first{Red, 1, 1}, second{MColor(0, 255, 0), 3, 4};
  // A strip is opened by the first LineTo, which merely places the pen, and is sent by LineFinish.
  // With a single point it still goes out as a primitive, but GL draws no line from one vertex.
  Captured const alone = Capture([&] {
    drawer.LineTo({2, 2}, first);
    drawer.LineFinish();
  });
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_EQ(alone[0].vertices.size(), 1u) << "a single point draws nothing";
  // The earlier LineFinish has forgotten (2, 2), so this strip starts at (10, 10). Whole and
  // fractional points may be mixed in one strip.
  Captured const sent = Capture([&] {
    drawer.LineTo({10, 10}, first);
    drawer.LineToF({30.0, 10.0}, second);
    drawer.LineTo({30, 30}, second);
    drawer.LineFinish();
    drawer.LineFinish();  // nothing open: nothing sent
  });
  EXPECT_EQ(drawer.lineStripCount, 0);
  ASSERT_EQ(sent.size(), 1u);
  MOpenGLCapturedPrimitive const& strip = sent[0];
  EXPECT_EQ(strip.mode, unsigned(GL_LINE_STRIP));
  ASSERT_EQ(strip.vertices.size(), 3u);
  EXPECT_TRUE(Near(strip.vertices[0], 10, 10));
  EXPECT_TRUE(Near(strip.vertices[1], 30, 10));
  EXPECT_TRUE(Near(strip.vertices[2], 30, 30));
  EXPECT_EQ(strip.colors[0], Red);
  EXPECT_EQ(strip.colors[1], second.color) << "later calls change the colour";
  // A GL strip has one blend function and one width but a colour per vertex. That is why the
  // operator 3 and the width 4 of the later calls have no effect while their green does.
  EXPECT_EQ(strip.blendSource, unsigned(GL_SRC_ALPHA)) << "blend and width of the first call";
  EXPECT_EQ(strip.lineWidth, 1.0f);

  MBitmap const shot = Finish();
  EXPECT_FALSE(Black(shot.GetItem(20, 10)));
  EXPECT_FALSE(Black(shot.GetItem(30, 20)));
  // (6, 6) lies on the way from (2, 2) to (10, 10) and would be lit if the pen position had
  // survived LineFinish.
  EXPECT_TRUE(Black(shot.GetItem(6, 6))) << "nothing from the earlier pen position";
  // (20, 20) lies on the straight way from (30, 30) back to (10, 10), so a lit pixel here would
  // mean the strip had been closed into a loop.
  EXPECT_TRUE(Black(shot.GetItem(20, 20)));
}

TEST_F(OpenGLPrimitivesTest, SingleLinesRunThroughPixelCentresAndOutlinesCoverPixels) {
  MDrawer::LineParams const p{White, 7, 2};
  Captured const sent = Capture([&] {
    // Whole coordinates are sent unchanged because they already are pixel centres; only areas such
    // as the outline below are widened by half a pixel.
    drawer.Line({1, 2}, {5, 6}, p);
    drawer.LineF({1.5, 2.5}, {5.25, 6.0}, p);
    drawer.Rectangle(MRectT<int>(10, 20, 30, 40), Red, 2);
  });
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].mode, unsigned(GL_LINES));
  EXPECT_TRUE(Near(sent[0].vertices[1], 5, 6));
  EXPECT_EQ(sent[0].lineWidth, 2.0f);
  EXPECT_EQ(sent[0].blendDest, unsigned(GL_ONE));
  EXPECT_TRUE(Near(sent[1].vertices[0], 1.5, 2.5));
  // The outline is four quads over its pixels: the top and bottom rows, the sides between them.
  EXPECT_EQ(sent[2].mode, unsigned(GL_QUADS));
  EXPECT_EQ(sent[2].blendDest, unsigned(GL_SRC_COLOR));
  ASSERT_EQ(sent[2].vertices.size(), 16u);
  // Each row is left, top, right, bottom. The outline of 10..30 by 20..40 reaches from 9.5 to 30.5
  // and from 19.5 to 40.5. The side quads start at 20.5 and end at 39.5, below the top row and
  // above the bottom row, so no corner pixel is blended twice.
  double const quads[4][4] = {
      {9.5, 19.5, 30.5, 20.5}, {9.5, 39.5, 30.5, 40.5}, {9.5, 20.5, 10.5, 39.5}, {29.5, 20.5, 30.5, 39.5}};
  for (int q = 0; q < 4; ++q) {
    // Vertices 0 and 2 of a quad are its top-left and bottom-right corners, which fix an upright
    // rectangle.
    EXPECT_TRUE(Near(sent[2].vertices[4 * q], quads[q][0], quads[q][1])) << q;
    EXPECT_TRUE(Near(sent[2].vertices[4 * q + 2], quads[q][2], quads[q][3])) << q;
  }
}

// The outline of every rectangle shape, drawn with every operator, covers exactly the pixels the
// drawer into bitmaps covers; with alpha blending the pixels match too, a row or column that the
// software drawer blends twice (one row high, one column wide) included.
TEST_F(OpenGLPrimitivesTest, AnOutlineCoversTheSoftwareOutlineForEveryOperator) {
  MColor const background(100, 100, 100), pen(200, 40, 240, 160);
  // Beside an ordinary rectangle these are two, three and one rows high, one column wide, given
  // with its edges swapped, 2 x 2 pixels, and a single pixel. In the small ones the four sides
  // meet or coincide. The swapped one has no expected picture of its own: both drawers just have
  // to agree on it.
  MRectT<int> const shapes[] = {{10, 8, 40, 30}, {10, 8, 40, 9},  {10, 8, 40, 10}, {10, 8, 40, 8},
                                {20, 5, 20, 30}, {40, 30, 10, 8}, {3, 3, 4, 4},    {5, 5, 5, 5}};
  for (MRectT<int> const& rect : shapes) {
    MBitmap soft;
    soft.Create({64, 48});
    soft.Fill(background);
    // This copy has to be made while soft still holds the plain background. Drawn with Copy it
    // becomes the map of covered pixels, since each of them takes the pen's colour; soft itself
    // then receives the blended colours.
    MBitmap outline(soft);
    MDrawerToMBitmap(&outline).Rectangle(rect, pen, MColorOp::Copy);
    MDrawerToMBitmap(&soft).Rectangle(rect, pen, MColorOp::AlphaBlend);
    for (int op = 0; op <= 17; ++op) {
      SCOPED_TRACE(testing::Message() << "(" << rect.left << "," << rect.top << ")-(" << rect.right << ","
                                      << rect.bottom << ") op " << op);
      Start({64, 48}, background);
      drawer.Rectangle(rect, pen, op);
      MBitmap const shot = Finish();
      int wrong = 0;
      for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
          MColor const p = shot.GetItem(x, y);
          bool const on = outline.GetItem(x, y) != background;
          // Coverage is read as any change of colour. The pen's 200, 40 and 240 move the grey
          // under each formula of the operator test above: multiplying, for example, turns 100
          // into about 78, 16 and 94. With another pen or background an operator might leave a
          // covered pixel as it was, which would be reported as missed.
          bool const drawn = !Near(p, background.red, background.green, background.blue, 0);
          if (on != drawn && ++wrong <= 4) ADD_FAILURE() << x << "," << y << (on ? " missed" : " drawn");
          // Colours are compared for alpha blending alone; for the other operators the covered
          // pixels are what counts here.
          if (op == MColorOp::AlphaBlend && on) {
            MColor const want = soft.GetItem(x, y);
            if (!Near(p, want.red, want.green, want.blue, 3) && ++wrong <= 4)
              ADD_FAILURE() << x << "," << y << ": " << int(p.red) << " " << int(p.green) << " " << int(p.blue)
                            << ", drawer into bitmaps " << int(want.red) << " " << int(want.green) << " "
                            << int(want.blue);
          }
        }
      EXPECT_EQ(wrong, 0);
    }
  }
}

// The one-pixel lines and the round outlines, drawn with every operator, against the drawer into
// bitmaps. The operators whose blend ignores the alpha (Modulate, Copy, Invert, Subtract) draw its
// pixels with its coverages, to within rounding: Copy the whole colour wherever it paints (as it
// does), Modulate as it does, Invert with a white pen as it does, and Subtract as its Modulate with
// the opposite colour (GL takes away in proportion to the destination). Add and the operators drawn
// as alpha blending keep GL's smoothed lines: no pixel differs by more than four fifths of the pen's
// whole effect there (half-covered end pixels, softer diagonals, and under Add the overlapping ends
// of two segments at a sharp joint).
TEST_F(OpenGLPrimitivesTest, LinesAndRoundOutlinesMatchTheSoftwareDrawerForEveryOperator) {
  using I = MVector2DT<int>;
  MColor const background(100, 100, 100);
  // The repeated point (12, 9) makes a segment without length, and (33, 30) to (34, 2) a very
  // sharp joint. Both have to pass without a gap or a stray pixel.
  auto zigzag = Polygon<I>({{0, 0}, {12, 9}, {12, 9}, {20, 1}, {33, 30}, {34, 2}});
  auto curve = Polygon<D>({{0.5, 20.25}, {10.75, 12.5}, {21, 30}, {40.25, 25.5}, {52, 5.75}});
  struct Shape {
    char const* name;
    std::function<void(MDrawer&, MColor, int)> draw;
    bool wide = false;  // GL's smoothed lines draw the width; the drawer into bitmaps does not
  } const shapes[] = {
      {"circle",
       [&](MDrawer& d, MColor c, int op) {
         d.Circle({30, 22}, 15, c, op);
       }},
      {"small circle",
       [&](MDrawer& d, MColor c, int op) {
         d.Circle({10, 10}, 3, c, op);
       }},
      {"rounded rectangle",
       [&](MDrawer& d, MColor c, int op) { d.RoundRectangle(MRectT<int>(6, 4, 57, 42), 9, c, op); }},
      {"rounded rectangle, radius past half",
       [&](MDrawer& d, MColor c, int op) { d.RoundRectangle(MRectT<int>(10, 10, 30, 20), 8, c, op); }},
      {"line",
       [&](MDrawer& d, MColor c, int op) {
         d.Line({3, 5}, {60, 30}, {c, op, 1});
       }},
      {"steep line",
       [&](MDrawer& d, MColor c, int op) {
         d.Line({50, 2}, {44, 45}, {c, op, 1});
       }},
      {"line, width 3",
       [&](MDrawer& d, MColor c, int op) {
         d.Line({50, 2}, {44, 45}, {c, op, 3});
       },
       true},
      {"fractional line",
       [&](MDrawer& d, MColor c, int op) {
         d.LineF({3.3, 40.5}, {58.7, 12.25}, {c, op, 1});
       }},
      {"chain",
       [&](MDrawer& d, MColor c, int op) {
         // Ends any strip still open in the drawer, so that the chain starts at its own first
         // point. The closing call sends the strip; without it nothing of the chain would be in
         // the frame when it is read.
         d.LineFinish();
         for (I p : {I(5, 40), I(20, 8), I(20, 8), I(40, 30), I(58, 30)}) d.LineTo(p, {c, op, 1});
         d.LineFinish();
       }},
      {"fractional chain",
       [&](MDrawer& d, MColor c, int op) {
         d.LineFinish();
         for (D p : {D(5.5, 40.25), D(20, 8.75), D(40.5, 30), D(58, 29.5)}) d.LineToF(p, {c, op, 1});
         d.LineFinish();
       }},
      {"polyline",
       [&](MDrawer& d, MColor c, int op) {
         d.PolyLine(zigzag, {c, op, 1}, {10, 8});
       }},
      {"fractional polyline",
       [&](MDrawer& d, MColor c, int op) {
         d.PolyLineF(curve, {c, op, 1}, {4, 3});
       }},
      {"horizontal polyline",
       [&](MDrawer& d, MColor c, int op) {
         d.PaintHorizontalPolyLine(curve, {c, op, 1}, {4, 3});
       }},
  };
  for (Shape const& shape : shapes) {
    for (int op = 0; op <= 17; ++op) {
      SCOPED_TRACE(testing::Message() << shape.name << ", op " << op);
      // For these four the software picture is expected pixel by pixel. The others are compared
      // with a wide tolerance, because GL's line smoothing spreads coverage differently.
      bool const exact =
          op == MColorOp::Modulate || op == MColorOp::Copy || op == MColorOp::Invert || op == MColorOp::Subtract;
      if (shape.wide && !exact) continue;
      MColor const pen = op == MColorOp::Invert ? White : MColor(200, 40, 240);
      MColor softPen = pen;
      // Operators without a blend of their own are drawn as alpha blending by GL, so the software
      // has to be told AlphaBlend instead of the raw number. Add has a real counterpart and keeps
      // its number.
      int softOp = op == MColorOp::Add ? op : int(MColorOp::AlphaBlend);
      if (exact) softOp = op;
      // GL's result is destination * (1 - pen): for red 100 * 55 / 255 = 21.6. Modulating by the
      // opposite colour, 255 - 200 = 55, is the same product, so the reference is drawn that way.
      if (op == MColorOp::Subtract) {
        softPen = MColor(255 - pen.red, 255 - pen.green, 255 - pen.blue);
        softOp = MColorOp::Modulate;
      }
      MBitmap soft;
      soft.Create({64, 48});
      soft.Fill(background);
      MDrawerToMBitmap software(&soft);
      shape.draw(software, softPen, softOp);
      // The pen's whole effect on the background.
      MBitmap one;
      // A fully covered pixel tells how far the pen can move the background, and the tolerance for
      // smoothed lines is measured by that. Alpha blending turns 100 into 200, 40 and 240; the
      // largest change is 140, so 4 * 140 / 5 = 112 levels are allowed.
      one.Create({1, 1});
      one.Fill(background);
      MDrawerToMBitmap(&one).FillRectangle(MRectT<int>(0, 0, 0, 0), softPen, softOp);
      MColor const full = one.GetItem(0, 0);
      // The drawer into bitmaps rounds down at each visit; a pixel visited twice may lose 4.
      int const tolerance =
          exact ? 5
                : 4 *
                      std::max({std::abs(full.red - background.red), std::abs(full.green - background.green),
                                std::abs(full.blue - background.blue)}) /
                      5;
      Start({64, 48}, background);
      shape.draw(drawer, pen, op);
      MBitmap const shot = Finish();
      Comparison const c = Compare(shot, soft, background, tolerance);
      EXPECT_EQ(c.wrong, 0) << "of " << c.drawn << " pixels drawn";
      // Makes sure that the reference contains a real shape, since two blank pictures would also
      // agree.
      EXPECT_GT(c.drawn, 20);
    }
  }
}

// ---- images and text ----

TEST_F(OpenGLPrimitivesTest, ABlitIsLimitedToTheBitmap) {
  MBitmap bitmap;
  Pattern(bitmap, {10, 10});
  // From column 5 a 10 x 10 bitmap has 5 columns and 10 rows left, so the 20 x 20 destination
  // shrinks to pixels 0..4 by 0..9, a quad from -0.5 to 4.5 and 9.5. Its texture starts at 5 / 10
  // = 0.5 across and at 0 down.
  Captured const sent = Capture([&] { drawer.BitBlt(MRectT<int>(0, 0, 19, 19), bitmap, {5, 0}, 255, 3); });
  ASSERT_EQ(sent.size(), 1u);
  MOpenGLCapturedPrimitive const& quad = sent[0];
  EXPECT_EQ(quad.mode, unsigned(GL_QUADS));
  EXPECT_NE(quad.texture, 0u);
  ASSERT_EQ(quad.vertices.size(), 4u);
  EXPECT_TRUE(Near(quad.vertices[0], -0.5, -0.5));
  EXPECT_TRUE(Near(quad.vertices[2], 4.5, 9.5)) << "(0, 0, 4, 9)";
  EXPECT_TRUE(Near(quad.texCoords[0], 0.5, 0));
  EXPECT_TRUE(Near(quad.texCoords[2], 1, 1));
  MBitmap const shot = Finish();
  for (MVector2DT<int> p : {MVector2DT<int>(0, 0), MVector2DT<int>(4, 9), MVector2DT<int>(2, 5)}) {
    MColor const want = bitmap.GetItem(p.x + 5, p.y);
    EXPECT_TRUE(Near(shot.GetItem(p.x, p.y), want.red, want.green, want.blue)) << p.x << "," << p.y;
  }
  EXPECT_TRUE(Black(shot.GetItem(5, 0)));
  EXPECT_TRUE(Black(shot.GetItem(0, 10)));

  // Before the bitmap's corner nothing is drawn (the texture would repeat its far edge there).
  Start({64, 48});
  // Destination pixel (10, 10) stands for source (-3, -2), so the bitmap's own corner belongs at
  // (13, 12) and the quad starts at (12.5, 11.5). The whole bitmap fits from there: 10 pixels each
  // way end at (22.5, 21.5), with texture coordinates from 0 to 1.
  Captured const before = Capture([&] { drawer.BitBlt(MRectT<int>(10, 10, 29, 29), bitmap, {-3, -2}, 255, 3); });
  ASSERT_EQ(before.size(), 1u);
  EXPECT_TRUE(Near(before[0].vertices[0], 12.5, 11.5));
  EXPECT_TRUE(Near(before[0].vertices[2], 22.5, 21.5));
  EXPECT_TRUE(Near(before[0].texCoords[0], 0, 0));
  EXPECT_TRUE(Near(before[0].texCoords[2], 1, 1));
  MBitmap const clipped = Finish();
  EXPECT_TRUE(Black(clipped.GetItem(12, 15)));
  EXPECT_TRUE(Black(clipped.GetItem(15, 11)));
  MColor const corner = bitmap.GetItem(0, 0);
  EXPECT_TRUE(Near(clipped.GetItem(13, 12), corner.red, corner.green, corner.blue));
}

// Where each blit takes its texture coordinates from: stretched sources span the texture once,
// repeated ones run past it (GL_REPEAT tiles them).
TEST_F(OpenGLPrimitivesTest, StretchedAndRepeatedBlitsSpanOrRepeatTheirSource) {
  MBitmap bitmap;
  Pattern(bitmap, {4, 4});
  MRectT<int> const dest(0, 0, 19, 9);
  // The destination is 20 x 10 pixels. The pattern takes a 2 x 2 part, giving 20 / 2 = 10 and 10 /
  // 2 = 5 repetitions, so the coordinates count in units of the part and not of the 4 x 4 bitmap.
  // StretchBltH stretches across and repeats its 4 rows 10 / 4 = 2.5 times; StretchBltV repeats
  // its 4 columns 20 / 4 = 5 times and stretches down.
  struct Case {
    char const* name;
    std::function<void()> draw;
    V far;  // texture coordinate at the bottom-right corner
  } const cases[] = {
      {"PatBltFromRect", [&] { drawer.PatBltFromRect(dest, bitmap, MRectT<int>(0, 0, 1, 1), 255, 3); }, {10, 5}},
      {"StretchBlt", [&] { drawer.StretchBlt(dest, bitmap, MRectT<int>(0, 0, 3, 3), 255, 3); }, {1, 1}},
      {"StretchBltH", [&] { drawer.StretchBltH(dest, bitmap, MRectT<int>(0, 0, 1, 3), 255, 3); }, {1, 2.5f}},
      {"StretchBltV", [&] { drawer.StretchBltV(dest, bitmap, MRectT<int>(0, 0, 3, 1), 255, 3); }, {5, 1}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Captured const sent = Capture(c.draw);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(Near(sent[0].texCoords[0], 0, 0));
    EXPECT_TRUE(Near(sent[0].texCoords[2], c.far.x, c.far.y));
    EXPECT_TRUE(Near(sent[0].vertices[2], 19.5, 9.5));
    EXPECT_EQ(sent[0].colors[0], MColor(255, 255, 255, 255)) << "white with the opacity";
  }
  // The pattern repeats from the top-left corner of the destination.
  Start({64, 48});
  drawer.PatBltFromRect(MRectT<int>(3, 3, 10, 10), bitmap, MRectT<int>(1, 1, 2, 2), 255, 3);
  MBitmap const shot = Finish();
  MColor const first = bitmap.GetItem(1, 1), second = bitmap.GetItem(2, 2);
  EXPECT_TRUE(Near(shot.GetItem(3, 3), first.red, first.green, first.blue));
  // Two pixels on, the 2 x 2 pattern begins again, while (10, 10) is 7 steps from the start, an
  // odd number, and so shows the part's second column and row.
  EXPECT_TRUE(Near(shot.GetItem(5, 5), first.red, first.green, first.blue));
  EXPECT_TRUE(Near(shot.GetItem(10, 10), second.red, second.green, second.blue));
}

TEST_F(OpenGLPrimitivesTest, AMaskOutsideTheClipIsDroppedBeforeItsTexture) {
  MAlphaMask mask;
  mask.Create({4, 4});
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) mask.GetItem(x, y) = 128;
  drawer.SetClipRect(MRectT<int>(0, 0, 9, 9));
  // The clip ends at column 9 and this mask starts at column 10. The rejection has to come before
  // the texture is made, so the mask must still have no texture and the upload counter must still
  // be 0.
  Captured const outside = Capture([&] { drawer.AlphaMask(MRectT<int>(10, 2, 13, 5), mask, {0, 0}, Red, 1); });
  EXPECT_TRUE(outside.empty());
  EXPECT_EQ(mask.GetTexture(0), nullptr);
  EXPECT_EQ(MGetOpenGLTextureUploadsForTests(), 0);

  // From source column 1 the mask has 3 columns and 4 rows left, so the destination ends at (10,
  // 11). The quad itself is not cut to the clip; that happens per pixel, which is why (10, 10)
  // lies inside the quad and still stays black.
  Captured const inside = Capture([&] { drawer.AlphaMask(MRectT<int>(8, 8, 11, 11), mask, {1, 0}, Red, 1); });
  ASSERT_EQ(inside.size(), 1u);
  ASSERT_NE(mask.GetTexture(0), nullptr);
  EXPECT_EQ(inside[0].texture, mask.GetTexture(0)->textureName);
  EXPECT_TRUE(Near(inside[0].vertices[2], 10.5, 11.5)) << "limited to the mask from its source position";
  MBitmap const shot = Finish();
  // Coverage 128 of 255 over black leaves 255 * 128 / 255 = 128 of the red.
  EXPECT_TRUE(Near(shot.GetItem(9, 9), 128, 0, 0)) << "colour with alpha scaled by the coverage";
  EXPECT_TRUE(Black(shot.GetItem(10, 10))) << "clipped";
}

TEST_F(OpenGLPrimitivesTest, TextDrawsOneMaskPerGlyphUntilALineWouldStartBelow) {
  MFontLibrary::Start();
  MFont font;
  MFontDescriptor descriptor;
  descriptor.filePath = MString(M_FONT_FIXTURE);
  font.Load(descriptor);
  font.SetSize(-16, 0);
  // The distance from the start of one line to the next. With the bottom at pitch - 1 the second
  // line would start one pixel below the rectangle and is left out; with the bottom at pitch it
  // starts on the last row and is drawn, while the third, at 2 * pitch, is not.
  int const pitch = font.GetLineHeight() + font.lineSpacing;
  auto glyphs = [&](char const* text, int bottom) {
    Captured const sent =
        Capture([&] { drawer.AlignedTextOutCore(font, MRectT<int>(0, 0, 63, bottom), MString(text), 0, White, 1); });
    for (MOpenGLCapturedPrimitive const& p : sent) EXPECT_EQ(p.mode, unsigned(GL_QUADS));
    return sent;
  };
  EXPECT_EQ(glyphs("ab cd", 47).size(), 4u) << "the space has no mask";
  EXPECT_EQ(glyphs("ab\ncd\nef", pitch - 1).size(), 2u);
  Captured const two = glyphs("ab\ncd\nef", pitch);
  ASSERT_EQ(two.size(), 4u) << "a line that starts inside is drawn whole";
  // Primitive 2 is the first glyph of the second line. Half a pitch is asked for, not a whole one,
  // because glyphs need not begin at the same height within their lines.
  EXPECT_GT(two[2].vertices[0].y, two[0].vertices[0].y + pitch / 2);
  EXPECT_TRUE(glyphs("", 47).empty());
}

// ---- shapes, captured ----

TEST_F(OpenGLPrimitivesTest, RoundRectanglesPutRadiusPointsOnEachCorner) {
  MRectT<int> const r(10, 10, 40, 30);
  // Radius 0 has to fall back to the plain outline, so its vertices must equal those of Rectangle.
  Captured const zero = Capture([&] { drawer.RoundRectangle(r, 0, Red, 1); });
  Captured const plain = Capture([&] { drawer.Rectangle(r, Red, 1); });
  ASSERT_EQ(zero.size(), 1u);
  EXPECT_EQ(zero[0].vertices, plain[0].vertices);

  Captured const sent = Capture([&] {
    drawer.RoundRectangle(r, 3, Red, 1);
    drawer.FillRoundRectangle(r, 3, Red, 1);
  });
  ASSERT_EQ(sent.size(), 2u);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    MOpenGLCapturedPrimitive const& loop = sent[k];
    EXPECT_EQ(loop.mode, unsigned(k == 0 ? GL_LINE_LOOP : GL_POLYGON));
    // Each corner has the two points where the arc meets the straight edges and radius points
    // between them: 4 * (3 + 2) = 20. The radius + 1 = 4 steps share a quarter turn, hence pi / 8
    // each.
    ASSERT_EQ(loop.vertices.size(), 20u);
    double const g = k == 0 ? 0 : 0.5;  // the filled outline runs around the pixels' edges
    double const R = r.right + g, T = r.top - g;
    EXPECT_TRUE(Near(loop.vertices[0], r.left - g + 3, T));
    EXPECT_TRUE(Near(loop.vertices[1], R - 3, T));
    // The top-right corner: radius 3 around (R - 3, T + 3), at pi/8, pi/4 and 3 pi/8 from the top.
    for (int i = 0; i < 3; ++i) {
      double const t = (i + 1) * M_PI / 8;
      // For the filled shape R is 40.5 and T is 9.5, so the first arc point is at (37.5 + 3 *
      // 0.383, 12.5 - 3 * 0.924) = (38.65, 9.73). The points run clockwise on the screen, where y
      // grows downwards.
      EXPECT_TRUE(Near(loop.vertices[2 + i], R - 3 + 3 * std::sin(t), T + 3 - 3 * std::cos(t))) << i;
    }
    EXPECT_TRUE(Near(loop.vertices[5], R, T + 3));
    // The top-left corner ends next to the top edge.
    EXPECT_TRUE(
        Near(loop.vertices[19], r.left - g + 3 - 3 * std::cos(3 * M_PI / 8), T + 3 - 3 * std::sin(3 * M_PI / 8)));
  }
}

TEST_F(OpenGLPrimitivesTest, ACircleIsALoopOfFourPointsPerPixelOfRadius) {
  Captured const sent = Capture([&] {
    drawer.Circle({20, 20}, 1, Red, 1);
    drawer.Circle({20, 20}, 5, Red, 1);
    drawer.Circle({7, 8}, 0, Red, 1);
  });
  ASSERT_EQ(sent.size(), 3u);
  // The counts follow 4 * (radius + 1): 8 points for radius 1 and 24 for radius 5. They start at
  // the top and go clockwise, so for radius 1 every other point is a diagonal one, h = 0.707 away
  // from the centre in both directions.
  double const h = std::sqrt(0.5);
  V const* v = sent[0].vertices.data();
  ASSERT_EQ(sent[0].vertices.size(), 8u);
  EXPECT_EQ(sent[0].mode, unsigned(GL_LINE_LOOP));
  EXPECT_TRUE(Near(v[0], 20, 19));
  EXPECT_TRUE(Near(v[1], 20 + h, 20 - h));
  EXPECT_TRUE(Near(v[2], 21, 20));
  EXPECT_TRUE(Near(v[3], 20 + h, 20 + h));
  EXPECT_TRUE(Near(v[4], 20, 21));
  EXPECT_TRUE(Near(v[6], 19, 20));
  EXPECT_TRUE(Near(v[7], 20 - h, 20 - h));
  ASSERT_EQ(sent[1].vertices.size(), 24u);
  for (V p : sent[1].vertices) EXPECT_TRUE(Near(Distance(p, 20, 20), 5.0));
  EXPECT_EQ(sent[2].mode, unsigned(GL_POINTS)) << "radius 0 sets the centre pixel";
  EXPECT_TRUE(Near(sent[2].vertices[0], 7, 8));
  // A radius whose vertices could not be counted fails inside the primitive, and the frame goes on.
  EXPECT_TRUE(Capture([&] {
                // 4 * (0x7fffffff + 1) points do not fit in an int. Nothing may be captured, so
                // not even a first part of a shape, such as the inside of the filled circle, may
                // go out.
                drawer.FillCircle({7, 8}, 0x7fffffff, Red, 1);
                drawer.Circle({7, 8}, 0x7fffffff, Red, 1);
                drawer.RoundRectangle(MRectT<int>(0, 0, 0x7ffffffe, 0x7ffffffe), 0x7fffffff, Red, 1);
              }).empty());
}

TEST_F(OpenGLPrimitivesTest, AFilledCircleIsSolidInsideAndFadesOverOnePixel) {
  MColor const c(10, 200, 30, 255);
  // Two primitives: a solid polygon out to radius - 0.5 and a ring from there to radius + 0.5 that
  // fades out. The ring has a pair of vertices per point and repeats the first pair to close: 2 *
  // (8 + 1) = 18.
  Captured const sent = Capture([&] { drawer.FillCircle({20, 20}, 1, c, 1); });
  ASSERT_EQ(sent.size(), 2u);
  MOpenGLCapturedPrimitive const& inside = sent[0];
  EXPECT_EQ(inside.mode, unsigned(GL_POLYGON));
  ASSERT_EQ(inside.vertices.size(), 8u);
  for (V p : inside.vertices) EXPECT_TRUE(Near(Distance(p, 20, 20), 0.5));
  EXPECT_TRUE(Near(inside.vertices[0], 20, 19.5));
  MOpenGLCapturedPrimitive const& edge = sent[1];
  EXPECT_EQ(edge.mode, unsigned(GL_TRIANGLE_STRIP));
  EXPECT_TRUE(edge.colorArray);
  ASSERT_EQ(edge.vertices.size(), 18u);
  for (std::size_t i = 0; i < 18; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(Near(Distance(edge.vertices[i], 20, 20), i % 2 ? 1.5 : 0.5));
    // The outer vertices keep the colour and lose only their alpha. With another colour there the
    // rim would shift towards it as it fades.
    EXPECT_EQ(edge.colors[i], i % 2 ? MColor(10, 200, 30, 0) : c);
  }
  EXPECT_EQ(edge.vertices[16], edge.vertices[0]) << "the strip closes";
  EXPECT_EQ(edge.vertices[17], edge.vertices[1]);
  EXPECT_TRUE(Near(edge.vertices[3], 20 + 1.5 * std::sqrt(0.5), 20 - 1.5 * std::sqrt(0.5)));

  Start({64, 48});
  // The solid part ends at 5.5 and the fade at 6.5. Seen from the centre (20, 20), row 15 is 5
  // away and solid, row 14 is 6 away in the middle of the fade, and row 13 is 7 away and outside.
  drawer.FillCircle({20, 20}, 6, White, 1);
  MBitmap const shot = Finish();
  EXPECT_EQ(shot.GetItem(20, 20).red, 255);
  EXPECT_EQ(shot.GetItem(20, 15).red, 255) << "solid to radius - 0.5";
  EXPECT_GT(shot.GetItem(20, 14).red, 60) << "fading";
  EXPECT_LT(shot.GetItem(20, 14).red, 200);
  EXPECT_EQ(shot.GetItem(20, 13).red, 0);
}

TEST_F(OpenGLPrimitivesTest, ATrianglesCornersMoveOutAlongTheirBisectors) {
  Captured const sent = Capture([&] {
    // Each corner moves half a pixel away from each of the other two. (10, 0) gets (0.5, 0) along
    // the upper edge and 0.5 * (0.707, -0.707) along the slanted one, together (10.5 + h, -h) with
    // h = 0.354.
    drawer.FillTriangle({0, 0}, {10, 0}, {0, 10}, Red, 1);
    // The first two corners coincide, so the edge between them has no direction and must add
    // nothing. They move from 5 to 4.5, away from the third, and the third moves half a pixel for
    // each of them, from 9 to 10.
    drawer.FillTriangle({5, 5}, {5, 5}, {9, 5}, Red, 1);
  });
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].mode, unsigned(GL_TRIANGLES));
  double const h = 0.5 * std::sqrt(0.5);
  EXPECT_TRUE(Near(sent[0].vertices[0], -0.5, -0.5));
  EXPECT_TRUE(Near(sent[0].vertices[1], 10.5 + h, -h));
  EXPECT_TRUE(Near(sent[0].vertices[2], -h, 10.5 + h));
  // A corner on a zero-length edge moves along the other edge only; nothing becomes NaN.
  EXPECT_TRUE(Near(sent[1].vertices[0], 4.5, 5));
  EXPECT_TRUE(Near(sent[1].vertices[1], 4.5, 5));
  EXPECT_TRUE(Near(sent[1].vertices[2], 10, 5));

  Start({64, 48});
  drawer.FillTriangle({10, 10}, {20, 10}, {10, 20}, White, 1);
  MBitmap const shot = Finish();
  EXPECT_EQ(shot.GetItem(10, 10).red, 255) << "the corner pixels are covered";
  EXPECT_EQ(shot.GetItem(20, 10).red, 255);
  EXPECT_EQ(shot.GetItem(10, 20).red, 255);
  EXPECT_EQ(shot.GetItem(9, 10).red, 0);
}

// ---- polylines, polygons, thick lines and graphs ----

TEST_F(OpenGLPrimitivesTest, PolylinesDrawFromTwoPointsAndPolygonsFromThree) {
  MVector2DT<int> const offset(3, 4);
  // Width 1 goes out as a GL line strip, width 3 as triangle strips: two feathers and a core with
  // two vertices per point, hence the 4, 4, 4 for two points below.
  MDrawer::LineParams const thin{Red, 1, 1}, thick{Red, 1, 3};
  auto one = Polygon<D>({{1, 1}});
  auto two = Polygon<D>({{1, 1}, {9, 1}});
  auto twoInt = Polygon<MVector2DT<int>>({{1, 1}, {9, 1}});
  auto threeInt = Polygon<MVector2DT<int>>({{0, 0}, {10, 0}, {0, 10}});
  auto three = Polygon<D>({{0, 0}, {10, 0}, {0.5, 10}});
  struct Case {
    char const* name;
    std::function<void()> draw;
    std::vector<std::size_t> vertices;  // per primitive sent
  } const cases[] = {
      {"PolyLine of 2", [&] { drawer.PolyLine(twoInt, thin, offset); }, {2}},
      {"PolyLineF of 2", [&] { drawer.PolyLineF(two, thin, offset); }, {2}},
      {"thick PolyLineF of 2", [&] { drawer.PolyLineF(two, thick, offset); }, {4, 4, 4}},
      {"PolyLineF of 1", [&] { drawer.PolyLineF(one, thick, offset); }, {}},
      {"graph of 2", [&] { drawer.PaintHorizontalGraph(two, 20, Red, 1, offset); }, {6}},
      {"graph of 1", [&] { drawer.PaintHorizontalGraph(one, 20, Red, 1, offset); }, {}},
      {"thick horizontal of 2", [&] { drawer.PaintHorizontalPolyLine(two, thick, offset); }, {4, 4, 4}},
      {"FillPolygon of 3", [&] { drawer.FillPolygon(threeInt, Red, 1, offset); }, {3}},
      {"FillPolygon of 2", [&] { drawer.FillPolygon(twoInt, Red, 1, offset); }, {}},
      {"FillPolygonF of 3", [&] { drawer.FillPolygonF(three, Red, 1, offset); }, {3}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Captured const sent = Capture(c.draw);
    // An empty list in the table means that no primitive may be sent, so the size is checked
    // before the primitives are indexed. The graph of 2 points becomes a four-sided outline with
    // its base and is sent as two triangles, 6 vertices.
    ASSERT_EQ(sent.size(), c.vertices.size());
    for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i].vertices.size(), c.vertices[i]);
  }
  Captured const line = Capture([&] { drawer.PolyLine(twoInt, thin, offset); });
  EXPECT_EQ(line[0].mode, unsigned(GL_LINE_STRIP));
  EXPECT_TRUE(Near(line[0].vertices[1], 12, 5)) << "with the offset";
  // A polygon is sent as triangles with their corners on its points (plus the offset), pushed out
  // by a small fraction of a pixel; a concave one too.
  auto arrow = Polygon<MVector2DT<int>>({{0, 0}, {20, 10}, {0, 20}, {5, 10}});
  // Four points make 4 - 2 = 2 triangles, 6 vertices. (5, 10) is the notch of the arrow, so a
  // simple fan from a badly chosen corner would also cover ground outside it.
  Captured const concave = Capture([&] { drawer.FillPolygon(arrow, Red, 1, offset); });
  ASSERT_EQ(concave.size(), 1u);
  EXPECT_EQ(concave[0].mode, unsigned(GL_TRIANGLES));
  ASSERT_EQ(concave[0].vertices.size(), 6u);
  for (V v : concave[0].vertices) {
    double nearest = 1e9;
    for (int i = 0; i < 4; ++i) nearest = std::min(nearest, Distance(v, arrow[i].x + 3, arrow[i].y + 4));
    EXPECT_GT(nearest, 0.01);
    EXPECT_LT(nearest, 0.1);
  }
  // No area, or a point that is not a number: nothing is sent.
  auto flat = Polygon<MVector2DT<int>>({{0, 0}, {5, 5}, {10, 10}});
  // The NaN stands in the last point, so the points before it are valid and a check of the first
  // ones alone would let the polygon through.
  auto broken = Polygon<D>({{0, 0}, {10, 0}, {std::nan(""), 10}});
  EXPECT_TRUE(Capture([&] {
                drawer.FillPolygon(flat, Red, 1, offset);
                drawer.FillPolygonF(broken, Red, 1, offset);
              }).empty());
}

// Concave and self-intersecting outlines fill what the drawer into bitmaps fills (nonzero winding,
// the pixels on the outline included), each pixel once: a half-transparent pen shows any overlap.
TEST_F(OpenGLPrimitivesTest, APolygonFillsTheSoftwareDrawersPixels) {
  using I = MVector2DT<int>;
  // The alpha makes double painting visible: red goes from 40 to about 172 when blended once and
  // to about 221 when blended twice, far beyond the tolerance of 3.
  MColor const background(40, 60, 80), pen(250, 120, 0, 160);
  // A pentagram drawn as one outline (its centre has winding 2), the points rounded.
  MPolygonT<I> star;
  for (int k = 0; k < 5; ++k) {
    // Each step turns by 4 * pi / 5 = 144 degrees, beginning at the top, so the outline visits
    // every second tip and crosses itself.
    double const a = -M_PI / 2 + k * 4 * M_PI / 5;
    star.Add(I(int(std::lround(20 * std::cos(a))), int(std::lround(20 * std::sin(a)))));
  }
  struct Case {
    char const* name;
    MPolygonT<I> outline;
    I offset;
  } const cases[] = {
      {"star", star, {32, 24}},
      {"U", Polygon<I>({{8, 6}, {20, 6}, {20, 30}, {44, 30}, {44, 6}, {56, 6}, {56, 42}, {8, 42}}), {0, 0}},
      {"U reversed, slanted",
       Polygon<I>({{2, 40}, {60, 44}, {54, 4}, {42, 4}, {40, 30}, {22, 28}, {18, 2}, {6, 3}}),
       {0, 0}},
      {"arrow", Polygon<I>({{0, 0}, {40, 20}, {0, 40}, {10, 20}}), {10, 3}},
      // The inner square runs the other way round: a hole, joined to the outside along row 24.
      {"square with a hole",
       Polygon<I>({{4, 4},
                   {60, 4},
                   {60, 44},
                   {4, 44},
                   {4, 24},
                   {20, 24},
                   {20, 34},
                   {44, 34},
                   {44, 14},
                   {20, 14},
                   {20, 24},
                   {4, 24}}),
       {0, 0}},
      {"bow tie, its halves wound opposite ways", Polygon<I>({{4, 4}, {56, 40}, {56, 4}, {4, 40}}), {0, 0}},
      {"square listed twice",
       Polygon<I>({{5, 5}, {30, 5}, {30, 30}, {5, 30}, {5, 5}, {30, 5}, {30, 30}, {5, 30}}),
       {0, 0}},
  };
  for (Case const& c : cases) {
    // The second round sends the same whole points through FillPolygonF. Both entry points are
    // held against the integer fill of the software drawer, so they have to agree with each other
    // as well.
    for (bool doubles : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (doubles ? ", double points" : ""));
      MPolygonT<I> outline = c.outline;
      MPolygonT<D> outlineF;
      for (int i = 0; i < outline.GetCount(); ++i) outlineF.Add(D(outline[i].x, outline[i].y));
      MBitmap soft;
      soft.Create({64, 48});
      soft.Fill(background);
      MDrawerToMBitmap(&soft).FillPolygon(outline, pen, MColorOp::AlphaBlend, c.offset);
      Start({64, 48}, background);
      Captured const sent = Capture([&] {
        if (doubles)
          drawer.FillPolygonF(outlineF, pen, MColorOp::AlphaBlend, c.offset);
        else
          drawer.FillPolygon(outline, pen, MColorOp::AlphaBlend, c.offset);
      });
      // The whole fill has to arrive as one list of triangles, however often the outline crosses
      // itself.
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0].mode, unsigned(GL_TRIANGLES));
      EXPECT_EQ(sent[0].vertices.size() % 3, 0u);
      MBitmap const shot = Finish();
      Comparison const c = Compare(shot, soft, background, 3);
      EXPECT_EQ(c.wrong, 0) << "of " << c.drawn << " pixels filled";
    }
  }
}

TEST_F(OpenGLPrimitivesTest, AThickLineIsASolidCoreWithAOnePixelFeatherOnEachSide) {
  auto line = Polygon<D>({{0, 10}, {10, 10}, {20, 10}});
  MColor const c(255, 255, 255, 255), clear(255, 255, 255, 0);
  // Half of a line's two feathers counts as covered on average, so the width 2 is made of a core 1
  // pixel wide and two feathers 1 pixel wide: 1 + 2 * 0.5 = 2. The offset (5, 0) moves the points
  // to x = 5, 15 and 25.
  Captured const sent = Capture([&] { drawer.PolyLineF(line, {c, 1, 2}, {5, 0}); });
  ASSERT_EQ(sent.size(), 3u);
  // h = 0.5: core from 9.5 to 10.5; k = 3: feathers out to 8.5 and 11.5.
  struct Strip {
    // Even vertices lie on outer and odd ones on inner. In a feather the outer edge is transparent
    // and the inner one touches the core; for the core the two are simply its edges, both in the
    // full colour.
    double outer, inner;
    bool feather;
  } const strips[] = {{11.5, 10.5, true}, {8.5, 9.5, true}, {10.5, 9.5, false}};
  for (int s = 0; s < 3; ++s) {
    SCOPED_TRACE(s);
    MOpenGLCapturedPrimitive const& p = sent[s];
    EXPECT_EQ(p.mode, unsigned(GL_TRIANGLE_STRIP));
    EXPECT_EQ(p.colorArray, strips[s].feather);
    ASSERT_EQ(p.vertices.size(), 6u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(Near(p.vertices[2 * i], 5 + 10 * i, strips[s].outer));
      EXPECT_TRUE(Near(p.vertices[2 * i + 1], 5 + 10 * i, strips[s].inner));
      EXPECT_EQ(p.colors[2 * i], strips[s].feather ? clear : c);
      EXPECT_EQ(p.colors[2 * i + 1], c);
    }
  }
  MBitmap const shot = Finish();
  EXPECT_EQ(shot.GetItem(15, 10).red, 255) << "row 10 solid";
  for (int row : {9, 11}) {
    // Rows 9 and 11 coincide with the feathers, 8.5 to 9.5 and 10.5 to 11.5. At their centres the
    // alpha is about one half, so values near 127 are expected.
    EXPECT_GT(shot.GetItem(15, row).red, 100) << row;
    EXPECT_LT(shot.GetItem(15, row).red, 160) << row;
  }
  EXPECT_EQ(shot.GetItem(15, 8).red, 0);
  EXPECT_EQ(shot.GetItem(15, 12).red, 0);
}

// Under the operators that ignore the alpha a fading feather would take the whole effect: a thick
// line there is a solid band of exactly its width.
TEST_F(OpenGLPrimitivesTest, AThickLineHasNoFeathersUnderTheOperatorsThatIgnoreAlpha) {
  auto line = Polygon<D>({{0, 10}, {10, 10}, {30, 10}});
  MColor const background(100, 100, 100);
  for (bool horizontal : {false, true}) {
    for (int op : {2, 3, 6, 8}) {
      SCOPED_TRACE(testing::Message() << (horizontal ? "PaintHorizontalPolyLine" : "PolyLineF") << ", op " << op);
      Start({64, 48}, background);
      Captured const sent = Capture([&] {
        if (horizontal)
          drawer.PaintHorizontalPolyLine(line, {Red, op, 3}, {5, 0});
        else
          drawer.PolyLineF(line, {Red, op, 3}, {5, 0});
      });
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_FALSE(sent[0].colorArray);
      MBitmap const shot = Finish();
      // A width of 3 around y = 10 reaches from 8.5 to 11.5, rows 9 to 11. Three channels are
      // compared because under operator 2 red stays at 100 * 255 / 255 = 100 and just green and
      // blue drop to 0.
      for (int y = 7; y <= 13; ++y)
        EXPECT_EQ(!Near(shot.GetItem(20, y), 100, 100, 100, 0), y >= 9 && y <= 11) << "row " << y;
    }
  }
}

TEST_F(OpenGLPrimitivesTest, AThinHorizontalPolylineIsExactlyAPolyline) {
  auto curve = Polygon<D>({{0, 10}, {7, 13.5}, {20, 2}});
  // Operator 7 has a blend of its own, so the comparison of the blend destinations also shows that
  // the operator is passed on.
  MDrawer::LineParams const p{Red, 7, 1};
  Captured const a = Capture([&] { drawer.PaintHorizontalPolyLine(curve, p, {2, 3}); });
  Captured const b = Capture([&] { drawer.PolyLineF(curve, p, {2, 3}); });
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(a[0].mode, unsigned(GL_LINE_STRIP));
  EXPECT_EQ(a[0].vertices, b[0].vertices);
  EXPECT_EQ(a[0].blendDest, b[0].blendDest);
}

// The core band of a thick horizontal polyline is vertical, and each pass widens a point's band to
// reach its neighbour's, alternately backward and forward, so a step leaves no gap.
TEST_F(OpenGLPrimitivesTest, AThickHorizontalPolylineWidensItsBandAcrossSteps) {
  auto curve = Polygon<D>({{0, 10}, {10, 10}, {11, 20}, {20, 20}});
  // With width 3 the bands start as 9..11 and 19..21. The first pass stretches the third point to
  // 9..21, the second stretches the second point to 9..21. The first and last points keep their
  // height, so a pass takes the neighbour's band as it was before that pass; otherwise the step
  // would spread along the whole line.
  struct Case {
    int width;
    double band[4][2];  // top and bottom of the core band at each point
  } const cases[] = {
      // One pass: each point reaches its left neighbour.
      {2, {{9.5, 10.5}, {9.5, 10.5}, {9.5, 20.5}, {19.5, 20.5}}},
      // Then one more: each point reaches its right neighbour as well.
      {3, {{9, 11}, {9, 21}, {9, 21}, {19, 21}}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.width);
    Captured const sent = Capture([&] { drawer.PaintHorizontalPolyLine(curve, {Red, 1, c.width}, {0, 0}); });
    ASSERT_EQ(sent.size(), 3u);
    MOpenGLCapturedPrimitive const& core = sent[2];
    EXPECT_FALSE(core.colorArray);
    ASSERT_EQ(core.vertices.size(), 8u);
    for (int i = 0; i < 4; ++i) {
      EXPECT_TRUE(Near(core.vertices[2 * i], curve[i].x, c.band[i][0])) << i;
      EXPECT_TRUE(Near(core.vertices[2 * i + 1], curve[i].x, c.band[i][1])) << i;
    }
    // Feathers: from the band's edges one pixel out along the normal, fading to transparent.
    MOpenGLCapturedPrimitive const& upper = sent[0];
    EXPECT_TRUE(upper.colorArray);
    // The feathers here begin on the band and end outside it, the reverse of those of PolyLineF.
    // The first and last segments are level, so their normals point straight up and down and the
    // outer edge is exactly one pixel away.
    EXPECT_TRUE(Near(upper.vertices[0], 0, c.band[0][0]));
    EXPECT_TRUE(Near(upper.vertices[1], 0, c.band[0][0] - 1));
    EXPECT_EQ(upper.colors[0].alpha, 255);
    EXPECT_EQ(upper.colors[1].alpha, 0);
    EXPECT_TRUE(Near(sent[1].vertices[7], 20, c.band[3][1] + 1));
  }
}

// A graph is the polygon the drawer into bitmaps fills: the curve closed along the base, or the
// upper line followed by the whole lower line backward; fractional points are truncated to their
// pixel there, and the outline's pixels are filled. Under Copy too (a fill has no partial pixels).
TEST_F(OpenGLPrimitivesTest, GraphsFillTheSoftwareDrawersPixels) {
  MColor const background(40, 60, 80), pen(250, 120, 0, 160);
  MVector2DT<int> const offset(5, 7);
  auto curve = Polygon<D>({{0.5, 10.25}, {10.75, 20.5}, {21, 2.9}, {40.25, 15.5}, {52, 5.75}});
  auto upper = Polygon<D>({{0, 1}, {10, 2.5}, {20, 3}, {30, 4.75}, {50, 0}});
  // Three points against the five of the upper line: the two lines need neither the same number of
  // points nor the same x positions, as the outline simply runs along one and back along the
  // other.
  auto lower = Polygon<D>({{0, 21}, {10, 32.5}, {20, 23}});
  auto longer = Polygon<D>({{-3, 30}, {10, 25.5}, {20, 36}, {30, 30}, {40, 33}, {55, 38.5}});
  auto one = Polygon<D>({{7, 7}});
  struct Case {
    char const* name;
    // Takes the common base class, so the same call draws the reference and the picture under
    // test.
    std::function<void(MDrawer&, int)> draw;
  } const cases[] = {
      {"down to the base", [&](MDrawer& d, int op) { d.PaintHorizontalGraph(curve, 36, pen, op, offset); }},
      {"up to the base", [&](MDrawer& d, int op) { d.PaintHorizontalGraph(curve, 0, pen, op, offset); }},
      {"two points", [&](MDrawer& d, int op) { d.PaintHorizontalGraph(lower, 10, pen, op, offset); }},
      {"between lines, the lower shorter",
       [&](MDrawer& d, int op) { d.PaintHorizontalIntervalGraph(upper, lower, pen, op, offset); }},
      {"between lines, the lower longer",
       [&](MDrawer& d, int op) { d.PaintHorizontalIntervalGraph(upper, longer, pen, op, offset); }},
      {"a lower line of one point",
       [&](MDrawer& d, int op) { d.PaintHorizontalIntervalGraph(upper, one, pen, op, offset); }},
  };
  for (Case const& c : cases) {
    // Alpha blending would show a pixel painted twice. Copy shows one that is covered in part,
    // since it would take the pen's full colour although the reference leaves it out.
    for (int op : {int(MColorOp::AlphaBlend), int(MColorOp::Copy)}) {
      SCOPED_TRACE(testing::Message() << c.name << ", op " << op);
      MBitmap soft;
      soft.Create({64, 48});
      soft.Fill(background);
      MDrawerToMBitmap software(&soft);
      c.draw(software, op);
      Start({64, 48}, background);
      c.draw(drawer, op);
      MBitmap const shot = Finish();
      Comparison const c = Compare(shot, soft, background, 3);
      EXPECT_EQ(c.wrong, 0) << "of " << c.drawn << " pixels filled";
      EXPECT_GT(c.drawn, 50);
    }
  }
  // One point of the curve or of the upper line draws nothing; nor does a point that is not a number.
  auto broken = Polygon<D>({{0, 1}, {std::nan(""), 2}});
  EXPECT_TRUE(Capture([&] {
                drawer.PaintHorizontalGraph(one, 20, pen, 1, offset);
                drawer.PaintHorizontalIntervalGraph(one, lower, pen, 1, offset);
                drawer.PaintHorizontalGraph(broken, 20, pen, 1, offset);
                drawer.PaintHorizontalIntervalGraph(upper, broken, pen, 1, offset);
              }).empty());
}

// ---- normals and scratch lists ----

TEST_F(OpenGLPrimitivesTest, LineShiftsAreUnitNormalsAndBisectorsScaled) {
  MStaticList<D> shift;
  auto corner = Polygon<D>({{0, 0}, {10, 0}, {10, 10}});
  // The normal of a segment is (-dy, dx) at unit length, times the scale: (0, 2) for the first and
  // (-2, 0) for the second. The corner between them gets the direction of their sum, (-0.707,
  // 0.707), again with length 2. A mitred joint would need 2 * 1.414 instead.
  MDrawerOpenGLGenerateLineShift(shift, corner, 2.0);
  double const h = std::sqrt(0.5);
  EXPECT_NEAR(shift[0].x, 0, 1e-12);
  EXPECT_NEAR(shift[0].y, 2, 1e-12);
  EXPECT_NEAR(shift[1].x, -2 * h, 1e-12) << "the bisector, not lengthened";
  EXPECT_NEAR(shift[1].y, 2 * h, 1e-12);
  EXPECT_NEAR(shift[2].x, -2, 1e-12);
  EXPECT_NEAR(shift[2].y, 0, 1e-12);

  // A reversal keeps the first segment's normal; a repeated point gives a zero vector, no NaN.
  auto back = Polygon<D>({{0, 0}, {10, 0}, {0, 0.1}, {0, 0.1}});
  // The way back is almost opposite to the way out, so the two normals nearly cancel and their sum
  // says nothing useful about the direction. The last two points coincide, and normalising their
  // difference would divide by zero.
  MDrawerOpenGLGenerateLineShift(shift, back, 1.0);
  EXPECT_NEAR(shift[1].x, 0, 1e-12);
  EXPECT_NEAR(shift[1].y, 1, 1e-12);
  EXPECT_EQ(shift[3].x, 0.0);
  EXPECT_EQ(shift[3].y, 0.0);

  // More points than one block of the normalisation.
  MPolygonT<D> circle;
  for (int i = 0; i < 700; ++i) circle.Add(D(50 * std::cos(i * 0.01), 50 * std::sin(i * 0.01)));
  MDrawerOpenGLGenerateLineShift(shift, circle, 1.0);
  double worst = 0;
  // The list is reused from the short curves above, so this also shows that it grows to 700
  // entries and that each of them has been written with unit length.
  for (int i = 0; i < 700; ++i) worst = std::max(worst, std::fabs(std::hypot(shift[i].x, shift[i].y) - 1));
  EXPECT_LT(worst, 1e-12);
  EXPECT_NEAR(shift[600].x, -std::cos(6.0), 1e-4) << "inward for a counter-clockwise curve in y-down";
}

TEST_F(OpenGLPrimitivesTest, ScratchListsOnlyGrow) {
  auto many = Polygon<D>({{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 1}, {6, 0}});
  drawer.FillCircle({20, 20}, 20, White, 1);
  drawer.PaintHorizontalPolyLine(many, {White, 1, 3}, {0, 0});
  // Taken after the large shapes. The small ones that follow need far fewer entries, and equal
  // capacities afterwards show that the lists were neither shrunk nor allocated to a new size.
  int const capacities[] = {drawer.firstDoubles.GetCapacity(), drawer.firstVertices.GetCapacity(),
                            drawer.colors.GetCapacity(), drawer.lineShifts.GetCapacity()};
  drawer.FillCircle({20, 20}, 1, White, 1);
  auto two = Polygon<D>({{0, 0}, {1, 1}});
  drawer.PaintHorizontalPolyLine(two, {White, 1, 3}, {0, 0});
  EXPECT_EQ(drawer.firstDoubles.GetCapacity(), capacities[0]);
  EXPECT_EQ(drawer.firstVertices.GetCapacity(), capacities[1]);
  EXPECT_EQ(drawer.colors.GetCapacity(), capacities[2]);
  EXPECT_EQ(drawer.lineShifts.GetCapacity(), capacities[3]);
  // Radius 20 has 4 * 21 = 84 points round, and its fading ring takes 2 * (84 + 1) = 170 vertices,
  // which is 8 * 20 + 10.
  EXPECT_GE(capacities[1], 8 * 20 + 10);
}

// Every primitive in one frame of the window's size; prints the median frame time.
TEST_F(OpenGLPrimitivesTest, ASceneOfEveryPrimitivePaintsInOneFrame) {
  MBitmap bitmap;
  Pattern(bitmap, {32, 32});
  MAlphaMask mask;
  mask.Create({16, 16});
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) mask.GetItem(x, y) = static_cast<unsigned char>(16 * x);
  MPolygonT<D> curve, lower;
  for (int i = 0; i < 60; ++i) {
    curve.Add(D(10 + 3 * i, 100 + 20 * std::sin(i * 0.2)));
    lower.Add(D(10 + 3 * i, 140));
  }
  auto star = Polygon<MVector2DT<int>>({{150, 10}, {190, 30}, {150, 50}, {160, 30}});
  // Each run opens and ends its own frame, so it can be repeated and timed as a whole. The bitmap,
  // the mask and the curves are made once outside and do not count towards the time.
  auto scene = [&] {
    Start({200, 150}, MColor(30, 30, 40));
    drawer.FillRectangleGradient(MRectT<int>(0, 0, 199, 20), MColor(0, 0, 80), MColor(0, 80, 0), MOrientation::Vertical,
                                 1);
    drawer.BitBlt(MRectT<int>(5, 25, 36, 56), bitmap, {0, 0}, 200, 1);
    drawer.StretchBlt(MRectT<int>(40, 25, 100, 56), bitmap, MRectT<int>(0, 0, 31, 31), 255, 1);
    drawer.PatBltFromRect(MRectT<int>(105, 25, 140, 56), bitmap, MRectT<int>(4, 4, 11, 11), 255, 1);
    drawer.AlphaMask(MRectT<int>(5, 60, 20, 75), mask, {0, 0}, Red, 1);
    drawer.FillRoundRectangle(MRectT<int>(25, 60, 70, 80), 6, MColor(200, 200, 0), 1);
    drawer.RoundRectangle(MRectT<int>(25, 60, 70, 80), 6, White, 1);
    drawer.FillCircle({90, 70}, 10, MColor(0, 200, 200), 1);
    drawer.Circle({90, 70}, 12, White, 1);
    drawer.FillTriangle({110, 60}, {130, 80}, {105, 80}, MColor(200, 0, 200), 7);
    drawer.FillPolygon(star, MColor(250, 120, 0), 1, {0, 0});
    drawer.PaintHorizontalIntervalGraph(curve, lower, MColor(0, 0, 255, 128), 1, {0, 0});
    drawer.PaintHorizontalPolyLine(curve, {White, 1, 3}, {0, 0});
    for (int i = 0; i < 10; ++i) drawer.LineTo({150 + 4 * i, 90 + (i % 2) * 10}, {Red, 1, 1});
    // Sends the ten collected points. It has to come before FinishPainting, as an open strip is
    // not part of the frame yet.
    drawer.LineFinish();
    drawer.SetPixel({199, 149}, White);
    drawer.FinishPainting();
    // GL may merely queue the commands, so without this wait the clock would stop before the frame
    // has been painted.
    glFinish();
  };
  std::vector<double> micros;
  // An odd number of frames gives a true middle value, entry 15 of the 31 sorted times, and a slow
  // first frame that still sets up textures does not move it.
  for (int frame = 0; frame < 31; ++frame) {
    auto const start = std::chrono::steady_clock::now();
    scene();
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(micros.begin(), micros.end());
  std::printf("[ scene    ] 200 x 150, %d frames: median %.0f us, fastest %.0f us, slowest %.0f us\n",
              int(micros.size()), micros[micros.size() / 2], micros.front(), micros.back());
  RecordProperty("median_frame_us", int(micros[micros.size() / 2]));
  glReadBuffer(GL_BACK);
  MBitmap shot;
  // The last frame has already been finished inside scene, so it is read directly instead of
  // through Finish. The three points checked lie inside shapes that nothing drawn later covers.
  drawer.GetScreenShot(shot);
  ASSERT_EQ(shot.GetWidth(), 200);
  EXPECT_TRUE(Near(shot.GetItem(90, 70), 0, 200, 200)) << "the filled circle";
  EXPECT_TRUE(Near(shot.GetItem(50, 70), 200, 200, 0)) << "the filled rounded rectangle";
  EXPECT_TRUE(Near(shot.GetItem(170, 30), 250, 120, 0)) << "the polygon";
}

}  // namespace
}  // namespace mdraweropenglprimitivestest

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/MException.h"
#include "draw/MAlphaMask.h"
#include "draw/MBitmap.h"
#include "io/MMemoryStream.h"
#include "io/MStream.h"
#include "tests/support/MBitmapTestUtil.h"
#include "tests/support/MTestText.h"

namespace {

using Line = MAlphaMask::MAlphaMaskLine;
MAlphaOpT<MAlphaOp::Add> const kFull{255};

std::vector<unsigned char> MaskStream(int w, int h, std::vector<unsigned char> const& coverage,
                                      char const* tag = "MASK") {
  std::vector<unsigned char> s(tag, tag + 4);
  for (int v : {w, h, 7, -7})
    for (int k = 0; k < 4; ++k) s.push_back(static_cast<unsigned char>(unsigned(v) >> (8 * k)));
  s.insert(s.end(), coverage.begin(), coverage.end());
  return s;
}

std::string LoadError(std::vector<unsigned char> bytes) {
  MAlphaMask m;
  try {
    m.Load(bytes.data(), int(bytes.size()));
  } catch (MException const& e) {
    return Text(e.message);
  }
  return "no error";
}

// A stream that cannot tell its size: reads come from a memory stream, GetSize is the base's.
class UnsizedStream : public MStream {
public:
  explicit UnsizedStream(std::vector<unsigned char>& bytes) { inner_.Attach(bytes.data(), int(bytes.size())); }
  int Read(void* data, int size) override { return inner_.Read(data, size); }

private:
  MMemoryStream inner_;
};

// A w x h mask without coverage.
struct Zeroed : MAlphaMask {
  Zeroed(int w, int h) {
    Create({w, h});
    Fill(0);
  }
};

}  // namespace

TEST(MAlphaMaskTest, LoadsMaskStreamsAndFindsSpans) {
  std::vector<unsigned char> bytes = MaskStream(2, 1, {0, 200});
  MAlphaMask m;
  m.Load(bytes.data(), int(bytes.size()));
  EXPECT_EQ(m.GetSize(), MVector2DT<int>(2, 1));
  EXPECT_EQ(m.GetClipRect(), MRectT<int>(0, 0, 1, 0));
  EXPECT_EQ(m.GetItem(1, 0), 200);
  EXPECT_EQ(m.GetLineList(), nullptr);
  m.DetectLineList();
  ASSERT_NE(m.GetLineList(), nullptr);
  EXPECT_EQ(*m.GetLineList(), (std::vector<Line>{{0, 1, 1}}));

  bytes = MaskStream(5, 3, {0, 7, 7, 0, 9, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1});
  m.Load(bytes.data(), int(bytes.size()));
  m.DetectLineList();
  EXPECT_EQ(*m.GetLineList(), (std::vector<Line>{{0, 1, 2}, {0, 4, 4}, {2, 0, 4}}));
  m.Fill(0);
  EXPECT_EQ(m.GetLineList(), nullptr);

  // An empty mask loads from a stream of size 0 x 4 and keeps an empty (present) span list.
  bytes = MaskStream(0, 4, {});
  m.Load(bytes.data(), int(bytes.size()));
  EXPECT_EQ(m.GetSize(), MVector2DT<int>(0, 0));
  m.DetectLineList();
  EXPECT_TRUE(m.GetLineList()->empty());
}

TEST(MAlphaMaskTest, BadStreamsAreRefused) {
  EXPECT_EQ(LoadError(MaskStream(2, 1, {0, 200}, "MASX")), "Alphamask stream content is invalid.");
  EXPECT_EQ(LoadError(MaskStream(-2, -3, {})), "Alphamask stream content is invalid.");
  EXPECT_EQ(LoadError(MaskStream(-2, 3, {})), "Alphamask stream content is invalid.");
  EXPECT_EQ(LoadError(MaskStream(2, 2, {1, 2, 3})), "Could not read required data from stream.");
  std::vector<unsigned char> header = MaskStream(2, 2, {});
  header.resize(14);
  EXPECT_EQ(LoadError(header), "Could not read required data from stream.");
  // A forged size is refused before anything is allocated.
  EXPECT_EQ(LoadError(MaskStream(60000, 60000, {1})), "Could not read required data from stream.");

  // Without a known size the short read shows when it happens; beyond 2^32 bytes it is refused
  // as out of memory.
  std::vector<unsigned char> shortStream = MaskStream(3, 3, {1, 2, 3});
  UnsizedStream unsized(shortStream);
  MAlphaMask m;
  EXPECT_THROW(m.Load(unsized), MException);
  std::vector<unsigned char> huge = MaskStream(70000, 70000, {});
  UnsizedStream unsizedHuge(huge);
  try {
    m.Load(unsizedHuge);
    ADD_FAILURE() << "no error";
  } catch (MException const& e) {
    EXPECT_EQ(Text(e.message), "Out of memory.");
  }
  EXPECT_EQ(m.GetSize(), MVector2DT<int>(0, 0));
}

TEST(MAlphaMaskTest, ColourImageIsCachedPerColour) {
  std::vector<unsigned char> bytes = MaskStream(3, 1, {255, 128, 0});
  MAlphaMask m;
  m.Load(bytes.data(), int(bytes.size()));
  MBitmap* red = m.GetBitmap(MColor(255, 0, 0, 255));
  EXPECT_EQ(mdtest::Pixels(*red),
            (std::vector<MColor>{MColor(255, 0, 0, 255), MColor(255, 0, 0, 128), MColor(255, 0, 0, 0)}));
  EXPECT_EQ(m.GetBitmap(MColor(255, 0, 0, 255)), red);
  MBitmap* half = m.GetBitmap(MColor(0, 0, 255, 127));
  EXPECT_EQ(half->GetItem(0, 0), MColor(0, 0, 255, 127));
  EXPECT_EQ(half->GetItem(1, 0), MColor(0, 0, 255, 64));
  // Adding coverage keeps the cached image.
  m.FillCircle<MAlphaOp::Add>({2, 0}, 1, kFull);
  EXPECT_EQ(m.GetBitmap(MColor(0, 0, 255, 127)), half);
}

TEST(MAlphaMaskTest, LinesSplatUnitSteps) {
  Zeroed m(10, 10);
  m.LineF<MAlphaOp::Add>({0.0, 5.0}, {3.0, 5.0}, kFull);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(m.GetItem(x, y), y == 5 && x <= 3 ? 255 : 0) << x << "," << y;

  // The pen: nothing for a target within 1e-20; otherwise a line and the pen moves.
  Zeroed p(10, 10);
  p.penF = {2.0, 2.0};
  p.LineToF<MAlphaOp::Add>({2.0, 2.0 + 1e-21}, kFull);
  EXPECT_EQ(p.GetItem(2, 2), 0);
  EXPECT_EQ(p.penF, MVector2DT<double>(2.0, 2.0));
  p.LineToF<MAlphaOp::Add>({2.0, 4.0}, MAlphaOpT<MAlphaOp::Add>{100});
  EXPECT_EQ(p.penF, MVector2DT<double>(2.0, 4.0));
  for (int y = 2; y <= 4; ++y) EXPECT_EQ(p.GetItem(2, y), (255 * 101) >> 8);

  // A nearly vertical line covers the same pixels in either direction.
  Zeroed down(10, 10), up(10, 10);
  down.LineF<MAlphaOp::Add>({3.2, 0.5}, {3.205, 8.7}, MAlphaOpT<MAlphaOp::Add>{90});
  up.LineF<MAlphaOp::Add>({3.205, 8.7}, {3.2, 0.5}, MAlphaOpT<MAlphaOp::Add>{90});
  EXPECT_EQ(0, std::memcmp(down.GetCoverage(), up.GetCoverage(), 100));
  EXPECT_GT(down.GetItem(3, 4), 0);

  // A half-pixel position spreads over four pixels: fx = fy = 127.
  Zeroed q(4, 4);
  q.LineF<MAlphaOp::Add>({0.5, 1.5}, {0.5, 1.5}, kFull);  // a point splats once
  EXPECT_EQ(q.GetItem(0, 1), (129 * 128) >> 8);
  EXPECT_EQ(q.GetItem(1, 1), (128 * 128) >> 8);
  EXPECT_EQ(q.GetItem(0, 2), (127 * 129) >> 8);
  EXPECT_EQ(q.GetItem(1, 2), (128 * 127) >> 8);
  EXPECT_EQ(q.GetItem(2, 1), 0);
  // A clip rectangle one column wide is empty for the fractional clip: nothing is drawn.
  Zeroed n(4, 4);
  n.SetClipRect({1, 0, 1, 3});
  n.LineF<MAlphaOp::Add>({0.0, 1.0}, {3.0, 2.0}, kFull);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(n.GetCoverage()[i], 0);
}

TEST(MAlphaMaskTest, CirclesAndSaturation) {
  Zeroed m(9, 9);
  m.FillCircle<MAlphaOp::Add>({4, 4}, 0, kFull);
  for (int i = 0; i < 81; ++i) ASSERT_EQ(m.GetCoverage()[i], 0);
  m.FillCircle<MAlphaOp::Add>({4, 4}, 1, kFull);
  EXPECT_EQ(m.GetItem(4, 4), 255);
  EXPECT_EQ(m.GetItem(3, 3), 149);  // top row corner: c = 2 - sqrt(2)
  EXPECT_EQ(m.GetItem(4, 3), 255);
  EXPECT_EQ(m.GetItem(3, 4), 255);  // c = 1 exactly
  EXPECT_EQ(m.GetItem(4, 6), 0);

  Zeroed r(20, 20);
  r.FillCircle<MAlphaOp::Add>({10, 10}, 5, MAlphaOpT<MAlphaOp::Add>{127});
  EXPECT_EQ(r.GetItem(10, 10), 127);  // inner pixels: (255 * 128) >> 8
  EXPECT_EQ(r.GetItem(10, 4), 0);
  EXPECT_GT(r.GetItem(10, 5), 0);
  r.FillCircle<MAlphaOp::Add>({10, 10}, 5, kFull);
  EXPECT_EQ(r.GetItem(10, 10), 255);  // saturates instead of wrapping

  // Clipped to the mask: a circle over the corner and one wholly outside.
  Zeroed c(4, 4);
  c.FillCircle<MAlphaOp::Add>({0, 0}, 3, kFull);
  c.FillCircle<MAlphaOp::Add>({-10, 0}, 3, kFull);
  EXPECT_EQ(c.GetItem(0, 0), 255);
  EXPECT_EQ(c.GetItem(3, 3), 0);
}

TEST(MAlphaMaskTest, RotationAndBitmapAlpha) {
  std::vector<unsigned char> bytes = MaskStream(3, 2, {1, 2, 3, 4, 5, 6});
  MAlphaMask m, r;
  m.Load(bytes.data(), int(bytes.size()));
  m.GetRotatedR(r);
  EXPECT_EQ(r.GetSize(), MVector2DT<int>(2, 3));
  unsigned char const expected[] = {4, 1, 5, 2, 6, 3};
  EXPECT_EQ(0, std::memcmp(r.GetCoverage(), expected, 6));

  MBitmap b = mdtest::MakeBitmap(2, 1, {MColor(1, 1, 1, 10), MColor(2, 2, 2, 250)});
  MAlphaMask fromBitmap;
  b.CreateAlphaMask(fromBitmap);
  EXPECT_EQ(fromBitmap.GetItem(0, 0), 10);
  EXPECT_EQ(fromBitmap.GetItem(1, 0), 250);

  MPalette palette;
  palette.entries[3] = MColor(0, 0, 0, 33);
  palette.entries[4] = MColor(0, 0, 0, 44);
  MBitmap p;
  p.CreatePalletized({2, 1}, palette);
  p.GetIndices()[0] = 4;
  p.GetIndices()[1] = 3;
  p.CreateAlphaMask(fromBitmap);
  EXPECT_EQ(fromBitmap.GetItem(0, 0), 44);
  EXPECT_EQ(fromBitmap.GetItem(1, 0), 33);
}

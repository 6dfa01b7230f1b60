// Layer III cases that no encoder produces, written field by field: a first frame pointing back
// before the stream, count1 data past part2_3_length and past line 575, region counts past the
// band table, big_values above 288, and MS-only and intensity-only frames of MPEG-1 and MPEG-2.
// Most cases compare the decoded output with that of a stream that states the expected meaning
// directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "MemoryByteStream.h"
#include "audio/mpadec/mpegaudiodecoder.h"
#include "tools/mpegwriter/Layer3Writer.h"

using mpadec::mpegaudiodecoder;
using mpegwriter::Layer3Frame;
using mpegwriter::Layer3Granule;

namespace {

constexpr int kFrames = 10;  // the probe reads 8 headers

struct Decoded {
  int opened = -1;
  int stereo = 0;
  std::vector<float> samples;  // interleaved, 16-bit scale
};

Decoded Decode(std::vector<uint8_t> const& s) {
  MemoryByteStream src(s);
  mpegaudiodecoder d;
  Decoded out;
  int f = 0;
  out.opened = d.open(src, f, out.stereo, 0, 0, 0);
  if (out.opened != 0) return out;
  float buf[2048];
  for (int guard = 0; guard < 10000; ++guard) {
    int const c = d.read(buf, sizeof buf);
    out.samples.insert(out.samples.end(), buf, buf + c / 4);
    if (c < static_cast<int>(sizeof buf)) break;
  }
  return out;
}

// A stream of kFrames frames; shape fills frame n (all granules silent unless it sets them).
std::vector<uint8_t> Stream(int version, int mode, int modeExt, std::function<void(int, Layer3Frame&)> const& shape) {
  std::vector<uint8_t> s;
  mpegwriter::Layer3Writer w(s);
  for (int n = 0; n < kFrames; ++n) {
    Layer3Frame f;
    f.version = version;
    f.mode = mode;
    f.modeExt = modeExt;
    f.bitrateIndex = 14;
    shape(n, f);
    w.Write(f);
  }
  return s;
}

// Puts values on a granule coded by the given tables (region counts 3 and 3 unless set).
void Set(Layer3Granule& g, int bigValues, std::vector<int> values, int table = 1) {
  g.bigValues = bigValues;
  g.tableSelect[0] = g.tableSelect[1] = g.tableSelect[2] = table;
  g.region0Count = 3;
  g.region1Count = 3;
  g.values = std::move(values);
}

float Peak(std::vector<float> const& v) {
  float m = 0;
  for (float x : v) m = std::max(m, std::fabs(x));
  return m;
}

// One channel of interleaved output.
std::vector<float> Channel(Decoded const& d, int ch) {
  std::vector<float> out;
  int const n = d.stereo ? 2 : 1;
  for (size_t i = static_cast<size_t>(ch); i < d.samples.size(); i += static_cast<size_t>(n))
    out.push_back(d.samples[i]);
  return out;
}

// got == k * want within a small part of want's peak.
void ExpectScaled(std::vector<float> const& got, std::vector<float> const& want, double k, char const* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  double const tol = 1e-4 * Peak(want) + 1e-4;
  double worst = 0;
  for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::fabs(got[i] - k * want[i]));
  EXPECT_LE(worst, tol) << what << " (factor " << k << ", peak " << Peak(want) << ")";
}

}  // namespace

TEST(Layer3EdgeTest, FirstFrameWithMainDataBeginDecodes) {
  // The stream starts mid-way: the first frame's main data begins 300 bytes before the stream, in
  // a reservoir the decoder has never filled.
  auto const s = Stream(0, 1, 2, [](int n, Layer3Frame& f) {
    if (n == 0) f.mainDataBegin = 300;
    for (int gr = 0; gr < 2; ++gr)
      for (int ch = 0; ch < 2; ++ch) {
        std::vector<int> v(200);
        for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int>((i * 7 + static_cast<size_t>(n)) % 15) - 7;
        Set(f.gr[gr][ch], 100, v, 13);
        f.gr[gr][ch].globalGain = 140;
      }
  });
  Decoded const d = Decode(s);
  ASSERT_EQ(d.opened, 0);
  EXPECT_EQ(d.stereo, 1);
  // Every frame gives 1152 samples per channel, and one more frame follows the last.
  EXPECT_EQ(d.samples.size(), static_cast<size_t>((kFrames + 1) * 1152 * 2));
  for (float x : d.samples) ASSERT_TRUE(std::isfinite(x));
  EXPECT_GT(Peak(d.samples), 1.0f);
}

TEST(Layer3EdgeTest, Count1DataPastTheGranuleEndDropsItsLastQuadruple) {
  auto stream = [](int quadruples, int delta) {
    return Stream(0, 3, 0, [&](int n, Layer3Frame& f) {
      if (n != 2) return;
      Layer3Granule& g = f.gr[0][0];
      g.count1Table = 1;
      g.count1Lines = 4 * quadruples;
      g.values = {1, 0, -1, 0, 0, 0, 0, 1};
      g.values.resize(static_cast<size_t>(g.count1Lines));
      g.part23Delta = delta;
      g.globalGain = 200;
    });
  };
  // The second quadruple's sign bit lies one bit past part2_3_length.
  Decoded const cut = Decode(stream(2, -1));
  Decoded const one = Decode(stream(1, 0));
  Decoded const two = Decode(stream(2, 0));
  ASSERT_EQ(cut.opened, 0);
  EXPECT_EQ(cut.samples, one.samples);
  EXPECT_NE(cut.samples, two.samples);
  EXPECT_GT(Peak(one.samples), 0.0f);
}

TEST(Layer3EdgeTest, Count1StopsAtLine575) {
  // One pair, then quadruples of ones up to line 577: the one at 574..577 is never decoded.
  auto stream = [](int count1Lines) {
    return Stream(0, 3, 0, [&](int n, Layer3Frame& f) {
      if (n != 2) return;
      Layer3Granule& g = f.gr[1][0];
      Set(g, 1, std::vector<int>(static_cast<size_t>(2 + count1Lines), 1));
      g.count1Lines = count1Lines;
      g.globalGain = 170;
    });
  };
  Decoded const past = Decode(stream(576));
  Decoded const upTo573 = Decode(stream(572));
  ASSERT_EQ(past.opened, 0);
  EXPECT_EQ(past.samples, upTo573.samples);
  EXPECT_GT(Peak(past.samples), 0.0f);
}

TEST(Layer3EdgeTest, RegionCountsPastTheBandTableEndAtLine576) {
  // region0_count 15 and region1_count 7 point at band 24 of a 23-entry row: region 2 starts at
  // line 576, as with counts 15 and 5. Region 2's table would change every value if it were used.
  auto stream = [](int region1Count) {
    return Stream(0, 3, 0, [&](int n, Layer3Frame& f) {
      if (n != 3) return;
      Layer3Granule& g = f.gr[0][0];
      std::vector<int> v(576);
      for (size_t i = 0; i < v.size(); ++i) v[i] = i < 162 ? static_cast<int>(i % 3) - 1 : static_cast<int>(i % 7) - 3;
      Set(g, 288, v);
      g.tableSelect[1] = 5;
      g.tableSelect[2] = 13;
      g.region0Count = 15;
      g.region1Count = region1Count;
      g.globalGain = 150;
    });
  };
  Decoded const clamped = Decode(stream(7));
  Decoded const exact = Decode(stream(5));
  ASSERT_EQ(clamped.opened, 0);
  EXPECT_EQ(clamped.samples, exact.samples);
  EXPECT_GT(Peak(exact.samples), 0.0f);
}

TEST(Layer3EdgeTest, BigValuesAbove288DecodeOnly576Lines) {
  auto stream = [](int bigValues) {
    return Stream(0, 1, 0, [&](int n, Layer3Frame& f) {
      if (n != 2) return;
      for (int ch = 0; ch < 2; ++ch) {
        Layer3Granule& g = f.gr[0][ch];
        std::vector<int> v(static_cast<size_t>(2 * bigValues));
        for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int>((i + static_cast<size_t>(ch)) % 5) - 2;
        Set(g, bigValues, v, 6);
        g.globalGain = 150;
      }
    });
  };
  Decoded const over = Decode(stream(300));
  Decoded const full = Decode(stream(288));
  ASSERT_EQ(over.opened, 0);
  EXPECT_EQ(over.samples, full.samples);
  EXPECT_GT(Peak(full.samples), 0.0f);
}

TEST(Layer3EdgeTest, MsOnlyFramesGiveSumAndDifference) {
  // Mid and side q each decode as left (q + q) / sqrt 2 and right 0; a global gain 2 steps higher
  // is a factor sqrt 2, so plain stereo with q on the left at that gain is the same output.
  for (int version = 0; version < 2; ++version) {
    SCOPED_TRACE(version == 0 ? "MPEG-1" : "MPEG-2");
    auto stream = [&](int mode, int modeExt, int sideValue, int gain) {
      return Stream(version, mode, modeExt, [&](int n, Layer3Frame& f) {
        if (n != 2) return;
        for (int ch = 0; ch < 2; ++ch) {
          std::vector<int> v(40, 0);
          v[30] = ch == 0 ? 5 : sideValue;
          Set(f.gr[0][ch], 20, v, 7);
          f.gr[0][ch].globalGain = gain;
        }
      });
    };
    Decoded const ms = Decode(stream(1, 2, 5, 160));
    Decoded const lr = Decode(stream(0, 0, 0, 162));
    ASSERT_EQ(ms.opened, 0);
    ASSERT_EQ(ms.stereo, 1);
    EXPECT_GT(Peak(Channel(lr, 0)), 1.0f);
    ExpectScaled(Channel(ms, 0), Channel(lr, 0), 1.0, "left");
    ExpectScaled(Channel(ms, 1), Channel(lr, 0), 0.0, "right");
    // Mid alone: both channels at q / sqrt 2, which is plain q two gain steps lower... on both.
    Decoded const mid = Decode(stream(1, 2, 0, 160));
    Decoded const both = Decode(stream(0, 0, 5, 158));
    ExpectScaled(Channel(mid, 0), Channel(both, 0), 1.0, "mid left");
    ExpectScaled(Channel(mid, 1), Channel(both, 1), 1.0, "mid right");
  }
}

TEST(Layer3EdgeTest, IntensityOnlyFramesPanByTheCodedPosition) {
  // The right channel is silent, so every band is intensity-coded with the right channel's scale
  // factor as position; the left channel's one line comes out on both sides with the standard's
  // factors, compared with the same line decoded as plain stereo.
  struct Case {
    int version;
    int scale;  // MPEG-2: the intensity scale bit (the lowest of the right channel's scalefac_compress)
    int p;
  };
  std::vector<Case> cases;
  for (int p = 0; p < 7; ++p) cases.push_back({0, 0, p});
  for (int scale = 0; scale < 2; ++scale)
    for (int p = 0; p < 7; ++p) cases.push_back({1, scale, p});
  for (Case const& c : cases) {
    SCOPED_TRACE(::testing::Message() << "MPEG-" << c.version + 1 << " scale " << c.scale << " position " << c.p);
    // MPEG-1 44.1 kHz: line 40 lies in band 8; MPEG-2 22.05 kHz: line 100 in band 11.
    int const line = c.version == 0 ? 40 : 100;
    int const band = c.version == 0 ? 8 : 11;
    auto stream = [&](int mode, int modeExt) {
      return Stream(c.version, mode, modeExt, [&](int n, Layer3Frame& f) {
        if (n != 2) return;
        for (int gr = 0; gr < (c.version == 0 ? 2 : 1); ++gr) {
          std::vector<int> v(120, 0);
          v[static_cast<size_t>(line)] = 5;
          Set(f.gr[gr][0], 60, v, 7);
          f.gr[gr][0].globalGain = 170;
          Layer3Granule& r = f.gr[gr][1];
          // Positions of 3 bits: MPEG-1 slen1 3 (bands 0-10); MPEG-2 intensity partition 3, 3, 3.
          r.scalefacCompress = c.version == 0 ? 11 : 2 * 129 + c.scale;
          for (int& s : r.scalefac) s = 7;
          r.scalefac[band] = c.p;
        }
      });
    };
    Decoded const is = Decode(stream(1, 1));
    Decoded const lr = Decode(stream(0, 0));
    ASSERT_EQ(is.opened, 0);
    double kl = 0, kr = 0;
    if (c.version == 0) {
      double const t = std::tan(c.p * std::numbers::pi / 12);
      kl = t / (1 + t);
      kr = 1 / (1 + t);
    } else {
      double const io = c.scale == 0 ? std::pow(2.0, -0.25) : std::sqrt(0.5);
      kl = c.p % 2 == 1 ? std::pow(io, (c.p + 1) / 2) : 1.0;
      kr = c.p % 2 == 1 ? 1.0 : std::pow(io, c.p / 2);
    }
    std::vector<float> const ref = Channel(lr, 0);
    EXPECT_GT(Peak(ref), 1.0f);
    ExpectScaled(Channel(is, 0), ref, kl, "left");
    ExpectScaled(Channel(is, 1), ref, kr, "right");
  }
}

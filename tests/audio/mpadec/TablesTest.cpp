// Self-checks over the transcribed tables.
#include <gtest/gtest.h>

#include "MemoryByteStream.h"
#include "audio/mpadec/mpegaudiodecoder.h"
#include "tools/mpegwriter/MpegFrameWriter.h"

using mpadec::mpegaudiodecoder;

TEST(MpegTablesTest, TranscriptionsAreConsistent) {
  // The class-wide tables are built by the first open, even one that fails.
  MemoryByteStream empty({});
  mpegaudiodecoder d;
  int f, st;
  EXPECT_EQ(d.open(empty, f, st, 1, 0, 0), -1);
  int const lens[5] = {27, 30, 8, 12, 30};
  for (int t = 0; t < 5; ++t) {
    EXPECT_EQ(mpegaudiodecoder::alloctablens[t], lens[t]);
    uint8_t const* bits = mpegaudiodecoder::alloctabbits[t < 2 ? 0 : t < 4 ? 1 : 2];
    for (int sb = 0; sb < 32; ++sb) {
      bool const coded = sb < lens[t];
      EXPECT_EQ(mpegaudiodecoder::alloctabs[t][sb] != nullptr, coded) << t << " " << sb;
      // Tables 0 and 1 share a row of field widths, and so do tables 2 and 3.
      EXPECT_EQ(bits[sb] != 0, coded || (t == 0 && sb < 30) || (t == 2 && sb < 12)) << t << " " << sb;
      if (!coded) continue;
      // Every class points into `alloc`, with the levels of the standard's table.
      for (int a = 0; a < (1 << bits[sb]); ++a) {
        int const e = mpegaudiodecoder::alloctabs[t][sb][a];
        ASSERT_LE(e, 17);
        int levels = 0;
        if (e != 0) {
          auto const& c = mpegaudiodecoder::alloc[e - 1];
          levels = c.levels != 0 ? c.levels : (1 << c.bits) - 1;
        }
        // Whatever classes the table builds must agree with the writer's own transcription.
        EXPECT_EQ(levels, mpegwriter::Layer2Levels(t, sb, a)) << t << " " << sb << " " << a;
      }
    }
  }
  for (int v = 0; v < 2; ++v)
    for (int l = 0; l < 3; ++l) {
      EXPECT_EQ(mpegaudiodecoder::ratetab[v][l][0], 0);
      EXPECT_EQ(mpegaudiodecoder::ratetab[v][l][15], 0);
    }
}

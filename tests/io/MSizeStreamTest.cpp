/*
 * Checks a window of fixed size laid over part of another stream: reads, seeks and writes through
 * it stay inside the window while moving the inner stream along. A window starts where the inner
 * stream stands when it is built, so in the fixture tests window position p is inner position 100
 * + p, and a window of 10 covers the bytes 100 to 109. The last test hands the inner stream over
 * to the window, while the others keep it in the fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IOTestSupport.h"
#include "io/MMemoryStream.h"
#include "io/MSizeStream.h"

namespace {

// An inner stream of 200 bytes 0, 1, 2, ... positioned at 100.
class MSizeStreamTest : public testing::Test {
protected:
  void SetUp() override {
    for (int i = 0; i < 200; ++i) {
      unsigned char b = static_cast<unsigned char>(i);
      inner.Write(&b, 1);
    }
    inner.Seek(100, MStream::Begin);
  }
  MMemoryStream inner;
};

TEST_F(MSizeStreamTest, ReadsStopAtTheWindowsEnd) {
  MSizeStream window(&inner, 10, true, false);
  EXPECT_EQ(window.GetSize(), 10);
  EXPECT_EQ(window.GetStream(), &inner);
  unsigned char b[20];
  EXPECT_EQ(window.Read(b, 20), 10);
  EXPECT_EQ(b[0], 100);
  EXPECT_EQ(b[9], 109);
  // The end is the window's own: the inner stream still has 90 bytes left.
  EXPECT_TRUE(window.Eof());
  EXPECT_EQ(window.Read(b, 20), 0);
  EXPECT_EQ(inner.GetPosition(), 110);
}

TEST_F(MSizeStreamTest, SeekMovesTheInnerStreamWithinTheWindow) {
  MSizeStream window(&inner, 10, true, false);
  // Counted from the window's end: 10 - 4 = 6, which is 106 in the inner stream.
  window.Seek(-4, MStream::End);
  EXPECT_EQ(window.GetPosition(), 6);
  EXPECT_EQ(inner.GetPosition(), 106);
  window.Seek(100, MStream::Current);  // clamped to the end of the window
  EXPECT_EQ(window.GetPosition(), 10);
  EXPECT_EQ(inner.GetPosition(), 110);
  window.Seek(-50, MStream::Begin);
  EXPECT_EQ(inner.GetPosition(), 100);
  unsigned char b;
  EXPECT_EQ(window.Read(&b, 1), 1);
  EXPECT_EQ(b, 100);
  ExpectMException([&] { window.Seek(0, static_cast<MStream::SeekOrigin>(7)); }, "Invalid seek origin.", 2);
}

TEST_F(MSizeStreamTest, WritePastTheEndWritesWhatFitsThenThrows) {
  MSizeStream window(&inner, 10, true, false);
  window.Seek(6, MStream::Begin);
  // From position 6 only 4 of the 8 bytes fit, and they stay written although the call throws.
  ExpectMException([&] { window.Write("ABCDEFGH", 8); },
                   "The stream cannot be written, because its size is out of range.", 256);
  EXPECT_EQ(window.GetPosition(), 10);
  EXPECT_EQ(inner.GetPosition(), 110);
  EXPECT_EQ(std::string(inner.GetBuffer().GetBytes() + 106, 4), "ABCD");
  // The first byte behind the window keeps its old value.
  EXPECT_EQ(static_cast<unsigned char>(inner.GetBuffer().GetBytes()[110]), 110);
  EXPECT_EQ(inner.GetSize(), 200);
}

TEST_F(MSizeStreamTest, UnseekableWindowRefusesToSeek) {
  MSizeStream window(&inner, 10, false, false);
  ExpectMException([&] { window.Seek(0, MStream::Begin); }, "Seeking operation is forbidden for the size-stream.", 256);
  EXPECT_EQ(inner.GetPosition(), 100);
}

TEST(MSizeStreamOwnershipTest, OwnedInnerStreamIsDeletedWithTheWindow) {
  // The sanitizer build reports a leak if the owned stream survives.
  auto* owned = new MMemoryStream;
  owned->Write("xyz", 3);
  owned->Seek(1, MStream::Begin);
  {
    MSizeStream window(owned, 2, true, true);
    // Reading from the start means the window's start, inner position 1, so "x" is left out.
    EXPECT_EQ(Narrow(window.GetString(1)), "yz");
    window.Flush();
    EXPECT_TRUE(window.IsOpen());
  }
}

}  // namespace

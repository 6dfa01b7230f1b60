/*
 * Checks a streaming MD5 and the block buffering of its hash-stream kind against known digests. A
 * digest is taken either in one call through the static Get, or by Write calls of any size, then
 * Finalize, then a read of the hash; the tests demand the same answer from both routes. Messages
 * come from a fixed byte pattern, so expected values can be constants. The buffering is tested
 * apart from MD5 by a small subclass that stores its blocks, which makes block boundaries and
 * padding visible in the result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "IOTestSupport.h"
#include "io/MMD5Stream.h"
#include "io/MMemoryStream.h"
#include "tests/support/MTestText.h"

namespace {

// The values run 3, 10, 17 and so on, wrapping at 256: index 36 gives 255 and index 37 gives 262 -
// 256 = 6. As 7 is odd, the sequence repeats only after 256 bytes, so neighbouring 64-byte blocks
// differ and a swapped or repeated block changes the digest. The constants below depend on this
// formula.
std::vector<unsigned char> Pattern(int n) {
  std::vector<unsigned char> bytes(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 3);
  return bytes;
}

std::string Digest(std::vector<unsigned char> const& bytes) {
  return Text(MMD5Stream::Get(bytes.data(), static_cast<int>(bytes.size())));
}

TEST(MMD5StreamTest, RfcTestSuite) {
  struct {
    char const* message;
    char const* digest;
  } const cases[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  for (auto const& c : cases) {
    // strlen leaves out the terminating zero, so the first case hashes a message of length 0.
    EXPECT_EQ(Text(MMD5Stream::Get(c.message, static_cast<int>(std::strlen(c.message)))), c.digest) << c.message;
    EXPECT_EQ(Text(MMD5Stream::Get(MString(c.message))), c.digest) << c.message;
  }
}

// Digests of the pattern byte i = (i * 7 + 3) mod 256, made with Python's hashlib.
struct KnownDigest {
  int length;
  char const* digest;
};
// MD5 padding adds one marker byte and an 8-byte length. 55 + 1 + 8 = 64 still fits one block,
// while 56 spills into a second; 119 and 120 repeat that edge one block later.
KnownDigest const kPatternDigests[] = {
    {55, "52C0E574E1198DE5FE3F8F11440DCB1B"},  {56, "46C9907FC908EE68B1E7B8E71286A518"},
    {57, "1C805DD236C35CAB25FCB1BC73802C51"},  {63, "A62F6D59E837867693F042F5B8F5A236"},
    {64, "7160B8FB5E9E4023D549C3971FBAEEAD"},  {65, "70BD662E7AEFBDA85A0F7244167B7897"},
    {119, "E84905D4214F4D1CA56C2CDCC152B143"}, {120, "E3EB5A6C8669EA01A8C185B8ABC8A5DC"},
    {128, "10B2DA1A82F16D99A81A7203FE9F02CB"}, {1000, "10046F077F2082AC19676B8079F1CB1A"},
};

TEST(MMD5StreamTest, BothPaddingLengthsAndAnyPieceSizes) {
  for (KnownDigest const& k : kPatternDigests) {
    std::vector<unsigned char> message = Pattern(k.length);
    EXPECT_EQ(Digest(message), k.digest) << k.length;
    for (int piece : {1, 3, 63, 64, 65, 200}) {
      MMD5Stream md5;
      // The last piece is clamped to what remains: 65 bytes in pieces of 63 are written as 63 and
      // then 2.
      for (int at = 0; at < k.length; at += piece) md5.Write(message.data() + at, std::min(piece, k.length - at));
      md5.Finalize();
      EXPECT_EQ(Text(md5.GetHash()), k.digest) << k.length << " in pieces of " << piece;
    }
  }
}

TEST(MMD5StreamTest, LongMessageCarriesTheBitCount) {
  // 1,000,000 bytes of 'a' (RFC 1321's appendix count) written in uneven pieces.
  std::vector<unsigned char> block(4099, 'a');
  MMD5Stream md5;
  int left = 1000000;
  while (left > 0) {
    int n = std::min(left, static_cast<int>(block.size()));
    md5.Write(block.data(), n);
    left -= n;
  }
  md5.Finalize();
  EXPECT_EQ(Text(md5.GetHash()), "7707D6AE4E027C70EEA2A935C2296F21");
}

TEST(MMD5StreamTest, PairedWritesGiveEachDigestItsOwnMessage) {
  // The whole-message digest has taken `lead` bytes before the pair continues it in pieces, beside a
  // fresh digest of other bytes (the same bytes, or the rest reversed): the two stand at different
  // places in their blocks.
  std::vector<unsigned char> const message = Pattern(1000);
  for (bool same : {true, false}) {
    for (int lead : {0, 1, 55, 63, 64, 65, 120}) {
      std::vector<unsigned char> rest(message.begin() + lead, message.end());
      if (!same) std::reverse(rest.begin(), rest.end());
      for (int piece : {1, 63, 64, 65, 200, 1000}) {
        MMD5Stream whole;
        whole.Write(message.data(), lead);
        MMD5Stream part;
        // `at` indexes the whole message, while `rest` starts at `lead`, hence the subtraction.
        // With lead 120 and piece 1000 the clamp leaves a single pair of 880 bytes.
        for (int at = lead; at < 1000; at += piece)
          MMD5Stream::WritePair(part, rest.data() + (at - lead), whole, message.data() + at, std::min(piece, 1000 - at));
        part.Finalize();
        whole.Finalize();
        EXPECT_EQ(Text(whole.GetHash()), "10046F077F2082AC19676B8079F1CB1A") << same << " / " << lead << " / " << piece;
        EXPECT_EQ(Text(part.GetHash()), Digest(rest)) << same << " / " << lead << " / " << piece;
      }
    }
  }
}

TEST(MMD5StreamTest, DigestBytesResetAndRepeatedReads) {
  MMD5Stream md5;
  EXPECT_EQ(md5.GetHashSize(), 16);
  md5.Write("abc", 3);
  md5.Finalize();
  MMemoryStream bytes;
  md5.WriteHash(bytes);
  EXPECT_EQ(Text(bytes.GetHexaString(1)), "900150983CD24FB0D6963F7D28E17F72");
  // Reading the hash must not change the finished state.
  EXPECT_EQ(Text(md5.GetHash()), Text(md5.GetHash()));

  // Without the reset, the state left by "abc" would carry over into the digest of "a".
  md5.Reset();
  md5.Write("a", 1);
  md5.Finalize();
  EXPECT_EQ(Text(md5.GetHash()), "0CC175B9C0F1B6A831C399E269772661");
}

TEST(MMD5StreamTest, TextIsHashedInItsEightBitForm) {
  // Diacritics are removed and each character is cut to its low byte.
  EXPECT_EQ(Text(MMD5Stream::Get(Wide(u"\u00E9"))), "E1671797C52E15F763380B45E841EC32");  // "e"
  EXPECT_EQ(Text(MMD5Stream::Get(Wide(u"\u4E2D"))), "336D5EBC5436534E61D16E63DDFCA327");  // "-"
}

// A block hash that records the blocks it is given.
class RecordingHash : public MHashStream {
public:
  void WriteHash(MStream& target) override {
    for (auto const& b : blocks) target.Write(b.data(), static_cast<int>(b.size()));
  }
  int GetHashSize() override { return 0; }
  void HashBuffer(void* block) override {
    auto const* p = static_cast<unsigned char const*>(block);
    // Copies the bytes, so a recorded block does not depend on the caller's memory after the call.
    blocks.emplace_back(p, p + GetBlockSize());
  }
  int Fill() const { return GetFill(); }

  std::vector<std::vector<unsigned char>> blocks;
};

TEST(MHashStreamTest, CollectsBlocksAndPadsTheLast) {
  RecordingHash hash;
  // Must run before SetupBufferingSystem, since the error is expected only while no block size is
  // set.
  ExpectMException([&] { hash.Write("x", 1); }, "Cryptographic hash stream has not been initialized.", 0);

  hash.SetupBufferingSystem(4);
  unsigned char ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // Blocks 1-4 and 5-8 are hashed, and 9 and 10 wait in the buffer.
  hash.Write(ten, 10);
  EXPECT_EQ(hash.blocks.size(), 2u);
  EXPECT_EQ(hash.Fill(), 2);
  hash.Write(ten, 2);  // exactly completes a block, which is hashed at once
  EXPECT_EQ(hash.blocks.size(), 3u);
  EXPECT_EQ(hash.Fill(), 0);
  hash.Finalize();  // an empty partial block is not hashed
  EXPECT_EQ(hash.blocks.size(), 3u);

  hash.Write(ten, 1);
  hash.Finalize();
  // Four blocks in order: 1-4, 5-8, then 9, 10, 1, 2 from two separate writes, and last the single
  // byte 1 filled up with three zeros.
  EXPECT_EQ(Text(hash.GetHash()), "0102030405060708090A010201000000");

  hash.Write(ten, 3);
  hash.SetupBufferingSystem(4);  // same size: the buffer stays, the fill is dropped
  EXPECT_EQ(hash.Fill(), 0);
  hash.Write(ten, 3);
  // Reset drops the three waiting bytes without hashing them.
  hash.Reset();
  EXPECT_EQ(hash.Fill(), 0);
}

}  // namespace

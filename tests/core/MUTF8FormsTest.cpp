/*
 * Checks a strict UTF-8 reader with a table of byte strings. For each row the test walks the
 * string, moving on by the length StrictSequenceLength returns at each position and stopping at a
 * 0. The lengths collected are compared with the row's list, and IsStrictUTF8 must agree with how
 * the walk ended.
 */
#include "core/MUTF8Forms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Strict UTF-8: each row is the bytes and the lengths of the sequences read from the start, a 0
// where the reading stops at a byte that starts no well-formed sequence.
TEST(UTF8FormsTest, OnlyWellFormedSequencesAreStrictUTF8) {
  struct Row {
    char const* what;
    std::string bytes;
    std::vector<std::size_t> lengths;
  } const rows[] = {
      {"nothing", "", {}},
      {"ASCII, control characters and DEL", std::string("a\0\x1f\x7f", 4), {1, 1, 1, 1}},
      {"the first and last of each length", "\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",
       {2, 2, 3, 3, 4, 4}},
      {"around the surrogates", "\xed\x9f\xbf\xee\x80\x80", {3, 3}},
      {"a letter with an accent and a four-byte character", "caf\xc3\xa9\xf0\x9f\x98\x80", {1, 1, 1, 2, 4}},
      {"a stray continuation byte", "a\x80", {1, 0}},
      {"FF starts nothing", "\xff", {0}},
      {"FE starts nothing", "\xfe", {0}},
      {"an overlong two-byte form", "\xc0\xaf", {0}},
      {"an overlong two-byte form led by C1", "\xc1\xbf", {0}},
      {"an overlong three-byte form", "\xe0\x80\xaf", {0}},
      {"an overlong four-byte form", "\xf0\x8f\xbf\xbf", {0}},
      {"a surrogate", "\xed\xa0\x80", {0}},
      {"past U+10FFFF", "\xf4\x90\x80\x80", {0}},
      {"a lead byte past F4", "\xf5\x80\x80\x80", {0}},
      {"cut short at the end", "ok\xe2\x82", {1, 1, 0}},
      {"cut short by the next character", "\xc3(", {0}},
      {"a four-byte lead with two tail bytes", "\xf0\x9f\x98!", {0}},
  };
  for (Row const& row : rows) {
    std::vector<std::size_t> lengths;
    for (std::size_t at = 0; at < row.bytes.size();) {
      std::size_t const length = MUTF8Forms::StrictSequenceLength(row.bytes, at);
      lengths.push_back(length);
      // A 0 has to end the walk, since adding it to the position would repeat the same byte
      // forever.
      if (length == 0) break;
      at += length;
    }
    EXPECT_EQ(lengths, row.lengths) << row.what;
    // The expected verdict is derived from the lengths: {1, 0} for "a\x80" ends in 0 and is
    // malformed, while the empty string has no lengths and counts as well formed.
    bool const wellFormed = row.lengths.empty() || row.lengths.back() != 0;
    EXPECT_EQ(MUTF8Forms::IsStrictUTF8(row.bytes), wellFormed) << row.what;
  }
  EXPECT_EQ(MUTF8Forms::StrictSequenceLength("a", 1), 0u) << "past the end";
}

}  // namespace

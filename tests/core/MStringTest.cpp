/*
 * Checks the string type from storage up to searching, replacing, splitting and hashing. A string
 * either points at constant 8-bit text or shares a counted block of 16-bit units, so many checks
 * compare addresses, reference counts and capacities as well as the text. Strings made straight
 * from a literal take the first form and those made through Wide take the second, which lets one
 * operation be tried on both. Results come back through Text, or through U16 where units above
 * 0x7F matter. The tests share no mutable state and can run in any order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/MString.h"
#include "tests/support/MTestText.h"

using namespace std::string_literals;

// ---- storage: literals, blocks, copy on write ----

TEST(MStringTest, LiteralsAreKeptNotCopied) {
  // The array is const and static because the string keeps this very address: a writable array
  // would be copied, and the text must outlive the strings that point at it.
  static char const text[] = "Setup";
  MString s(text);
  EXPECT_TRUE(s.IsStatic());
  EXPECT_EQ(s.GetStaticText(), text);
  // Constant text has no counted block behind it, so the count stays 0 however many copies point
  // at it.
  EXPECT_EQ(s.GetReferenceCount(), 0);
  MString copy = s;
  EXPECT_EQ(copy.GetStaticText(), text);

  MString empty, null(static_cast<char const*>(nullptr));
  for (MString const* e : {&empty, &null}) {
    EXPECT_TRUE(e->IsStatic());
    EXPECT_EQ(e->GetStaticText(), MString::EmptyStaticString);
    EXPECT_EQ(e->GetLength(), 0);
  }
  s.Clear();
  EXPECT_EQ(s.GetStaticText(), MString::EmptyStaticString);
}

TEST(MStringTest, WritableAndWideTextsAreCopied) {
  char buffer[] = "abc";
  MString s(buffer);
  buffer[0] = 'X';
  EXPECT_FALSE(s.IsStatic());
  EXPECT_EQ(Text(s), "abc");
  MString t;
  t = buffer;  // a writable buffer is copied on assignment too
  buffer[1] = 'Y';
  EXPECT_EQ(Text(t), "Xbc");
  // Units that are already 16 bits wide are taken unchanged: 0x00E9 stays 0x00E9, while the 8-bit
  // byte 0xE9 would become 0xFFE9.
  unsigned short wide[] = {0x00E9, 'x', 0};
  EXPECT_EQ(U16(MString(wide)), u"\u00E9x");
}

TEST(MStringTest, StandardStringsAreCopiedWhole) {
  struct Case {
    std::string text;
    std::u16string expected;
  } const cases[] = {
      {"", u""},
      {"path/setup.dat", u"path/setup.dat"},
      {"\xE9t\x80", u"\uFFE9t\uFF80"},  // widened as a literal's bytes are
      {"a\0b"s, u"a\0b"s},               // a zero byte is a unit like any other
  };
  for (Case const& c : cases) {
    std::string source = c.text;
    MString const s(source);
    source.assign(64, 'x');  // the copy must not point into the source's storage
    source.shrink_to_fit();
    EXPECT_EQ(U16(s), c.expected) << c.text;
    // Only the empty text ends up static, because it needs no block; the others own a copy.
    EXPECT_EQ(s.IsStatic(), c.text.empty()) << c.text;
  }
}

TEST(MStringTest, CopiesShareUntilOneSideIsEdited) {
  using Edit = std::function<void(MString&)>;
  // The edits all start from a block shared by two strings. Even "white space", which leaves this
  // text as it was, must detach the copy, so both counts end at 1. "replace" also shows that the
  // pattern "O" finds the lower-case "o".
  struct Case {
    char const* name;
    Edit edit;
    std::u16string expected;
  } cases[] = {
      {"append", [](MString& s) { s << "!"; }, u"hello world!"},
      {"append line feed", [](MString& s) { s << MCRLF; }, u"hello world\n"},
      {"add characters", [](MString& s) { s.AddCharacters('x', 2); }, u"hello worldxx"},
      {"insert char", [](MString& s) { s.Insert(0, MChar('>')); }, u">hello world"},
      {"insert text", [](MString& s) { s.Insert(5, MString(",")); }, u"hello, world"},
      {"delete", [](MString& s) { s.Delete(0, 6); }, u"world"},
      {"white space", [](MString& s) { s.WhiteSpaceToSpace(); }, u"hello world"},
      {"replace", [](MString& s) { s.ReplaceAll(MString("O"), MString("0")); }, u"hell0 w0rld"},
      {"cut inside", [](MString& s) { s.CutOffInside(); }, u"helloworld"},
  };
  for (Case const& c : cases) {
    MString original = Wide(u"hello world");
    MString copy = original;
    // Equal addresses and a count of 2 prove the block is shared before the edit; without this the
    // later checks would also pass for a string that copied eagerly.
    EXPECT_EQ(original.GetUnicodeText(), copy.GetUnicodeText()) << c.name;
    EXPECT_EQ(original.GetReferenceCount(), 2) << c.name;
    c.edit(copy);
    EXPECT_EQ(U16(copy), c.expected) << c.name;
    EXPECT_EQ(U16(original), u"hello world") << c.name;
    EXPECT_EQ(original.GetReferenceCount(), 1) << c.name;
    EXPECT_EQ(copy.GetReferenceCount(), 1) << c.name;
  }
}

TEST(MStringTest, EditingALiteralLeavesTheLiteralAlone) {
  static char const text[] = "abc";
  MString s(text);
  s << "d";
  EXPECT_FALSE(s.IsStatic());
  EXPECT_EQ(Text(s), "abcd");
  EXPECT_STREQ(text, "abc");
}

TEST(MStringTest, AppendingAStringToItselfOrItsOwnUnits) {
  MString s = Wide(u"abc");
  s << s;
  EXPECT_EQ(Text(s), "abcabc");
  MString shared = s;
  // Source and target are the same object and its block is also held by s, so the append must
  // detach from s and still read the old units in full.
  shared << shared;
  EXPECT_EQ(Text(shared), "abcabcabcabc");
  EXPECT_EQ(Text(s), "abcabc");
  MString t = Wide(u"0123456789");  // 32-byte block, growing moves it
  // The source pointer lies inside the block being outgrown: 18 units and a terminator need 2 * 19
  // + 8 = 46 bytes, hence a 64-byte block. The old units must stay readable until they have been
  // copied.
  t.AddCharacterBuffer(t.GetUnicodeText() + 2, 8);
  EXPECT_EQ(Text(t), "012345678923456789");
  MString u = Wide(u"xy");
  // The inserted text is the string itself, so its units must not be read after the tail has been
  // shifted: "x" + "xy" + "y" gives "xxyy".
  u.Insert(1, u);
  EXPECT_EQ(Text(u), "xxyy");
}

TEST(MStringTest, BlockSizesAreTheNextPowerOfTwoOfTwoNPlusEight) {
  // n counts the terminator.
  struct Case {
    // A size that is already a power of two is kept: n = 12 gives 2 * 12 + 8 = 32, while n = 13
    // gives 34 and moves up to 64.
    int n, size;
  } sizes[] = {{0, 8}, {1, 16}, {4, 16}, {5, 32}, {12, 32}, {13, 64}, {28, 64}, {29, 128}, {60, 128}, {61, 256}};
  for (Case c : sizes) EXPECT_EQ(MString::DataObjectType::GetSize(c.n), c.size) << c.n;

  struct Length {
    // Capacity is the block's size in bytes, not in characters. Length 11 plus the terminator is n
    // = 12 and just fits 32 bytes; length 12 needs 64.
    int length, block;
  } blocks[] = {{0, 16}, {3, 16}, {4, 32}, {11, 32}, {12, 64}, {27, 64}, {28, 128}};
  for (Length c : blocks) {
    MString s = Wide(std::u16string(static_cast<std::size_t>(c.length), u'x'));
    EXPECT_EQ(s.GetCapacity(), c.block) << c.length;
  }
}

TEST(MStringTest, BlocksGrowOnAppendAndNeverShrink) {
  MString s = Wide(u"01234567890");
  EXPECT_EQ(s.GetCapacity(), 32);
  s << "x";
  EXPECT_EQ(s.GetCapacity(), 64);
  s.Delete(0, 11);
  EXPECT_EQ(Text(s), "x");
  EXPECT_EQ(s.GetCapacity(), 64);
  // Growing one unit at a time must follow the same size rule: 1001 units and the terminator need
  // 2 * 1002 + 8 = 2012 bytes, so the block ends at 2048.
  for (int i = 0; i < 1000; ++i) s.AddCharacters('y', 1);
  EXPECT_EQ(s.GetLength(), 1001);
  EXPECT_EQ(s.GetCapacity(), 2048);
}

// ---- 8-bit texts ----

TEST(MStringTest, EightBitBytesWidenWithTheirSignAndRoundTripThroughASCII) {
  // The byte 0xE9 is -23 as a signed char, so it widens to 0xFFE9. Taking the low byte on the way
  // back restores 0xE9, which is why the round trip loses nothing.
  MString literal("\xE9t\xE9");
  EXPECT_EQ(U16(literal), u"\uFFE9t\uFFE9");
  MCHARBuffer ascii = literal.CreateASCII(false);
  ASSERT_EQ(ascii.GetSize(), 3);
  EXPECT_EQ(std::string(ascii.GetPointer(), 3), "\xE9t\xE9");

  MString back;
  back.SetASCII(ascii);
  EXPECT_FALSE(back.IsStatic());
  EXPECT_EQ(U16(back), u"\uFFE9t\uFFE9");

  // The same widening in every 8-bit entry point.
  char writable[] = "\x80";
  EXPECT_EQ(U16(MString(writable)), u"\uFF80");
  MString appended;
  appended << "\xFF";
  appended.AddCharacterBuffer("\xC0", 1);
  EXPECT_EQ(U16(appended), u"\uFFFF\uFFC0");
  EXPECT_EQ(U16(MString::Printf("%c", 0xE9)), u"\uFFE9");
}

TEST(MStringTest, ASCIIRemovesDiacriticsAndKeepsTheLowByte) {
  // Eight characters plus the terminator requested by true make the size 9. U+00E9 and U+1E08 lose
  // their marks and become "e" and "C".
  MString s = Wide(u"Caf\u00E9 \u1E08\u00C6\u0161");
  MCHARBuffer ascii = s.GetASCII(true);
  ASSERT_EQ(ascii.GetSize(), 9);
  // U+00C6 has no plain form and keeps its low byte; U+0161 becomes "s".
  EXPECT_EQ(std::string(ascii.GetPointer(), 9), std::string("Cafe C\xC6s\0", 9));
}

TEST(MStringTest, GetASCIIOfALiteralIsAViewOnItsBytes) {
  static char const text[] = "abc";
  MString s(text);
  // No copy is made for constant text: the buffer has the literal's own address, and its size of 4
  // counts the terminator.
  MCHARBuffer view = s.GetASCII(true);
  EXPECT_EQ(view.GetPointer(), text);
  EXPECT_EQ(view.GetSize(), 4);
  EXPECT_EQ(MString().GetASCII(false).GetSize(), 0);
}

TEST(MStringTest, SetASCIIStopsAtTheFirstZeroOrTheSize) {
  MCHARBuffer buffer;
  buffer.Allocate(5);
  std::memcpy(buffer.GetWritablePointer(), "ab\0cd", 5);
  MString s;
  s.SetASCII(buffer);
  EXPECT_EQ(Text(s), "ab");
  // These five bytes fill the buffer with no zero among them, so only the size ends the read.
  std::memcpy(buffer.GetWritablePointer(), "abcde", 5);
  s.SetASCII(buffer);
  EXPECT_EQ(Text(s), "abcde");
}

TEST(MStringTest, UTF16ViewsCopiesAndSetter) {
  MString heap = Wide(u"a\u00E9");
  // A block already holds 16-bit units, so this is a view into it. Sizes are in bytes: two units
  // and the terminator make 6.
  MWCHARBuffer view = heap.GetUTF16(true);
  EXPECT_EQ(reinterpret_cast<void const*>(view.GetPointer()), heap.GetUnicodeText());
  EXPECT_EQ(view.GetSize(), 6);

  // A literal has no 16-bit units to view, so they are made here; with false there is no
  // terminator, and two units take 4 bytes. The expected bytes put the low byte first.
  MWCHARBuffer copy = MString("a\xE9").GetUTF16(false);
  ASSERT_EQ(copy.GetSize(), 4);
  unsigned char const* b = reinterpret_cast<unsigned char const*>(copy.GetBytes());
  EXPECT_EQ((std::basic_string<unsigned char>(b, 4)), (std::basic_string<unsigned char>{'a', 0, 0xE9, 0xFF}));

  MWCHARBuffer odd;
  odd.Allocate(5);  // the odd last byte is ignored
  std::memcpy(odd.GetWritableBytes(), "x\0y\0z", 5);
  MString s;
  s.SetUTF16(odd);
  EXPECT_EQ(Text(s), "xy");
  std::memcpy(odd.GetWritableBytes(), "x\0\0\0z", 5);
  s.SetUTF16(odd);
  EXPECT_EQ(Text(s), "x");
}

// ---- editing ----

TEST(MStringTest, InsertClipsTheIndex) {
  // The index is pulled into the text's range: 100 appends the "!", and -3 puts the "<" in front.
  // Inserting empty text changes nothing.
  MString s("abc");
  s.Insert(100, MChar('!'));
  s.Insert(-3, MString("<"));
  s.Insert(2, MString(""));
  EXPECT_EQ(Text(s), "<abc!");
}

TEST(MStringTest, DeleteClipsOrIgnoresBadRanges) {
  struct Case {
    // A start outside the text, -1 included, makes the call do nothing rather than being clipped;
    // only a count that runs past the end is clipped. Calls that do nothing must also leave the
    // block shared, which the last column records.
    int index, count;
    char const* expected;
    bool unshares;
  } cases[] = {
      {-1, 3, "abcdef", false}, {2, 0, "abcdef", false}, {6, 1, "abcdef", false}, {7, 1, "abcdef", false},
      {2, -1, "abcdef", false}, {2, 100, "ab", true},    {0, 6, "", true},        {1, 2, "adef", true},
  };
  for (Case c : cases) {
    MString s = Wide(u"abcdef");
    MString other = s;
    s.Delete(c.index, c.count);
    EXPECT_EQ(Text(s), c.expected) << c.index << "," << c.count;
    EXPECT_EQ(s.GetUnicodeText() != other.GetUnicodeText(), c.unshares) << c.index << "," << c.count;
  }
}

TEST(MStringTest, ConvertCharAndPrintf) {
  EXPECT_EQ(U16(MString::ConvertChar(MChar(0x00E9))), u"\u00E9");
  EXPECT_TRUE(MString::ConvertChar(MChar(0)).IsStatic());
  EXPECT_EQ(Text(MString::Printf("%d-%s-%04x", 42, "x", 255)), "42-x-00ff");
  std::string big(9000, 'z');
  // Formatted output is cut at 8190 characters instead of failing, so longer text loses its tail.
  EXPECT_EQ(MString::Printf("%s", big.c_str()).GetLength(), 8190);
}

// ---- search ----

TEST(MStringTest, SearchIgnoresOnlyTheCaseOfAToZ) {
  MString text = Wide(u"xabc \u00E9t\u00C9");
  struct Case {
    std::u16string pattern;
    int start, expected;
  } cases[] = {
      {u"ABC", 0, 1},      {u"abc", 1, 1},    {u"abc", 2, -1},
      {u"", 0, -1},        {u"\u00C9", 0, 7}, {u"\u00E9T", 0, 5},
      {u"\u00C9T", 0, -1}, {u"abc", 9, -1},   {u"xABC \u00E9t\u00C9x", 0, -1},
      {u"\u00C9", 8, -1},  {u"X", -4, 0},
  };
  for (Case const& c : cases) EXPECT_EQ(text.Search(Wide(c.pattern), c.start), c.expected) << Text(Wide(c.pattern));
  EXPECT_EQ(MString("aXbx").Search(MString("x"), 2), 3);  // literal texts lower the same way
}

TEST(MStringTest, CharacterSearchesCompareCodeUnitsExactly) {
  MString s("a/b/c");
  EXPECT_EQ(s.Search(MChar('/'), 0), 1);
  EXPECT_EQ(s.Search(MChar('/'), 2), 3);
  EXPECT_EQ(s.Search(MChar('/'), 4), -1);
  EXPECT_EQ(s.Search(MChar('/'), 5), -1);
  EXPECT_EQ(s.Search(MChar('A'), 0), -1);
  // A start past the end is pulled back to the last character, whereas a negative one finds
  // nothing.
  EXPECT_EQ(s.SearchFromEnd(MChar('/'), 100), 3);
  EXPECT_EQ(s.SearchFromEnd(MChar('/'), 2), 1);
  EXPECT_EQ(s.SearchFromEnd(MChar('a'), 0), 0);
  EXPECT_EQ(s.SearchFromEnd(MChar('/'), -1), -1);
  EXPECT_EQ(MString().SearchFromEnd(MChar('/'), 5), -1);
}

TEST(MStringTest, GetSubString) {
  MString heap = Wide(u"hello");
  MString whole = heap.GetSubString(0, 5);
  // A range that covers the whole text returns the same block, even when the count runs past the
  // end; only a real part needs new storage.
  EXPECT_EQ(whole.GetUnicodeText(), heap.GetUnicodeText());
  EXPECT_EQ(heap.GetSubString(0, 99).GetUnicodeText(), heap.GetUnicodeText());
  EXPECT_EQ(Text(heap.GetSubString(1, 3)), "ell");
  EXPECT_EQ(Text(heap.GetSubString(3, 99)), "lo");
  for (auto [start, count] : {std::pair{-1, 2}, {5, 1}, {9, 2}, {2, 0}, {2, -1}}) {
    MString empty = heap.GetSubString(start, count);
    EXPECT_EQ(empty.GetStaticText(), MString::EmptyStaticString) << start << "," << count;
  }
  static char const text[] = "ab\xE9";
  EXPECT_EQ(MString(text).GetSubString(0, 3).GetStaticText(), text);
  EXPECT_EQ(U16(MString(text).GetSubString(1, 2)), u"b\uFFE9");
}

// ---- replacing ----

TEST(MStringTest, ReplaceAll) {
  // Matches do not overlap, so "aaaa" holds "aa" twice. An empty pattern, or one longer than the
  // text, replaces nothing and returns 0.
  struct Case {
    char const *text, *pattern, *replacement, *expected;
    int count;
  } cases[] = {
      {"aaa", "a", "ba", "bababa", 3},  // replacements are not searched again
      {"Hello HELLO hello", "hello", "x", "x x x", 3},
      {"abc", "", "x", "abc", 0},
      {"abc", "abcd", "x", "abc", 0},
      {"aaaa", "aa", "b", "bb", 2},
      {"path/%APP%/x", "%app%", "/usr", "path//usr/x", 1},
      {"xyz", "y", "", "xz", 1},
  };
  for (Case const& c : cases) {
    MString s = Wide(std::u16string(c.text, c.text + std::strlen(c.text)));
    EXPECT_EQ(s.ReplaceAll(MString(c.pattern), MString(c.replacement)), c.count) << c.text;
    EXPECT_EQ(Text(s), c.expected) << c.text;
  }
  MString s("a.b.c");
  EXPECT_EQ(s.ReplaceAll(MChar('.'), MString("::")), 2);
  EXPECT_EQ(Text(s), "a::b::c");
  EXPECT_EQ(s.ReplaceAll(MChar('A'), MString("x")), 0);  // the character form is exact
}

TEST(MStringTest, ReplaceAllWithListsRepeatsPassesUntilNothingIsReplaced) {
  MStringList patterns, replacements;
  patterns.Add("b");
  replacements.Add("c");
  patterns.Add("a");
  replacements.Add("b");
  patterns.Add("%ROOT%");
  replacements.Add("%HOME%/x");
  patterns.Add("%home%");
  replacements.Add("/u");
  MString s("a %root%");
  // The "b" made from "a" belongs to a pattern listed earlier, so one run through the list would
  // leave it behind. The steps are a to b, b to c, %root% to %HOME%/x and %HOME% to /u, which
  // makes four.
  EXPECT_EQ(s.ReplaceAll(patterns, replacements), 4);
  EXPECT_EQ(Text(s), "c /u/x");
}

TEST(MStringTest, ReplaceAllWithSelfFeedingListsStops) {
  {
    MStringList patterns, replacements;
    patterns.Add("a");
    replacements.Add("b");
    patterns.Add("b");
    replacements.Add("a");
    MString s("ab");
    int n = s.ReplaceAll(patterns, replacements);
    EXPECT_GT(n, 0);
    // Within a pass "a" turns into "b" and then every "b" into "a", so a completed pass ends at
    // "aa" and something is always left to replace. Only a limit can end the loop.
    EXPECT_EQ(Text(s), "aa");
  }
  {
    MStringList patterns, replacements;
    patterns.Add("a");
    replacements.Add("aa");  // doubles the text every pass
    MString s("a");
    int n = s.ReplaceAll(patterns, replacements);
    // Replacing one "a" by "aa" adds one unit, so starting from length 1 the count must equal the
    // growth.
    EXPECT_EQ(n, s.GetLength() - 1);  // what has been replaced so far is reported
    EXPECT_LE(s.GetLength(), 1 << 20);
  }
}

// ---- trimming, splitting, joining ----

TEST(MStringTest, Trimming) {
  MString s = Wide(u" \t\n x y\r\n\u0000 "s);
  // The zero unit at the end is trimmed like white space, while the blank between x and y stays.
  s.CutOff();
  EXPECT_EQ(Text(s), "x y");
  s = Wide(u"a\rb\tc\nd\u0001e\u001Ff\u007F");
  CutOffClassificators::BadCharacter bad;
  // The carriage return and the units 0x01 and 0x1F go, but tab, line feed and 0x7F stay.
  s.CutOffInsideT(bad);
  EXPECT_EQ(U16(s), u"ab\tc\ndef\u007F");
  s = Wide(u"1 2\n3\n");
  s.CutOffInsideNewLines();
  EXPECT_EQ(Text(s), "1 23");
  s.CutOffInside();
  EXPECT_EQ(Text(s), "123");
  MString blank("   ");
  blank.CutOff();
  EXPECT_EQ(blank.GetLength(), 0);
}

TEST(MStringTest, SplitAppendsNonEmptyPieces) {
  MStringList list;
  list.Add("first");
  MString(",,a,,b,").Split(MChar(','), list);
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(Text(list[0]), "first");
  EXPECT_EQ(Text(list[1]), "a");
  EXPECT_EQ(Text(list[2]), "b");
  MStringList none;
  MString(",,,").Split(MChar(','), none);
  MString().Split(MChar(','), none);
  EXPECT_EQ(none.GetCount(), 0);
  MString whole = Wide(u"abc");
  whole.Split(MChar(','), none);
  ASSERT_EQ(none.GetCount(), 1);
  // With no separator present the single piece is the whole string, and it shares the block
  // instead of copying it.
  EXPECT_EQ(none[0].GetUnicodeText(), whole.GetUnicodeText());
}

TEST(MStringTest, JoinAndBuilder) {
  MStringList list;
  EXPECT_TRUE(list.GetString(MString(", ")).IsStatic());
  list.Add("a");
  list.Add("b");
  list.Add("c");
  EXPECT_EQ(Text(list.GetString(MString(", "))), "a, b, c");

  // Long joins cross the builder's 255-unit flushes.
  MStringList words;
  for (int i = 0; i < 200; ++i) words.Add(MString::Printf("w%03d", i));
  MString joined = words.GetString(MString("-"));
  EXPECT_EQ(joined.GetLength(), 200 * 4 + 199);
  EXPECT_EQ(Text(joined.GetSubString(0, 9)), "w000-w001");
  // Each word and its separator take 5 units, so word 199 starts at 199 * 5 = 995 and ends the
  // text at 999.
  EXPECT_EQ(Text(joined.GetSubString(995, 4)), "w199");

  MString target("x");
  MStringBuilder builder(target);
  for (int i = 0; i < 600; ++i) builder.Add(MChar('0' + i % 10));
  // The builder may still hold units of its own, so it is flushed before target is read.
  builder.Flush();
  EXPECT_EQ(target.GetLength(), 601);
  EXPECT_EQ(Text(target.GetSubString(595, 6)), "456789");
}

// ---- hash and four-character code ----

TEST(MStringTest, HashCode) {
  // The lower-cased characters are shifted by their index and combined by exclusive or: 97 ^ (98
  // << 1) ^ (99 << 2) = 297.
  EXPECT_EQ(MString("abc").GetHashCode(), 297);
  EXPECT_EQ(MString("ABC").GetHashCode(), 297);
  EXPECT_EQ(Wide(u"abc").GetHashCode(), 297);
  EXPECT_EQ(MString("").GetHashCode(), 0);
  // Only the low byte counts, taken with its sign: 0x00E9 and the widened 0xFFE9 both give -23, so
  // the two storage forms hash alike.
  EXPECT_EQ(Wide(u"\u00E9").GetHashCode(), -23);
  EXPECT_EQ(MString("\xE9").GetHashCode(), -23);
  // 15 characters: every character counts, shifted by its index.
  EXPECT_NE(MString("aaaaaaaaaaaaaaa").GetHashCode(), MString("aaaaaaaaaaaaaab").GetHashCode());
  // 16 to 19 characters: only character 0.
  EXPECT_EQ(MString("Axxxxxxxxxxxxxxx").GetHashCode(), MString("ayyyyyyyyyyyyyyy").GetHashCode());
  EXPECT_EQ(MString("Axxxxxxxxxxxxxxx").GetHashCode(), 'a');
  // At 20 characters a second one joins in, shifted by 4. The next check shows it is character 4,
  // since changing that one changes the hash.
  EXPECT_EQ(MString("azzzzzzzzzzzzzzzzzzz").GetHashCode(), 'a' ^ ('z' << 4));
  EXPECT_NE(MString("aaaaaaaaaaaaaaaaaaaa").GetHashCode(), MString("aaaabaaaaaaaaaaaaaaa").GetHashCode());
}

TEST(MStringTest, FourCC) {
  // The first character goes into the lowest byte. Shorter texts leave the upper bytes zero, and
  // characters after the fourth are ignored.
  EXPECT_EQ(MString("abcd").FourCC(), 0x64636261);
  EXPECT_EQ(MString("ab").FourCC(), 0x6261);
  EXPECT_EQ(MString("abcdef").FourCC(), 0x64636261);
  EXPECT_EQ(MString("").FourCC(), 0);
  // The low byte 0xE9 is negative, so its sign also fills the two bytes above it: 0xFFFFE900 with
  // 0x61 below gives 0xFFFFE961.
  EXPECT_EQ(Wide(u"a\u00E9").FourCC(), static_cast<int>(0xFFFFE961u));
}

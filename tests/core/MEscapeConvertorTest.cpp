#include "core/MEscapeConvertor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/MLocale.h"
#include "core/MRand.h"
#include "tests/support/MTestText.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

std::string Decode(MString const& text) {
  MEscapeConvertor convertor;
  return Text(convertor.ConvertEscapeSequencies(text));
}

}  // namespace

TEST(EscapeConvertor, DecodesTheTableEntities) {
  struct Case {
    char const* text;
    char const* decoded;
  };
  Case const cases[] = {
      {"a&lt;b&amp;c&AMP;d", "a<b&c&d"},
      {"&lt;&amp;&AMP;", "<&&"},
      {"&quot;x&apos; &gt;", "\"x' >"},
      {"line&#10;next", "line\nnext"},
      {"tail&amp", "tail&"},               // the character after the name is taken unseen
      {"&ampx", "&"},                      // ... even when it is no semicolon
      {"&nbsp; &copy;", "&nbsp; &copy;"},  // names outside the table stay
      {"&#13;&#x41;", "&#13;&#x41;"},      // so do other numeric references
      {"& amp; &", "& amp; &"},
      {"&amp;lt;", "&lt;"},  // a decoded "&" is not read again
      {"&&lt;", "&<"},
      {"", ""},
      {"&", "&"},
      {"&Lt;&gT;", "<>"},
  };
  for (Case const& c : cases) EXPECT_EQ(Decode(c.text), c.decoded) << c.text;
  // Names compare without diacritics as well.
  EXPECT_EQ(Decode(Wide(u"&\u00E1mp;")), "&");
}

TEST(EscapeConvertor, EncodesTheTableCharactersWithAndWithoutTheEncoder) {
  struct Case {
    char const* text;
    char const* encoded;
  };
  Case const cases[] = {
      {"<''>", "&lt;&apos;&apos;&gt;"},       {"a\nb", "a&#10;b"},
      {"x & \"y\"", "x &amp; &quot;y&quot;"}, {"&lt;", "&amp;lt;"},
      {"plain\r\ttext", "plain\r\ttext"},     {"", ""},
  };
  MEscapeConvertor plain;
  MEscapeConvertor fast;
  fast.InitializeEncoder();
  fast.InitializeEncoder();  // rebuilding replaces the old table
  for (Case const& c : cases) {
    EXPECT_EQ(Text(plain.ConvertSpecialChars(c.text)), c.encoded) << c.text;
    EXPECT_EQ(Text(fast.ConvertSpecialChars(c.text)), c.encoded) << c.text;
  }
  MString const wide = Wide(u"\u0161<\u013C\u0126");  // low bytes of "a", "<" and "&" do not count
  EXPECT_EQ(Text(plain.ConvertSpecialChars(wide)), "\\u0161&lt;\\u013C\\u0126");
  EXPECT_EQ(Text(fast.ConvertSpecialChars(wide)), "\\u0161&lt;\\u013C\\u0126");
}

TEST(EscapeConvertor, LongTextsCrossManyBufferFlushes) {
  MEscapeConvertor convertor;
  convertor.InitializeEncoder();
  std::string ampersands(3000, '&');
  MString encoded = convertor.ConvertSpecialChars(MString(ampersands));
  ASSERT_EQ(encoded.GetLength(), 3000 * 5);
  std::string expected;
  for (int i = 0; i < 3000; ++i) expected += "&amp;";
  EXPECT_EQ(Text(encoded), expected);
  EXPECT_EQ(Text(convertor.ConvertEscapeSequencies(encoded)), ampersands);

  std::string plain(2049, 'x');
  EXPECT_EQ(Text(convertor.ConvertSpecialChars(MString(plain))), plain);
}

TEST(EscapeConvertor, RoundTripsAnyAsciiText) {
  std::string all;
  for (int c = 1; c < 128; ++c) all.push_back(static_cast<char>(c));
  MEscapeConvertor convertor;
  convertor.InitializeEncoder();
  MString encoded = convertor.ConvertSpecialChars(MString(all));
  EXPECT_EQ(Text(convertor.ConvertEscapeSequencies(encoded)), Text(MString(all)));
}

TEST(EscapeConvertor, OwnTablesAndCodesBeyondTheEncoder) {
  // A table whose one code widens past 255 (the byte 0xE9): the plain path replaces the widened
  // unit, the encoder leaves it alone instead of writing outside its table.
  MEscapeConvertor::Item const items[] = {{'&', "amp"}, {static_cast<char>(0xE9), "eacute"}, {'-', "dash"}};
  MEscapeConvertor convertor(3, items);
  MString const text = Wide(u"a-\uFFE9&");
  EXPECT_EQ(Text(convertor.ConvertSpecialChars(text)), "a&dash;&eacute;&amp;");
  EXPECT_EQ(Text(convertor.ConvertEscapeSequencies("&DASH;&eacute;")), "-\\uFFE9");
  convertor.InitializeEncoder();
  EXPECT_EQ(Text(convertor.ConvertSpecialChars(text)), "a&dash;\\uFFE9&amp;");
}

namespace {

// Decoding by editing the text in place, one reference at a time: the simple form whose results
// the one-pass decoder must give.
MString DecodeInPlace(MString text, int count, MEscapeConvertor::Item const* items) {
  int position = 0;
  for (;;) {
    int const at = text.Search(MChar('&'), position);
    if (at < 0) return text;
    position = at + 1;
    for (int i = 0; i < count; ++i) {
      MString const name(items[i].name);
      int const nameLength = name.GetLength();
      if (MLocale::CompareStringsNoCS(name, 0, text, at + 1, nameLength) != 0) continue;
      text.Delete(at, nameLength + 2);
      text.Insert(at, MChar(items[i].code));
      break;
    }
  }
}

}  // namespace

TEST(EscapeConvertor, DecodesAsInPlaceEditingWould) {
  using namespace std::string_literals;  // the texts with zero units keep their full length
  std::u16string const inputs[] = {
      u"&nbsp;&amp;&copy", u"a&#10;b&#10", u"&#1;&#100;",   u"&AMP;&Amp;&aMP",       u"&lt",
      u"&lt;&lt",          u"x&lt",        u"&amp;lt;",     u"&amp;amp;amp;",        u"&&&amp;;;",
      u"&am&amp;p;",       u"&ltgt;",      u"&lt&gt&quot&", u"&\u00E1mp;&\u00C1MP;", u"&apos&quot;\u0160",
      u"&q\0uot;"s,        u"&\0amp;"s,    u"\0&amp;\0"s,   u"&#10;&#10;&#10;&",     u";&;amp;",
  };
  MEscapeConvertor const convertor;
  MEscapeConvertor::Item const own[] = {{'&', "amp"}, {static_cast<char>(0xE9), "eacute"}, {'x', ""}};
  MEscapeConvertor const ownConvertor(3, own);
  for (std::u16string const& input : inputs) {
    MString const text = Wide(input);
    EXPECT_EQ(U16(convertor.ConvertEscapeSequencies(text)),
              U16(DecodeInPlace(text, MEscapeConvertor::DefItemCount, MEscapeConvertor::DefItems)))
        << Text(text);
    // An empty name takes "&" and the next character wherever no earlier name fits.
    EXPECT_EQ(U16(ownConvertor.ConvertEscapeSequencies(text)), U16(DecodeInPlace(text, 3, own))) << Text(text);
  }

  // Random texts over the characters that matter.
  char16_t const alphabet[] = u"&&&;;ampltgquosAMPLT#10e\u00E1x \0";
  unsigned state = 1234;
  for (int round = 0; round < 2000; ++round) {
    std::u16string input;
    int const length = static_cast<int>(MRand::Step(state) >> 16) % 24;
    for (int i = 0; i < length; ++i) input += alphabet[(MRand::Step(state) >> 16) % (sizeof alphabet / 2 - 1)];
    MString const text = Wide(input);
    ASSERT_EQ(U16(convertor.ConvertEscapeSequencies(text)),
              U16(DecodeInPlace(text, MEscapeConvertor::DefItemCount, MEscapeConvertor::DefItems)))
        << Text(text);
  }
}

TEST(EscapeConvertor, DecodesLargeTextsInLinearTime) {
  // 720 KB of references took seconds when each one moved the rest of the text.
  std::string encoded;
  std::string decoded;
  for (int i = 0; i < 30000; ++i) {
    encoded += "&lt;&AMP;&#10;&amp;lt;&nbsp;";
    decoded += "<&\n&lt;&nbsp;";
  }
  ASSERT_GE(encoded.size(), 720000u);
  MString const text(encoded);
  MEscapeConvertor const convertor;
  auto const start = std::chrono::steady_clock::now();
  MString const result = convertor.ConvertEscapeSequencies(text);
  double const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(Text(result), decoded);
  if (!Sanitized) {
    EXPECT_LT(seconds, 1.0);
  }
}

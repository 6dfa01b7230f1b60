#include "core/MEscapeConvertor.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/MTestText.h"

namespace {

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
      {"tail&amp", "tail&"},                // the character after the name is taken unseen
      {"&ampx", "&"},                       // ... even when it is no semicolon
      {"&nbsp; &copy;", "&nbsp; &copy;"},   // names outside the table stay
      {"&#13;&#x41;", "&#13;&#x41;"},       // so do other numeric references
      {"& amp; &", "& amp; &"},
      {"&amp;lt;", "&lt;"},                 // a decoded "&" is not read again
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
      {"<''>", "&lt;&apos;&apos;&gt;"},
      {"a\nb", "a&#10;b"},
      {"x & \"y\"", "x &amp; &quot;y&quot;"},
      {"&lt;", "&amp;lt;"},
      {"plain\r\ttext", "plain\r\ttext"},
      {"", ""},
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
  MString encoded = convertor.ConvertSpecialChars(MString(const_cast<char*>(ampersands.c_str())));
  ASSERT_EQ(encoded.GetLength(), 3000 * 5);
  std::string expected;
  for (int i = 0; i < 3000; ++i) expected += "&amp;";
  EXPECT_EQ(Text(encoded), expected);
  EXPECT_EQ(Text(convertor.ConvertEscapeSequencies(encoded)), ampersands);

  std::string plain(2049, 'x');
  EXPECT_EQ(Text(convertor.ConvertSpecialChars(MString(const_cast<char*>(plain.c_str())))), plain);
}

TEST(EscapeConvertor, RoundTripsAnyAsciiText) {
  std::string all;
  for (int c = 1; c < 128; ++c) all.push_back(static_cast<char>(c));
  MEscapeConvertor convertor;
  convertor.InitializeEncoder();
  MString encoded = convertor.ConvertSpecialChars(MString(const_cast<char*>(all.c_str())));
  EXPECT_EQ(Text(convertor.ConvertEscapeSequencies(encoded)), Text(MString(const_cast<char*>(all.c_str()))));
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

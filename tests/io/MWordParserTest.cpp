#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "IOTestSupport.h"
#include "core/MEscapeConvertor.h"
#include "core/MTranslator.h"
#include "io/MMLParser.h"
#include "io/MMemoryStream.h"
#include "io/MStreamTextReader.h"
#include "tests/support/MTestText.h"

namespace {

struct TestAttribute {
  MString name;
  MString value;
};
using TestAttributes = MList<TestAttribute, MItemType::OwnedPointer>;

// Like Text, with control characters spelled out as well.
std::string Show(MString const& s) {
  std::string out;
  for (int i = 0; i < s.GetLength(); ++i) {
    unsigned short const u = s[i].code;
    if (u >= 32 && u < 0x7F) {
      out.push_back(static_cast<char>(u));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04X", u);
      out += hex;
    }
  }
  return out;
}

// Writes every handler call as a line of a transcript: "S name a=v ...", "E name", "T text".
class Recorder : public MMLParser<TestAttribute> {
public:
  bool ProcessTag(MString name, TestAttributes& attributes, char closing) override {
    std::string line = closing ? "E " : "S ";
    line += Show(name);
    for (int i = 0; i < attributes.GetCount(); ++i)
      line += " " + Show(attributes[i]->name) + "=" + Show(attributes[i]->value);
    calls.push_back(line);
    // Takes the attributes, as the tree builder does.
    attributes.Clear();
    return closing && stopAt == Text(name);
  }
  bool ProcessText(MString text) override {
    calls.push_back("T " + Show(text));
    return stopOnText;
  }

  std::vector<std::string> calls;
  std::string stopAt;
  bool stopOnText = false;
};

// A memory stream over the bytes of a text and a reader over it, as the XML loader builds them.
struct Source {
  explicit Source(std::string const& bytes, char const* encoding = "utf-8") {
    if (!bytes.empty()) stream.Write(bytes.data(), static_cast<int>(bytes.size()));
    stream.Seek(0, MStream::Begin);
    reader.Open(stream, MString(encoding), 1024);
  }
  MMemoryStream stream;
  MStreamTextReader reader;
};

std::vector<std::string> Transcript(std::string const& input, bool* result = nullptr) {
  Source source(input);
  MWordParser parser(source.reader);
  Recorder recorder;
  bool const r = recorder.Process(parser);
  if (result) *result = r;
  return recorder.calls;
}

using Calls = std::vector<std::string>;

TEST(MWordParserTest, ReadSplitsWordsAtSeparatorsAndSpecialCharacters) {
  MWordParser parser(MString("  abc=def\t<x/>"));
  EXPECT_EQ(Text(parser.Read()), "abc");
  // A special character is returned but stays in place.
  EXPECT_EQ(Text(parser.Read()), "=");
  EXPECT_EQ(parser.ReadSpecChar().code, '=');
  EXPECT_EQ(Text(parser.Read()), "def");
  EXPECT_EQ(parser.ReadSpecChar().code, '<');
  EXPECT_EQ(parser.ReadSpecChar().code, 0);  // a word follows
  EXPECT_EQ(Text(parser.Read()), "x");
  EXPECT_EQ(parser.ReadSpecChar().code, '/');
  EXPECT_EQ(parser.ReadSpecChar().code, '>');
  EXPECT_FALSE(parser.IsEnd());
  EXPECT_EQ(Text(parser.Read()), "");
  EXPECT_TRUE(parser.IsEnd());
  EXPECT_EQ(parser.ReadSpecChar().code, 0);
}

TEST(MWordParserTest, LineEndSeparatesWords) {
  Source source("ab\ncd\n\nef");
  MWordParser parser(source.reader);
  EXPECT_EQ(Text(parser.Read()), "ab");
  EXPECT_EQ(Text(parser.Read()), "cd");
  EXPECT_EQ(parser.ReadNonWhitespace().code, 'e');
  EXPECT_EQ(Text(parser.Read()), "f");
  EXPECT_EQ(Text(parser.Read()), "");
  EXPECT_TRUE(parser.IsEnd());
}

TEST(MWordParserTest, NormalisedTextKeepsOneSpaceForEachRunOfWhitespace) {
  struct Case {
    char const* input;
    char const* text;
    bool end;
  } const cases[] = {
      {"plain<rest", "plain", false},
      {"  two \t\t words  <", " two words ", false},
      {"line\n\t  next\n<", "line next ", false},
      {"<", "", false},
      {"\t<", " ", false},
      {"no delimiter  ", "no delimiter", true},
      {"", "", true},
  };
  for (Case const& c : cases) {
    Source source(c.input);
    MWordParser parser(source.reader);
    EXPECT_EQ(Text(parser.ReadToCharacterNoException(MChar('<'))), c.text) << c.input;
    EXPECT_EQ(parser.IsEnd(), c.end) << c.input;
  }
}

TEST(MWordParserTest, RawTextJoinsLinesWithNothingBetween) {
  Source source("a  \tb\nc\"d");
  MWordParser parser(source.reader);
  EXPECT_EQ(Text(parser.ReadToCharacter(MChar('"'), 0)), "a  \tbc");
  EXPECT_EQ(Text(parser.Read()), "d");
  MWordParser missing(MString("x y"));
  ExpectMException([&] { missing.ReadToCharacter(MChar('"'), 0); }, "Invalid file contents. No ending delimiter found.",
                   256);
  EXPECT_TRUE(missing.IsEnd());
  MWordParser missingNormalised(MString("x y"));
  ExpectMException([&] { missingNormalised.ReadToCharacter(MChar('>'), 1); },
                   "Invalid file contents. No ending delimiter found.", 256);
}

TEST(MWordParserTest, SequenceMustLieInsideOneWord) {
  struct Case {
    char const* input;
    char const* body;
    char const* after;
  } const cases[] = {
      {" one  two\nthree -->rest", "one two three", "rest"},
      {"x-->y", "x", "y"},
      {"a ]]>b", "a", "b"},
      {"a]] > b]]>c", "a]] > b", "c"},
      {"text--\n>more-->z", "text-- >more", "z"},
      {"CASE]]>", "CASE", ""},
  };
  for (Case const& c : cases) {
    Source source(c.input);
    MWordParser parser(source.reader);
    std::string const sequence = std::string(c.input).find("]]") != std::string::npos ? "]]>" : "-->";
    EXPECT_EQ(Text(parser.ReadToSequence(MString(sequence))), c.body) << c.input;
    EXPECT_EQ(Text(parser.Read()), c.after) << c.input;
  }
  MWordParser parser(MString("-- >"));
  ExpectMException([&] { parser.ReadToSequence(MString("-->")); }, "Invalid file contents. No ending delimiter found.",
                   256);
}

// The search stops at the first match in a word, also where sequences stand back to back or a
// partial match runs into a full one; a word and a sequence split across the reader's 1024-byte
// blocks are searched as one.
TEST(MWordParserTest, SequenceSearchStopsAtTheFirstMatch) {
  struct Case {
    char const* input;
    char const* sequence;
    std::vector<std::string> bodies;  // one ReadToSequence each, then the end of the input
  } const cases[] = {
      {"a-->b-->-->c-->", "-->", {"a", "b", "", "c"}},
      {"--->--->", "-->", {"-", "-"}},
      {"x]]]>]]>y]] ]]>", "]]>", {"x]", "", "y]]"}},
      {"one two-->three-->", "-->", {"one two", "three"}},
      {"AbC aBcabc", "abc", {"", "", ""}},
  };
  for (Case const& c : cases) {
    Source source(c.input);
    MWordParser parser(source.reader);
    for (std::string const& body : c.bodies)
      EXPECT_EQ(Text(parser.ReadToSequence(MString(c.sequence))), body) << c.input;
    EXPECT_EQ(Text(parser.Read()), "") << c.input;
    EXPECT_TRUE(parser.IsEnd()) << c.input;
  }
  for (int before = 1018; before <= 1026; ++before) {
    std::string const word(static_cast<size_t>(before), 'w');
    Source found(word + "-->" + word + "]]>tail");
    MWordParser parser(found.reader);
    EXPECT_EQ(Text(parser.ReadToSequence(MString("-->"))), word) << before;
    EXPECT_EQ(Text(parser.ReadToSequence(MString("]]>"))), word) << before;
    EXPECT_EQ(Text(parser.Read()), "tail") << before;
    // Without the sequence, or with it cut by a blank or a line end.
    for (char const* tail : {"--", "-- >", "--\n>", "-\n->"}) {
      Source missing(word + tail);
      MWordParser missingParser(missing.reader);
      ExpectMException([&] { missingParser.ReadToSequence(MString("-->")); },
                       "Invalid file contents. No ending delimiter found.", 256);
    }
  }
}

TEST(MMLParserTest, GrammarReportsTagsAndTexts) {
  struct Case {
    char const* input;
    Calls calls;
  } const cases[] = {
      {"<a/>", {"S a", "E a"}},
      {"<a></a>", {"S a", "E a"}},
      {"<a b=\"1\" c=2 A2='x'/>", {"S a A2='x' b=1 c=2", "E a"}},
      {"<a\n  z=\"in  \tside\" y=\"first\nsecond\">t</a >", {"S a y=firstsecond z=in  \\u0009side", "T t", "E a"}},
      {"<r>\n  some\t text\n  over lines  \n</r>", {"S r", "T  some text over lines ", "E r"}},
      {"<r>one<c/>two</r>", {"S r", "T one", "S c", "E c", "T two", "E r"}},
      {"<r v=\"&lt;&amp;&gt;&apos;&quot;&#10;\">&lt;b&gt; &unknown;</r>",
       {"S r v=<&>'\"\\u000A", "T <b> &unknown;", "E r"}},
      {"<r a=\"&lt;\" b=\"x&amp;\">&gt;</r>", {"S r a=< b=x&", "T >", "E r"}},
      {"<?xml version=\"1.0\"?><r/>", {"S r", "E r"}},
      {"<!-- a <b> comment --><r/>", {"S r", "E r"}},
      {"<!DOCTYPE r [x]><r/>", {"S r", "E r"}},
      {"<r><![CDATA[  keep &amp;\n  as   is ]]></r>", {"S r", "T keep &amp; as is", "E r"}},
      {"<r><![OTHER[ skipped ]]></r>", {"S r", "E r"}},
      {"<r x=\"1\" x=\"2\"/>", {"S r x=2 x=1", "E r"}},
      {"<a b=1 B=2 a=3 b=4 A=5 \u00E1=6>", {"S a \\u00E1=6 A=5 a=3 b=4 B=2 b=1"}},
      {"<=>text", {"T >text"}},
      {"<a ?>", {"E a"}},
      // name="value" is read at once; every other spelling piece by piece, to the same result.
      {"<a b=\"1\"c=\"2\"d= \"3\" e =\"4\" f=\"\"/>", {"S a b=1 c=2 d=3 e=4 f=", "E a"}},
      {"<a b=\"x\ny\" c=\"\n\"/>", {"S a b=xy c=", "E a"}},
      {"<a b=\"one two three four\" ?>", {"E a b=one two three four"}},
      // A reference anywhere in a long value: at the ends and across the scan's eight-unit steps.
      {"<a b=\"1234567&amp;x\" c=\"12345678&lt;12345678&gt;\" d=\"123456789012345&quot;\" e=\"&amp;\"/>",
       {"S a b=1234567&x c=12345678<12345678> d=123456789012345\" e=&", "E a"}},
  };
  for (Case const& c : cases) EXPECT_EQ(Transcript(c.input), c.calls) << c.input;
}

// A tag's attributes come ordered as the locale compares names (A-Z folded, diacritics ignored),
// equal names the latest first, whether the names are ASCII or not and in whatever order they stood.
TEST(MMLParserTest, AttributesComeInTheLocalesOrder) {
  std::mt19937 random(7);
  char const* const pieces[] = {"a", "A", "b", "Z", "z", "_", "-", "0", "9", ".", ":", "[", "`", "{", "~",
                                "\u00E1", "\u00C9", "e", "\u00FF"};
  for (int round = 0; round < 400; ++round) {
    int const count = 2 + static_cast<int>(random() % 12);
    std::vector<MString> names;
    std::string input = "<t";
    for (int i = 0; i < count; ++i) {
      std::string name;
      for (int k = 0, length = 1 + static_cast<int>(random() % 4); k < length; ++k)
        name += pieces[random() % (sizeof pieces / sizeof *pieces)];
      MString decoded;
      decoded.SetUTF8(name.c_str());
      names.push_back(decoded);
      input += " " + name + "=\"" + std::to_string(i) + "\"";
    }
    input += "/>";
    std::vector<int> order(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) order[static_cast<std::size_t>(i)] = count - 1 - i;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return MLocale::CompareStringsNoCS(names[a], names[b]) < 0; });
    std::string expected = "S t";
    for (int i : order) expected += " " + Show(names[static_cast<std::size_t>(i)]) + "=" + std::to_string(i);
    EXPECT_EQ(Transcript(input), (Calls{expected, "E t"})) << input;
  }
}

TEST(MMLParserTest, ResultTellsWhetherMarkupWasSeenOrAHandlerStopped) {
  bool result = true;
  EXPECT_EQ(Transcript("", &result), Calls{});
  EXPECT_FALSE(result);
  EXPECT_EQ(Transcript(" \n\t ", &result), Calls{});
  EXPECT_FALSE(result);
  EXPECT_EQ(Transcript("<!-- only -->", &result), Calls{});
  EXPECT_TRUE(result);

  // A stopping end tag ends the run; what follows is never read.
  Source source("<r><c/></r><after/> <<<");
  MWordParser parser(source.reader);
  Recorder recorder;
  recorder.stopAt = "r";
  EXPECT_TRUE(recorder.Process(parser));
  EXPECT_EQ(recorder.calls, (Calls{"S r", "S c", "E c", "E r"}));

  Source text("words <r/>");
  MWordParser textParser(text.reader);
  Recorder stopper;
  stopper.stopOnText = true;
  EXPECT_FALSE(stopper.Process(textParser));
  EXPECT_EQ(stopper.calls, Calls{"T words "});
}

TEST(MMLParserTest, GrammarErrorsCarryThePrefixAndCode256) {
  struct Case {
    char const* input;
    char const* detail;
  } const cases[] = {
      {"<r></r x>", "Invalid closing element syntax."},
      {"<r>text<", "No element name found."},
      {"<", "No element name found."},
      {"<a b=\"1\" ? x>", "Invalid special element sequence."},
      {"<a ?=\"1\">", "Invalid special element sequence."},
      {"<a b>", "Invalid character found where attribute expected."},
      {"<a b=1 !>", "Special character found where attribute expected."},
      {"<a /x>", "Invalid element finishing sequence."},
      {"<a b=\"open", "No ending delimiter found."},
      {"<!-- never closed - ->", "No ending delimiter found."},
      {"<![CDATA[ open ]] >", "No ending delimiter found."},
      {"<!DOCTYPE", "No ending delimiter found."},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.input);
    ExpectMException([&] { Transcript(c.input); }, (std::string("Invalid file contents. ") + c.detail).c_str(), 256);
  }
  // A run that failed inside a tag leaves none of its attributes to the next run on the thread.
  EXPECT_EQ(Transcript("<b/>"), (Calls{"S b", "E b"}));
}

TEST(MMLParserTest, PrefixAndDetailAreTranslatedApart) {
  MTranslator translator;
  translator.Add(MString("Invalid file contents. "), MString(), MString("Bad file: "));
  translator.Add(MString("No element name found."), MString(), MString("no name."));
  MTranslator::Translator = &translator;
  ExpectMException([] { Transcript("<"); }, "Bad file: no name.", 256);
  MTranslator::Translator = nullptr;
}

TEST(MMLParserTest, DeclaredEncodingDecodesTheFollowingLines) {
  // 0x8A is S with caron in windows-1250; in UTF-8 it would be a broken byte.
  std::string input = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<r a=\"\x8A\">\xE8</r>";
  EXPECT_EQ(Transcript(input), (Calls{"T  ", "S r a=\\u0160", "T \\u010D", "E r"}));
  // Without a reader nothing is switched, and an unknown name fails at the declaration.
  ExpectMException([] { Transcript("<?xml encoding=\"no-such\"?><r/>"); }, "No codec found for encoding no-such.", 0);
  MWordParser fixed(MString("<?xml encoding=\"no-such\"?><r/>"));
  Recorder recorder;
  EXPECT_TRUE(recorder.Process(fixed));
  EXPECT_EQ(recorder.calls, (Calls{"S r", "E r"}));
}

TEST(MMLParserTest, EntityDecodingFollowsTheConverter) {
  MEscapeConvertor const convertor;
  std::u16string const inputs[] = {
      u"",        u"plain",     u"&amp;",   u"&AMP;",      u"&amp",         u"&am",       u"&",
      u"&&amp;;", u"&amp;lt;",  u"a&#10;b", u"&\u00E1mp;", u"&lt&gt;",      u"&unknown;", u"&quot;x&apos;",
      u"x&",      u"&amp;amp;", u"&#10",    u"&#1",        u"&gt;&gt;&lt;", u"&ltx",      u"\u0160&amp;\u0160",
      // Units with a byte 0x26 that are not "&", before and after a reference.
      u"\u2626\u0126", u"\u2600&amp;\u0026\u2626", u"\u2626&lt;",
  };
  for (std::u16string const& input : inputs) {
    MString const text = Wide(input);
    EXPECT_EQ(U16(MMarkup::DecodeEntities(text)), U16(convertor.ConvertEscapeSequencies(text))) << Text(text);
    MString own = text;
    own.PrepareToModifyAndResize(own.GetLength() + 1);
    EXPECT_EQ(U16(MMarkup::DecodeEntities(std::move(own))), U16(convertor.ConvertEscapeSequencies(text))) << Text(text);
  }
  // Many references decode in one pass.
  std::string many = "<r>";
  for (int i = 0; i < 50000; ++i) many += "&lt;";
  many += "</r>";
  Calls const calls = Transcript(many);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[1], "T " + std::string(50000, '<'));
}

// An escaped text spliced into mark-up comes back from the grammar as one text, character for
// character: no tag, comment or reference of its own survives.
TEST(MMLParserTest, EscapedTextReadsBackAsItself) {
  std::u16string const inputs[] = {
      u"plain",       u"<b>bold</b>",   u"a&amp;b",     u"&lt;",
      u"<!-- c -->x", u"<![CDATA[y]]>", u"\"q\" 'a' <", u"\u0160<\u0161>",
  };
  for (std::u16string const& input : inputs) {
    MString const text = Wide(input);
    MString markup("<r a=\"");
    markup << MMarkup::EscapeText(text) << "\">" << MMarkup::EscapeText(text) << "</r>";
    std::string const shown = Show(text);
    EXPECT_EQ(Transcript(Text(markup)), (Calls{"S r a=" + shown, "T " + shown, "E r"})) << shown;
  }
  MString const plain("nothing to escape");
  EXPECT_EQ(U16(MMarkup::EscapeText(plain)), U16(plain));
}

}  // namespace

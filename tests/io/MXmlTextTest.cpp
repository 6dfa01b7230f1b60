#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "IOTestSupport.h"
#include "core/MEditorEnumerations.h"
#include "io/MMemoryStream.h"
#include "io/MXmlItem.h"
#include "tests/support/MChildProcess.h"
#include "tests/support/MTestText.h"
#include "tests/support/MTempFolder.h"

namespace {

std::string const Header = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// A heap copy: MString(char const*) would keep pointing at the standard string's bytes.
MString Own(std::string const& text) { return MString(text); }

void Fill(MMemoryStream& stream, std::string const& bytes) {
  if (!bytes.empty()) stream.Write(bytes.data(), static_cast<int>(bytes.size()));
  stream.Seek(0, MStream::Begin);
}

std::string BytesText(MMemoryStream const& stream) {
  auto const bytes = StreamBytes(stream);
  return std::string(bytes.begin(), bytes.end());
}

std::string Saved(MXmlItem const& item, char compact = 0) {
  MMemoryStream stream;
  item.Save(stream, compact, MString("utf-8"));
  return BytesText(stream);
}

// The compact form without the header and line ends: a whole tree in one comparable text.
std::string Shape(MXmlItem const& item) {
  std::string shape;
  for (char c : Saved(item, 1).substr(Header.size())) {
    if (c != '\n') shape += c;
  }
  return shape;
}

bool LoadText(MXmlItem& item, std::string const& text) {
  MMemoryStream stream;
  Fill(stream, text);
  return item.Load(stream);
}

std::string ReadFile(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(MXmlTextTest, SmallElementWithAttributesInBothLayouts) {
  MXmlItem item;
  item.SetName(MString("a"));
  item.SetAttribute(MString("y"), MString("1"));
  item.SetAttribute(MString("x"), MString("two words"));
  EXPECT_EQ(Saved(item), Header + "<a x=\"two words\" y=\"1\"/>\n");
  EXPECT_EQ(Saved(item, 1), Header + "<a x=\"two words\" y=\"1\"/>\n");

  MMemoryStream other;
  item.Save(other, 0, MString("windows-1250"));
  EXPECT_EQ(BytesText(other), "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<a x=\"two words\" y=\"1\"/>\n");
}

TEST(MXmlTextTest, IndentedAndCompactLayoutsOfATree) {
  MXmlItem root;
  root.SetName(MString("root"));
  root.SetValue(MString("top"));
  MXmlItem* first = new MXmlItem(root, MString("first"));
  first->SetAttribute(MString("k"), MString("v"));
  MXmlItem* inner = new MXmlItem(*first, MString("inner"));
  inner->SetValue(MString("deep"));
  new MXmlItem(*inner, MString("leaf"));
  new MXmlItem(root, MString("second"));

  EXPECT_EQ(Saved(root), Header +
                             "<root>\n"
                             "\ttop\n"
                             "\t<first k=\"v\">\n"
                             "\t\t<inner>\n"
                             "\t\t\tdeep\n"
                             "\t\t\t<leaf/>\n"
                             "\t\t</inner>\n"
                             "\t</first>\n"
                             "\t<second/>\n"
                             "</root>\n");
  // Only the root and its direct sub-items end lines.
  EXPECT_EQ(Saved(root, 1), Header +
                                "<root>top<first k=\"v\"><inner>deep<leaf/></inner></first>\n"
                                "<second/>\n"
                                "</root>\n");

  MXmlItem loaded;
  ASSERT_TRUE(LoadText(loaded, Saved(root)));
  EXPECT_EQ(Shape(loaded), Shape(root));
  ASSERT_TRUE(LoadText(loaded, Saved(root, 1)));
  EXPECT_EQ(Shape(loaded), Shape(root));
}

TEST(MXmlTextTest, LongValuesWrapAtTheFirstSpaceFromColumnSixty) {
  std::string const sixty(60, 'v');
  struct Case {
    std::string value;
    std::vector<std::string> lines;
  } const cases[] = {
      {sixty, {sixty}},
      {sixty + " tail", {sixty, "tail"}},
      {sixty + "x", {sixty + "x"}},
      {sixty + "xyz more words", {sixty + "xyz", "more words"}},
      {std::string(59, 'v') + " " + sixty + " end", {std::string(59, 'v') + " " + sixty, "end"}},
      {sixty + " " + sixty + " " + sixty, {sixty, sixty, sixty}},
      {sixty + " ", {sixty}},
  };
  for (Case const& c : cases) {
    MXmlItem item;
    item.SetName(MString("v"));
    item.SetValue(Own(c.value));
    std::string expected = Header + "<v>\n";
    for (std::string const& line : c.lines) expected += "\t" + line + "\n";
    expected += "</v>\n";
    EXPECT_EQ(Saved(item), expected) << c.value;
    // Reading joins the lines with single spaces: the value comes back, trailing space aside.
    MXmlItem loaded;
    ASSERT_TRUE(LoadText(loaded, expected));
    std::string trimmed = c.value;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    EXPECT_EQ(Narrow(loaded.GetValue()), trimmed);
  }
}

TEST(MXmlTextTest, IndentationStopsAtThirtyTwoTabs) {
  MXmlItem root;
  root.SetName(MString("n0"));
  MXmlItem* item = &root;
  for (int level = 1; level < 40; ++level) item = new MXmlItem(*item, Own("n" + std::to_string(level)));
  item->SetValue(MString("bottom"));

  std::istringstream lines(Saved(root));
  std::string line;
  std::getline(lines, line);
  std::vector<std::string> all;
  while (std::getline(lines, line)) all.push_back(line);
  // 40 start tags, the value, 40 end tags: one line each.
  ASSERT_EQ(all.size(), 81u);
  for (int level = 0; level < 40; ++level) {
    std::string const tabs(level < 32 ? level : 32, '\t');
    EXPECT_EQ(all[level], tabs + "<n" + std::to_string(level) + ">");
    EXPECT_EQ(all[80 - level], tabs + "</n" + std::to_string(level) + ">");
  }
  EXPECT_EQ(all[40], std::string(33, '\t') + "bottom");

  MXmlItem loaded;
  ASSERT_TRUE(LoadText(loaded, Saved(root)));
  EXPECT_EQ(Shape(loaded), Shape(root));
}

TEST(MXmlTextTest, VeryDeepDocumentsLoadCopySaveAndFree) {
  // Deep enough that one call frame per level overflows the default 8 MB stack.
  int const depth = 300000;
  std::string body;
  body.reserve(static_cast<std::size_t>(depth) * 7 + 8);
  for (int i = 0; i < depth; ++i) body += "<a>";
  body += "x";
  for (int i = 1; i < depth; ++i) body += "</a>";
  // The compact layout ends a line after the end tags of depth 1 and 0.
  std::string const document = Header + body + "\n</a>\n";

  MXmlItem loaded;
  ASSERT_TRUE(LoadText(loaded, document));
  MXmlItem const* bottom = &loaded;
  while (bottom->GetSubItemCount() > 0) bottom = bottom->GetSubItemAt(0);
  EXPECT_EQ(bottom->GetDepth(), depth - 1);
  EXPECT_EQ(Narrow(bottom->GetValue()), "x");

  {
    MXmlItem copy;
    copy = loaded;
    EXPECT_EQ(Saved(copy, 1), document);
  }
  {
    // A chain below an existing sub-item; the whole tree is freed at the end of the scope.
    MXmlItem appended;
    appended.SetName(MString("b"));
    new MXmlItem(appended, MString("first"));
    appended += loaded;
    ASSERT_EQ(appended.GetSubItemCount(), 2);
    EXPECT_EQ(appended.GetSubItemAt(0)->GetNext(), appended.GetSubItemAt(1));
    MXmlItem const* last = appended.GetSubItemAt(1);
    while (last->GetSubItemCount() > 0) last = last->GetSubItemAt(0);
    EXPECT_EQ(last->GetDepth(), depth - 1);
  }
  EXPECT_EQ(Saved(loaded, 1), document);

  // A sub-chain assigned onto its own root: copied aside, then the old tree is freed.
  loaded = *loaded.GetSubItemAt(0)->GetSubItemAt(0);
  bottom = &loaded;
  int levels = 0;
  while (bottom->GetSubItemCount() > 0) {
    bottom = bottom->GetSubItemAt(0);
    ++levels;
  }
  EXPECT_EQ(levels, depth - 3);
  EXPECT_EQ(bottom->GetDepth(), depth - 3);
}

TEST(MXmlTextTest, EntitiesRoundTrip) {
  MString const special = Units({'<', '>', '&', '\'', '"', 10, 'x', ' ', ' ', 'y'});
  MXmlItem item;
  item.SetName(MString("e"));
  item.SetAttribute(MString("a"), special);
  item.SetValue(special);
  std::string const saved = Saved(item);
  EXPECT_EQ(saved, Header +
                       "<e a=\"&lt;&gt;&amp;&apos;&quot;&#10;x  y\">\n"
                       "\t&lt;&gt;&amp;&apos;&quot;&#10;x  y\n"
                       "</e>\n");
  MXmlItem loaded;
  ASSERT_TRUE(LoadText(loaded, saved));
  // Attribute values come back exactly; text loses the run of spaces.
  EXPECT_EQ(UnitsOf(loaded.GetAttribute(MString("a"), MString())), UnitsOf(special));
  EXPECT_EQ(UnitsOf(loaded.GetValue()), UnitsOf(Units({'<', '>', '&', '\'', '"', 10, 'x', ' ', 'y'})));
}

TEST(MXmlTextTest, SavingAnUnnamedItemFailsAfterWhatCameBefore) {
  MXmlItem root;
  root.SetName(MString("r"));
  new MXmlItem(root, MString("ok"));
  new MXmlItem(root, MString());
  MMemoryStream stream;
  ExpectMException([&] { root.Save(stream, 0, MString("utf-8")); }, "XML entity cannot have empty name.", 0);
  EXPECT_EQ(BytesText(stream), Header + "<r>\n\t<ok/>\n");

  MMemoryStream untouched;
  ExpectMException([&] { root.Save(untouched, 0, MString("klingon")); }, "No codec found for encoding klingon.", 0);
  EXPECT_EQ(untouched.GetSize(), 0);
}

TEST(MXmlTextTest, ReaderCases) {
  struct Case {
    char const* input;
    char const* shape;  // compact form of the result, or the error message
    int code;           // -1: loads
  } const cases[] = {
      {"<r a=\"1\">text</r>", "<r a=\"1\">text</r>", -1},
      {"<?xml version=\"1.0\"?>\n<!-- c -->\n<r>\n  over\n\ttwo  lines\n</r>", "<r>over two lines</r>", -1},
      {"<r>one<c/>two</r>", "<r>one two<c/></r>", -1},
      {"<R><c></C></r>", "<R><c/></R>", -1},
      {"<r><![CDATA[ &lt; kept ]]></r>", "<r>&amp;lt; kept</r>", -1},
      {"<r><a/></r> trailing <<< ignored", "<r><a/></r>", -1},
      {"<!-- only a comment -->", "The XML does not contain any elements.", 0},
      {"stray text <r/>", "Text outside of any element.", 0},
      {"<r></s>", "Invalid file contents. Invalid closing element name.", 256},
      {"<r><a></r>", "Invalid file contents. Invalid closing element name.", 256},
      {"<", "Invalid file contents. No element name found.", 256},
      {"<r><!-- never closed </r>", "Invalid file contents. No ending delimiter found.", 256},
      {"<r><!-- split -- ></r>", "Invalid file contents. No ending delimiter found.", 256},
      {"<r><![CDATA[ split ]]\n></r>", "Invalid file contents. No ending delimiter found.", 256},
      {"<r a=\"open></r>", "Invalid file contents. No ending delimiter found.", 256},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.input);
    MXmlItem item;
    if (c.code < 0) {
      EXPECT_TRUE(LoadText(item, c.input));
      EXPECT_EQ(Shape(item), c.shape);
    } else {
      ExpectMException([&] { LoadText(item, c.input); }, c.shape, c.code);
    }
  }
}

// The reader takes the file in blocks of 64 KiB and copies plain ASCII in runs: a name, an entity
// or a character split by the block boundary must read as if whole.
TEST(MXmlTextTest, BlockBoundariesInsideNamesEntitiesAndCharacters) {
  std::string const body = "<root a=\"\xC3\xA9&amp;\xF0\x9F\x98\x80\">t&lt;u\xE2\x82\xAC</root>";
  std::string const shape = "<root a=\"\xC3\xA9&amp;\xF0\x9F\x98\x80\">t&lt;u\xE2\x82\xAC</root>";
  for (size_t before = 0; before <= body.size(); ++before) {
    SCOPED_TRACE(before);
    // Blank lines fill the first block up to the boundary.
    std::string text(65536 - before, ' ');
    for (size_t i = 100; i < text.size(); i += 100) text[i] = '\n';
    text += body;
    MXmlItem item;
    EXPECT_TRUE(LoadText(item, text));
    EXPECT_EQ(Shape(item), shape);
  }
}

// Comments and CDATA sections back to back on one line (past the read-ahead's 64 KiB) read as
// with blanks or line ends between them, and a comment's or section's end split by the block
// boundary is found.
TEST(MXmlTextTest, BackToBackCommentsAndCDataReadAsWithBlanksBetween) {
  std::vector<std::string> const constructs = {"<!---->",        "<!-- a -->",         "<!--b--->",
                                               "<![CDATA[x]]>",  "<![CDATA[ y  z ]]>", "<![CDATA[]]>",
                                               "<![cdata[w]]]>", "<![OTHER[v]]>"};
  std::string expected = "<r>";
  for (int i = 0; i < 1200; ++i) expected += i ? " x y z w]" : "x y z w]";
  expected += "</r>";
  for (char const* between : {"", " ", "\n"}) {
    SCOPED_TRACE(between[0] == 0 ? "nothing" : between[0] == ' ' ? "blank" : "line end");
    std::string text = "<r>";
    for (int i = 0; i < 1200; ++i) {
      for (std::string const& construct : constructs) text += construct + between;
    }
    text += "</r>";
    MXmlItem item;
    EXPECT_TRUE(LoadText(item, text));
    EXPECT_EQ(Shape(item), expected);
  }
  std::string const body = "<r><!-- c --><![CDATA[d]]><!--e-->f</r>";
  for (size_t before = 0; before <= body.size(); ++before) {
    SCOPED_TRACE(before);
    std::string text(65536 - before, ' ');
    for (size_t i = 100; i < text.size(); i += 100) text[i] = '\n';
    MXmlItem item;
    EXPECT_TRUE(LoadText(item, text + body));
    EXPECT_EQ(Shape(item), "<r>d f</r>");
  }
}

// Equal names and short values of a loaded tree may share their text; changing one item must
// leave the others as they were.
TEST(MXmlTextTest, EqualTextsOfLoadedItemsStayIndependent) {
  MXmlItem root;
  ASSERT_TRUE(LoadText(root, "<r><b x=\"1\" y=\"1\"/><b x=\"1\"/><B x=\"1\"></b></r>"));
  ASSERT_EQ(root.GetSubItemCount(), 3);
  root.GetSubItemAt(0)->SetAttribute(MString("x"), MString("2"));
  root.GetSubItemAt(1)->SetName(MString("c"));
  MString changed = root.GetSubItemAt(2)->GetName();
  changed << "z";
  EXPECT_EQ(Shape(root), "<r><b x=\"2\" y=\"1\"/><c x=\"1\"/><B x=\"1\"/></r>");
}

// Within a load, a text read again shares the first one's block. A name of plain ASCII comes back
// as a literal kept for every load, which has no reference count to share; every other text is the
// load's own, as reference counts are not atomic and a document may move to another thread.
TEST(MXmlTextTest, LoadsShareNoCountedTextWithEarlierLoads) {
  std::string const text = "<r name=\"n\" v=\"1\" \xC3\xA9=\"2\"><name v=\"1\" \xC3\xA9=\"3\"/></r>";
  MXmlItem first, second;
  ASSERT_TRUE(LoadText(first, text));
  MXmlItem const& child = *first.GetSubItemAt(0);
  // Sorted ignoring diacritics: "\xC3\xA9" (e), "name", "v".
  MString const& name = first.GetAttributes()[1]->name;
  ASSERT_EQ(Text(name), "name");
  ASSERT_TRUE(name.IsStatic());
  EXPECT_EQ(child.GetName().GetStaticText(), name.GetStaticText());
  EXPECT_EQ(child.GetAttributes()[0]->name.GetUnicodeText(), first.GetAttributes()[0]->name.GetUnicodeText());
  EXPECT_EQ(first.GetAttributes()[0]->name.GetReferenceCount(), 2) << "the root's and the child's, nobody else's";
  EXPECT_EQ(child.GetAttributes()[1]->value.GetUnicodeText(), first.GetAttributes()[2]->value.GetUnicodeText());
  EXPECT_EQ(first.GetAttributes()[2]->value.GetReferenceCount(), 2);
  ASSERT_TRUE(LoadText(second, text));
  EXPECT_EQ(second.GetAttributes()[1]->name.GetStaticText(), name.GetStaticText());
  EXPECT_EQ(second.GetName().GetStaticText(), first.GetName().GetStaticText());
  EXPECT_NE(second.GetAttributes()[0]->name.GetUnicodeText(), first.GetAttributes()[0]->name.GetUnicodeText());
  for (int i = 0; i < 3; ++i)
    EXPECT_NE(second.GetAttributes()[i]->value.GetUnicodeText(), first.GetAttributes()[i]->value.GetUnicodeText());
  EXPECT_EQ(second.GetAttributes()[2]->value.GetReferenceCount(), 2) << "the second load's root and child";
}

// The kept names are bounded: past the bound a name is the load's own text again, and documents
// with more distinct names than that load and compare as before. In a child: a full bound stays
// full for the process, and later loads here rely on keeping their names (a payload's header is
// packed only then).
TEST(MXmlTextTest, NamesPastTheKeptBoundLoadAsTheirOwnTexts) {
  EXPECT_EQ(MRunInChild([]() -> std::string {
              std::string text = "<r>";
              for (int i = 0; i < 10000; ++i)
                text += "<e" + std::to_string(i) + " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"/>";
              text += "</r>";
              MXmlItem first, second;
              if (!LoadText(first, text) || !LoadText(second, text)) return "not loaded";
              if (first.GetSubItemCount() != 10000) return "count " + std::to_string(first.GetSubItemCount());
              int kept = 0;
              for (int i = 0; i < 10000; ++i) {
                MXmlItem const& a = *first.GetSubItemAt(i);
                MXmlItem const& b = *second.GetSubItemAt(i);
                std::string const n = std::to_string(i);
                if (Text(a.GetName()) != "e" + n || Text(b.GetAttributes()[0]->name) != "a" + n ||
                    Text(b.GetAttribute(MString("a" + n), MString())) != n)
                  return "element " + n + " reads back otherwise";
                if (a.GetName().IsStatic()) {
                  ++kept;
                  if (a.GetName().GetStaticText() != b.GetName().GetStaticText()) return "kept name " + n + " not shared";
                } else if (a.GetName().GetUnicodeText() == b.GetName().GetUnicodeText() ||
                           a.GetName().GetReferenceCount() != 1) {
                  return "own name " + n + " shared";
                }
              }
              if (kept <= 1000 || kept >= 10000) return "kept " + std::to_string(kept);
              if (Shape(first) != Shape(second)) return "shapes differ";
              return std::string();
            }),
            "");
}

// Short values that seldom repeat are copied without a look; values that start to repeat after
// them are shared again, and every value reads back as written.
TEST(MXmlTextTest, ShortValuesAreSharedWhereTheyRepeat) {
  std::string text = "<r>";
  for (int i = 0; i < 100; ++i) text += "<p v=\"0." + std::to_string(1000 + 7 * i) + "\"/>";
  for (int i = 0; i < 300; ++i) text += "<q v=\"on\"/>";
  text += "</r>";
  MXmlItem root;
  ASSERT_TRUE(LoadText(root, text));
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(Text(root.GetSubItemAt(i)->GetAttributes()[0]->value), "0." + std::to_string(1000 + 7 * i));
  for (int i = 100; i < 400; ++i) ASSERT_EQ(Text(root.GetSubItemAt(i)->GetAttributes()[0]->value), "on");
  EXPECT_GT(root.GetSubItemAt(399)->GetAttributes()[0]->value.GetReferenceCount(), 150);
}

// A packed load with a memory bound charges at least what its tree holds (the allocator's count)
// and not far more, for each kind of part: elements, packed attributes, attributes kept as records
// (a name that is not a kept literal), long values, runs of text joined into a value. A bound one
// byte short of the charge refuses the text.
TEST(MXmlTextTest, APackedLoadChargesWhatItsTreeHolds) {
  auto const many = [](std::string const& open, std::string const& part, std::string const& close) {
    std::string text = open;
    for (int i = 0; i < 20000; ++i) text += part;
    return text + close;
  };
  struct Case {
    char const* what;
    std::string text;
  };
  Case const cases[] = {
      {"empty elements", many("<r>", "<a/>\n", "</r>")},
      {"packed attributes", many("<r>", "<file name=\"f.dat\" op=\"create\" filestart=\"12345\" filesize=\"1\"/>\n", "</r>")},
      {"attribute records", many("<r>", "<a n\xC3\xA4me=\"v\" b=\"\"/>\n", "</r>")},
      {"element names of their own", many("<r>", "<\xC3\xA4/>\n", "</r>")},
      {"long values", many("<r>", "<a v=\"" + std::string(300, 'x') + "\"/>\n", "</r>")},
      {"text", many("<r>", "<a>some words of text</a>\n", "</r>")},
      {"text runs joined", many("<r>", "one<b/>two<b/>\n", "</r>")},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    MMemoryStream stream;
    Fill(stream, c.text);
    MXmlItem warm;
    warm.LoadPacked(stream);  // the thread's kept blocks are made once
    long long const before = static_cast<long long>(mallinfo2().uordblks);
    MXmlItem item;
    stream.Seek(0, MStream::Begin);
    long long const charge = item.LoadPacked(stream, 1ll << 40);
    long long const held = static_cast<long long>(mallinfo2().uordblks) - before;
    if (before > 0) {
      EXPECT_GE(charge, held);
      EXPECT_LE(charge, 2 * held);
    }
    EXPECT_EQ(item.GetSubItemCount(), warm.GetSubItemCount());
    MXmlItem refused;
    stream.Seek(0, MStream::Begin);
    ExpectMException([&] { refused.LoadPacked(stream, charge - 1); },
                     "Invalid file contents. The text would need more memory than allowed.", 256);
    stream.Seek(0, MStream::Begin);
    EXPECT_EQ(refused.LoadPacked(stream, charge), charge);
  }
}

// A packed load reads as a plain one, through every reader and without unpacking; a change or a
// listing unpacks the one element and keeps what HasAttribute found; copies are independent. The
// third file's name is not a kept literal (not ASCII): that element loads unpacked.
TEST(MXmlTextTest, PackedLoadsReadChangeAndCopyAsPlainOnes) {
  std::string const text =
      "<setup id=\"7\"><files enabled=\"1\">"
      "<file name=\"a&amp;b.dat\" op=\"create\" filestart=\"123456789012\" filesize=\"0\"/>"
      "<file Name=\"\xC3\xBCnic \xE2\x9C\x93.txt\" op=\"UPDATE\" empty=\"\" mode=\"knobs\"/>"
      "<file n\xC3\xA4me=\"own\" op=\"leave\"/>text</files></setup>";
  MXmlItem plain, packed;
  ASSERT_TRUE(LoadText(plain, text));
  MMemoryStream stream;
  Fill(stream, text);
  packed.LoadPacked(stream);

  MXmlItem::RecursiveIterator p, q;
  p.Reset(plain);
  q.Reset(packed);
  for (MXmlItem* a = &plain; a; a = p.GetNext()) {
    MXmlItem* const b = a == &plain ? &packed : q.GetNext();
    ASSERT_NE(b, nullptr);
    SCOPED_TRACE(Text(a->GetName()));
    EXPECT_EQ(Text(b->GetName()), Text(a->GetName()));
    EXPECT_EQ(Text(b->GetValue()), Text(a->GetValue()));
    for (int i = 0; i < a->GetAttributes().GetCount(); ++i) {
      MAttribute const& attribute = *a->GetAttributes()[i];
      std::u16string upper = U16(attribute.name);
      for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
      EXPECT_EQ(U16(b->GetAttribute(attribute.name, MString("?"))), U16(attribute.value));
      EXPECT_EQ(U16(b->GetExistingAttribute(Wide(upper))), U16(attribute.value));
      ASSERT_TRUE(b->HasAttribute(attribute.name));
      EXPECT_EQ(U16(b->GetAttribute()), U16(attribute.value));
    }
    EXPECT_FALSE(b->HasAttribute(MString("absent")));
    ExpectMException([&] { b->GetAttribute(); },
                     "There is no attribute in the cache. Previous call to HasAttribute probably did not succeed.", 0);
    ExpectMException([&] { b->GetExistingAttribute(MString("absent")); },
                     "Could not find required attribute (absent).", 0);
  }
  EXPECT_EQ(q.GetNext(), nullptr);
  MXmlItem& files = *packed.GetExistingSubItem(MString("files"));
  MXmlItem& first = *files.GetSubItemAt(0);
  EXPECT_EQ(files.GetExistingSubItem(MString("file"), MString("op"), MString("update")), files.GetSubItemAt(1));
  EXPECT_EQ(files.GetSubItemAt(1)->GetAttributeEnum<MEditorMode>("mode", MEditorMode::Buttons), MEditorMode::Knobs);

  // Copies before any change, then changes on the copy alone.
  MXmlItem copy;
  copy = packed;
  MXmlItem added;
  added += first;
  EXPECT_EQ(Text(added.GetAttribute(MString("filestart"), MString())), "123456789012");
  copy.GetExistingSubItem(MString("files"))->GetSubItemAt(0)->SetAttribute(MString("op"), MString("leave"));
  EXPECT_EQ(Text(first.GetAttribute(MString("op"), MString())), "create");

  // The same changes on both trees, which then save alike.
  for (MXmlItem* root : {&plain, &packed}) {
    MXmlItem& file = *root->GetExistingSubItem(MString("files"))->GetSubItemAt(0);
    ASSERT_TRUE(file.HasAttribute(MString("filestart")));
    file.SetAttribute(MString("added"), MString("v"));
    EXPECT_EQ(Text(file.GetAttribute()), "123456789012");
    ASSERT_TRUE(file.HasAttribute(MString("filesize")));
    file.DeleteAttribute(MString("filesize"));
    EXPECT_THROW(file.GetAttribute(), MException);
  }
  EXPECT_EQ(Saved(packed), Saved(plain));
  std::string changed = text;
  changed.replace(changed.find("op=\"create\""), 11, "op=\"leave\"");
  MXmlItem expected;
  ASSERT_TRUE(LoadText(expected, changed));
  EXPECT_EQ(Saved(copy), Saved(expected));
}

// Threads loading at once take names from the one set of kept names.
TEST(MXmlTextThreadsTest, LoadsOnSeveralThreadsAgree) {
  std::string text = "<r>";
  for (int i = 0; i < 300; ++i) text += "<p" + std::to_string(i % 40) + " x=\"" + std::to_string(i) + "\" y=\"1\"/>";
  text += "</r>";
  MXmlItem reference;
  ASSERT_TRUE(LoadText(reference, text));
  std::string const expected = Shape(reference);
  std::vector<std::string> shapes(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int k = 0; k < 20; ++k) {
        MXmlItem item;
        LoadText(item, text);
        shapes[t] = Shape(item);
      }
    });
  for (std::thread& thread : threads) thread.join();
  for (std::string const& shape : shapes) EXPECT_EQ(shape, expected);
}

// A name written twice in one tag (case or diacritics apart) is one attribute, the last one
// written: the lookups and every later save and load agree on it.
TEST(MXmlTextTest, ARepeatedAttributeKeepsTheLastOneThroughSavesAndLoads) {
  struct Case {
    char const* input;
    char const* shape;
    char const* name;   // looked up in its own, upper and lower case
    char const* value;
  } const cases[] = {
      {"<a x=\"1\" X=\"2\"/>", "<a X=\"2\"/>", "x", "2"},
      {"<a k=\"1\" K=\"2\" k=\"3\"/>", "<a k=\"3\"/>", "K", "3"},
      {"<a X=\"1\" x=\"2\" z=\"3\"/>", "<a x=\"2\" z=\"3\"/>", "x", "2"},
      {"<a b=\"0\" W=\"1\" c=\"9\" w=\"2\" WIDTH=\"x\" Width=\"3\"/>", "<a b=\"0\" c=\"9\" w=\"2\" Width=\"3\"/>",
       "width", "3"},
      {"<a e=\"1\" \xC3\xA9=\"2\">t</a>", "<a \xC3\xA9=\"2\">t</a>", "E", "2"},
      {"<r><c Id=\"1\" ID=\"2\"/></r>", "<r><c ID=\"2\"/></r>", "", ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.input);
    MXmlItem item;
    ASSERT_TRUE(LoadText(item, c.input));
    for (int round = 0; round < 3; ++round) {
      EXPECT_EQ(Shape(item), c.shape) << "round " << round;
      std::string const name = c.name;
      std::string upper = name, lower = name;
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      if (!name.empty()) {
        for (std::string const& n : {name, upper, lower})
          EXPECT_EQ(Text(item.GetAttribute(Own(n), MString("-"))), c.value) << n << ", round " << round;
      }
      std::string const saved = Saved(item, static_cast<char>(round % 2));
      item = MXmlItem();
      ASSERT_TRUE(LoadText(item, saved));
    }
  }
}

// A file cut short must not load as a shorter tree: the next save would lose the rest.
TEST(MXmlTextTest, TruncatedTextsAreRefused) {
  struct Case {
    char const* input;
    char const* message;
    int code;
  } const cases[] = {
      {"<?xml version=\"1.0\"?><a><b x=\"1\"/><c>text", "Invalid file contents. The file ends inside an element.", 256},
      {"<r><a><b>unclosed", "Invalid file contents. The file ends inside an element.", 256},
      {"<r>", "Invalid file contents. The file ends inside an element.", 256},
      {"<r><a></a>\n", "Invalid file contents. The file ends inside an element.", 256},
      {"<r><a/", "Invalid file contents. Invalid element finishing sequence.", 256},
      {"", "The XML does not contain any elements.", 0},
      {" \n\t\n  ", "The XML does not contain any elements.", 0},
      {"<?xml version=\"1.0\"?>", "The XML does not contain any elements.", 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.input);
    MXmlItem item;
    ExpectMException([&] { LoadText(item, c.input); }, c.message, c.code);
  }
  // The path form reports it too.
  MTempFolder folder;
  folder.WriteFile("setup.state", "<state><a/><b>");
  MXmlItem state;
  ExpectMException([&] { state.Load(folder.M("setup.state")); },
                   "Invalid file contents. The file ends inside an element.", 256);
}

TEST(MXmlTextTest, InputWithoutMarkupLeavesANamedItemEmpty) {
  // An item that already has a name takes a text without elements without complaint.
  for (char const* input : {"", " \n\t\n  "}) {
    MXmlItem item;
    item.SetName(MString("kept"));
    item.SetValue(MString("dropped"));
    new MXmlItem(item, MString("dropped"));
    EXPECT_FALSE(LoadText(item, input));
    EXPECT_EQ(Narrow(item.GetName()), "kept");
    EXPECT_TRUE(item.GetValue().IsEmpty());
    EXPECT_EQ(item.GetSubItemCount(), 0);
  }
  MXmlItem named;
  named.SetName(MString("named"));
  EXPECT_TRUE(LoadText(named, "<!-- c -->"));
}

TEST(MXmlTextTest, DeclaredEncodingSwitchesTheCodec) {
  // 0x8A, 0xE8 and 0xF9 are S with caron, c with caron and u with ring in windows-1250.
  std::string const text = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<r n=\"\x8A\">\xE8\xF9</r>\n";
  MXmlItem item;
  ASSERT_TRUE(LoadText(item, text));
  EXPECT_EQ(UnitsOf(item.GetAttribute(MString("n"), MString())), (std::vector<unsigned short>{0x160}));
  EXPECT_EQ(UnitsOf(item.GetValue()), (std::vector<unsigned short>{0x10D, 0x16F}));

  // Saved in that encoding, the tree loads back the same.
  MMemoryStream stream;
  item.Save(stream, 0, MString("windows-1250"));
  std::string const saved = BytesText(stream);
  EXPECT_NE(saved.find("\xE8\xF9"), std::string::npos);
  MXmlItem loaded;
  stream.Seek(0, MStream::Begin);
  ASSERT_TRUE(loaded.Load(stream));
  EXPECT_EQ(Shape(loaded), Shape(item));
}

TEST(MXmlTextTest, CompressedRoundTripAndPlainFallback) {
  MXmlItem root;
  root.SetName(MString("c"));
  for (int i = 0; i < 50; ++i) {
    MXmlItem* entry = new MXmlItem(root, MString("entry"));
    entry->SetAttribute(MString("index"), i);
    entry->SetValue(MString("some repeated text"));
  }
  MMemoryStream compressed;
  compressed.Write("pre", 3);
  root.SaveCompressed(compressed, MString("utf-8"));
  auto bytes = StreamBytes(compressed);
  // A zlib stream at level 9 holding the header and the compact layout.
  ASSERT_GT(bytes.size(), 5u);
  EXPECT_EQ(bytes[3], 0x78);
  EXPECT_EQ(bytes[4], 0xDA);
  std::vector<unsigned char> inflated(65536);
  uLongf inflatedSize = inflated.size();
  ASSERT_EQ(uncompress(inflated.data(), &inflatedSize, bytes.data() + 3, bytes.size() - 3), Z_OK);
  EXPECT_EQ(std::string(inflated.begin(), inflated.begin() + static_cast<long>(inflatedSize)), Saved(root, 1));
  EXPECT_LT(bytes.size() - 3, inflatedSize / 4);

  MXmlItem loaded;
  compressed.Seek(3, MStream::Begin);
  loaded.LoadCompressed(compressed);
  EXPECT_EQ(Shape(loaded), Shape(root));

  // A plain file, indented or compact, loads through LoadCompressed as through Load.
  for (char compact : {0, 1}) {
    MMemoryStream plain;
    Fill(plain, "xx" + Saved(root, compact));
    plain.Seek(2, MStream::Begin);
    MXmlItem fallback;
    fallback.LoadCompressed(plain);
    EXPECT_EQ(Shape(fallback), Shape(root));
  }

  // The plain attempt's errors reach the caller.
  MMemoryStream broken;
  Fill(broken, "<r></s>");
  MXmlItem item;
  ExpectMException([&] { item.LoadCompressed(broken); }, "Invalid file contents. Invalid closing element name.", 256);
  MMemoryStream comment;
  Fill(comment, "<!-- c -->");
  MXmlItem unnamed;
  ExpectMException([&] { unnamed.LoadCompressed(comment); }, "The XML does not contain any elements.", 0);

  // A compressed file cut short reports the inflater's error, not what its bytes make as text.
  for (std::size_t keep : {bytes.size() - 3 - 1, (bytes.size() - 3) / 2, std::size_t{2}}) {
    SCOPED_TRACE(keep);
    MMemoryStream cut;
    cut.Write(bytes.data() + 3, static_cast<int>(keep));
    cut.Seek(0, MStream::Begin);
    MXmlItem partial;
    ExpectMException([&] { partial.LoadCompressed(cut); }, "Source compressed stream has invalid content.", 0);
  }
}

// A memory stream that cannot tell its size, as a stream without a known end.
class UnsizedStream : public MMemoryStream {
public:
  long long GetRemainingSize() const override { return -1; }
};

// Hands out its bytes one to seven at a time, so that reads split "</", "<!" and "<?".
class PiecewiseStream : public MMemoryStream {
public:
  int Read(void* data, int size) override { return MMemoryStream::Read(data, std::min(size, 1 + next_++ % 7)); }

private:
  int next_ = 0;
};

// The bound counts the text as it is read, plain or inflated: 201 elements ("<?", "</" and "<!"
// open none), 402 "=" (the declaration's and the comments' too) and every byte, each at its weight.
TEST(MXmlTextTest, ABoundedLoadCountsTheTextAndItsEstimateAsTheyAreRead) {
  std::string plain = Header + "<r>\n";
  for (int i = 0; i < 200; ++i) plain += "\t<e a=\"" + std::to_string(i) + "\"><!-- = --></e>\n";
  plain += "</r>\n";
  MXmlItem expected;
  ASSERT_TRUE(LoadText(expected, plain));
  MMemoryStream packed;
  expected.SaveCompressed(packed, MString("utf-8"));
  std::string const deflated = BytesText(packed);
  long long const length = static_cast<long long>(plain.size());
  long long const inflatedLength = static_cast<long long>(Saved(expected, 1).size());
  char const* const tooLong = "Invalid file contents. The text is longer than allowed.";
  char const* const tooCostly = "Invalid file contents. The text would need more memory than allowed.";
  enum Form { Sized, Unsized, Piecewise, Deflated };
  struct Row {
    Form form;
    long long text, memory, perElement, perAttribute, perByte;
    char const* error;
  };
  long long const all = 201 * MXmlItem::ElementMemory + 402 * MXmlItem::AttributeMemory + length * MXmlItem::ByteMemory;
  Row const rows[] = {
      {Sized, length, -1, 0, 0, 0, nullptr},
      {Sized, length - 1, -1, 0, 0, 0, tooLong},
      {Unsized, length - 1, -1, 0, 0, 0, tooLong},
      {Piecewise, length, 201, 1, 0, 0, nullptr},
      {Piecewise, length, 200, 1, 0, 0, tooCostly},
      {Piecewise, -1, 402, 0, 1, 0, nullptr},
      {Piecewise, -1, 401, 0, 1, 0, tooCostly},
      {Unsized, -1, 3 * length, 0, 0, 3, nullptr},
      {Unsized, -1, 3 * length - 1, 0, 0, 3, tooCostly},
      {Sized, -1, all, MXmlItem::ElementMemory, MXmlItem::AttributeMemory, MXmlItem::ByteMemory, nullptr},
      {Sized, -1, all - 1, MXmlItem::ElementMemory, MXmlItem::AttributeMemory, MXmlItem::ByteMemory, tooCostly},
      // The inflated text counts, not the file: the compact layout, without the comments.
      {Deflated, inflatedLength, 201 * 5 + 202, 5, 1, 0, nullptr},
      {Deflated, inflatedLength - 1, -1, 0, 0, 0, tooLong},
      {Deflated, -1, 201 * 5 + 201, 5, 1, 0, tooCostly},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(std::to_string(row.form) + " " + std::to_string(row.text) + " " + std::to_string(row.memory));
    MMemoryStream sized;
    UnsizedStream unsized;
    PiecewiseStream piecewise;
    MMemoryStream& stream = row.form == Unsized ? unsized : row.form == Piecewise ? piecewise : sized;
    Fill(stream, "pre" + (row.form == Deflated ? deflated : plain));
    stream.Seek(3, MStream::Begin);
    MXmlItem::LoadBound bound;
    bound.text = row.text;
    bound.memory = row.memory;
    bound.perElement = row.perElement;
    bound.perAttribute = row.perAttribute;
    bound.perByte = row.perByte;
    MXmlItem loaded;
    if (row.error) {
      ExpectMException([&] { loaded.LoadCompressed(stream, bound); }, row.error, 256);
      // A plain text that tells its size is refused unread.
      if (row.form == Sized && row.memory < 0) {
        EXPECT_EQ(stream.GetPosition(), 3);
      }
      continue;
    }
    loaded.LoadCompressed(stream, bound);
    EXPECT_EQ(Shape(loaded), Shape(expected));
  }

  MMemoryStream cut;
  Fill(cut, deflated.substr(0, deflated.size() / 2));
  MXmlItem partial;
  MXmlItem::LoadBound bound;
  bound.memory = all;
  ExpectMException([&] { partial.LoadCompressed(cut, bound); }, "Source compressed stream has invalid content.", 0);
}

// Delivers its text in pieces, then fails as a broken disk would.
class FailingStream : public MStream {
public:
  explicit FailingStream(std::string text) : text_(std::move(text)) {}
  int Read(void* data, int size) override {
    if (at_ >= text_.size()) throw MException(MString(), MString("Disk error."), 256);
    int const n =
        static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(size < 16 ? size : 16), text_.size() - at_));
    std::memcpy(data, text_.data() + at_, static_cast<std::size_t>(n));
    at_ += static_cast<std::size_t>(n);
    return n;
  }

private:
  std::string text_;
  std::size_t at_ = 0;
};

TEST(MXmlTextTest, ReadErrorsAreNotTakenForTheEndOfTheText) {
  // The cut-off text alone would load as a shorter tree (or fail on its own); the stream's error wins.
  for (char const* text : {"<r><a/><b>text", "<r><a x=\"open", "<r></r>"}) {
    FailingStream stream(text);
    MXmlItem item;
    ExpectMException([&] { item.Load(stream); }, "Disk error.", 256);
  }
  // Only an error that happened counts: a document read before it is complete.
  std::string const whole = "<r><a/></r>\n" + std::string(3000, ' ');
  FailingStream complete(whole);
  MXmlItem item;
  EXPECT_TRUE(item.Load(complete));

  // A compressed document cut in the middle fails instead of loading its first part.
  MXmlItem root;
  root.SetName(MString("big"));
  for (int i = 0; i < 2000; ++i) new MXmlItem(root, Own("entry" + std::to_string(i)));
  MMemoryStream compressed;
  root.SaveCompressed(compressed, MString("utf-8"));
  auto bytes = StreamBytes(compressed);
  bytes.resize(bytes.size() / 2);
  MMemoryStream truncated;
  Fill(truncated, std::string(bytes.begin(), bytes.end()));
  MXmlItem loaded;
  EXPECT_THROW(loaded.LoadCompressed(truncated), MException);
}

// A tree that walks every branch of the writer: names, attribute values and values with the
// escaped characters, text beyond ASCII, surrogate pairs, lone surrogates, literal strings, long
// values that wrap (escapes counted in the column), leaves, values beside sub-items and nesting
// past the indentation limit.
void FillMixedTree(MXmlItem& tree) {
  std::u16string const pieces[] = {
      u"word",         u" ",      u"  ",     u"&",       u"<",      u">",      u"'",          u"\"",
      u"\n",           u"\r",     u"\t",     u"\xE9",    u"\xFF",   u"\x80",   u"\x7FF\x800", u"\x4E2D\x6587",
      u"\xD83D\xDE00", u"\xD800", u"\xDC00", u"\xDBFFx", u"\xFFFD", u"\xFEFF", u"x\xDC01",    u"\xD83D"};
  unsigned state = 7;
  auto next = [&state](unsigned n) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % n;
  };
  auto text = [&](int count) {
    std::vector<unsigned short> units;
    for (int i = 0; i < count; ++i) {
      std::u16string const& piece = pieces[next(std::size(pieces))];
      units.insert(units.end(), piece.begin(), piece.end());
    }
    return Units(units);
  };
  tree.SetName(MString("root"));
  tree.SetValue(text(5));
  MXmlItem* parent = &tree;
  for (int i = 0; i < 1500; ++i) {
    MString name = Units({'n', static_cast<unsigned short>('a' + next(26))});
    if (next(8) == 0) name = MString("lit\xE9ral");
    if (next(8) == 0) name << text(1);
    auto* item = new MXmlItem(*parent, name);
    for (int a = static_cast<int>(next(5)); a > 0; --a) {
      item->SetAttribute(Units({'a', static_cast<unsigned short>('a' + next(26))}), text(static_cast<int>(next(6))));
    }
    switch (next(6)) {
      case 0:
        item->SetValue(text(static_cast<int>(20 + next(60))));
        break;
      case 1:
        item->SetValue(text(static_cast<int>(1 + next(4))));
        break;
      case 2:
        item->SetValue(MString("lit\xE9ral & <value>"));
        break;
      default:
        break;
    }
    // Down one level, back up a few, or stay.
    unsigned const move = next(10);
    if (move < 4) {
      parent = item;
    } else if (move < 6) {
      for (unsigned up = next(4); up > 0 && parent->GetParent() != nullptr; --up) parent = parent->GetParent();
    }
  }
  for (int level = 0; level < 40; ++level) parent = new MXmlItem(*parent, Units({'d'}));
  parent->SetValue(text(30));
}

std::uint64_t Fnv1a(std::string const& bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

TEST(MXmlTextTest, SavedBytesMatchTheRecordedOnes) {
  struct Case {
    char const* encoding;
    char compact;
    std::uint64_t size, hash;
  } const cases[] = {
      {"utf-8", 0, 206848, 0x01995361035b4916ull},       {"utf-8", 1, 95633, 0xbd211fb69796699cull},
      {"utf-16", 0, 392674, 0x447cc983ba8546baull},      {"", 0, 196330, 0x9b7165f0a38e49abull},
      {"windows-1252", 1, 73712, 0xf6492cb9e1103210ull}, {"iso-8859-2", 0, 184101, 0x8905c3fca2f12252ull},
  };
  MXmlItem tree;
  FillMixedTree(tree);
  for (Case const& c : cases) {
    MMemoryStream stream;
    tree.Save(stream, c.compact, MString(c.encoding));
    std::string const bytes = BytesText(stream);
    EXPECT_EQ(bytes.size(), c.size) << c.encoding << " " << int{c.compact};
    EXPECT_EQ(Fnv1a(bytes), c.hash) << c.encoding << " " << int{c.compact};
  }
}

TEST(MXmlTextTest, PathFormsReplaceTheFileWhole) {
  MTempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  std::string const target = folder.Path() + "/state.xml";
  MXmlItem root;
  root.SetName(MString("state"));
  root.SetAttribute(MString("step"), 1);

  root.Save(Own(target), 0, MString("utf-8"));
  EXPECT_EQ(ReadFile(target), Saved(root));
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  mode_t const mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0644u & ~mask);

  // A failing save leaves the old file and no temporary file behind.
  MXmlItem broken;
  broken.SetName(MString("state"));
  new MXmlItem(broken, MString());
  EXPECT_THROW(broken.Save(Own(target), 0, MString("utf-8")), MException);
  EXPECT_THROW(broken.SaveCompressed(Own(target), MString("utf-8")), MException);
  EXPECT_EQ(ReadFile(target), Saved(root));
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"state.xml"});

  root.SetAttribute(MString("step"), 2);
  root.SaveCompressed(Own(target), MString("utf-8"));
  MXmlItem loaded;
  loaded.LoadCompressed(Own(target));
  EXPECT_EQ(Narrow(loaded.GetAttribute(MString("step"), MString())), "2");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"state.xml"});

  // A link at the target is replaced by the file; what it pointed at stays untouched.
  std::string const victim = folder.Path() + "/victim";
  { std::ofstream(victim) << "keep"; }
  std::string const link = folder.Path() + "/link.xml";
  ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
  root.Save(Own(link), 0, MString("utf-8"));
  EXPECT_EQ(ReadFile(victim), "keep");
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  loaded.Load(Own(link));
  EXPECT_EQ(Shape(loaded), Shape(root));

  ExpectMException([&] { loaded.Load(Own(folder.Path() + "/missing.xml")); },
                   ("File \"" + folder.Path() + "/missing.xml\" could not be open. Make sure it exists.").c_str(), 257);
  ExpectMException([&] { root.Save(Own(folder.Path() + "/no/such/folder.xml"), 0, MString("utf-8")); },
                   ("File \"" + folder.Path() +
                    "/no/such/folder.xml\" could not be created. Make sure there is no write-protected file already "
                    "existing.")
                       .c_str(),
                   257);
}

}  // namespace

// Takes what is written and keeps only its length and how many "&amp;" it holds.
class ReferenceCounter : public MStream {
public:
  void Write(void const* data, int size) override {
    auto const* bytes = static_cast<char const*>(data);
    for (int i = 0; i < size; ++i) {
      matched_ = bytes[i] == "&amp;"[matched_] ? matched_ + 1 : (bytes[i] == '&' ? 1 : 0);
      if (matched_ == 5) {
        ++references;
        matched_ = 0;
      }
    }
    length += size;
  }
  long long length = 0;
  long long references = 0;

private:
  int matched_ = 0;
};

// A value and an attribute of 8 Mi "&" each (16 MiB apiece in the tree) are saved, indented and
// compact, within 24 MiB more address space: escaping them whole into a copy took 80 MiB each.
TEST(MXmlTextTest, SavingEscapesLongTextsPieceByPiece) {
  if (!MAddressSpaceCapWorks) GTEST_SKIP() << "address-space caps do not apply under sanitizers";
  int const count = 8 << 20;
  MXmlItem item;
  item.SetName(MString("v"));
  item.SetValue(MString(std::string(static_cast<std::size_t>(count), '&')));
  item.SetAttribute(MString("a"), item.GetValue());
  std::string const result = MRunWithAddressSpaceCap(std::size_t(24) << 20, [&] {
    std::string failures;
    for (char compact : {0, 1}) {
      ReferenceCounter out;
      item.Save(out, compact, MString("utf-8"));
      long long const expected = static_cast<long long>(Header.size() + std::string("<v a=\"\">\n</v>\n").size()) +
                                 10LL * count + (compact ? -1 : 2);
      if (out.references != 2LL * count || out.length != expected)
        failures += "layout " + std::to_string(compact) + ": " + std::to_string(out.references) + " references in " +
                    std::to_string(out.length) + " bytes; ";
    }
    return failures;
  });
  EXPECT_EQ(result, "");
}

// An endless document: one root with ever more small elements.
class EndlessElementsStream : public MStream {
public:
  int Read(void* data, int size) override {
    auto* out = static_cast<char*>(data);
    for (int i = 0; i < size; ++i, ++at_) {
      out[i] = at_ < 3 ? "<r>"[at_] : "<e a=\"1\"/>"[(at_ - 3) % 10];
    }
    return size;
  }
  long long GetPosition() const override { return static_cast<long long>(at_); }
  void Seek(long long offset, SeekOrigin origin) override {
    at_ = static_cast<std::size_t>(origin == MStream::Begin ? offset : static_cast<long long>(at_) + offset);
  }

private:
  std::size_t at_ = 0;
};

TEST(MXmlTextTest, ATreeTooBigForMemoryFailsAsOutOfMemory) {
  if (!MAddressSpaceCapWorks) GTEST_SKIP() << "address-space caps do not apply under sanitizers";
  std::string const result = MRunWithAddressSpaceCap(std::size_t(64) << 20, [] {
    for (int pass = 0; pass < 2; ++pass) {
      MXmlItem item;
      EndlessElementsStream stream;
      try {
        pass == 0 ? (void)item.Load(stream) : item.LoadCompressed(stream);
        return std::string("loaded an endless document");
      } catch (MException const& e) {
        if (Narrow(e.message) != "Out of memory." || e.code != 0) return "wrong error: " + Narrow(e.message);
      } catch (std::bad_alloc const&) {
        return std::string("std::bad_alloc escaped");
      }
    }
    return std::string();
  });
  EXPECT_EQ(result, "");
}

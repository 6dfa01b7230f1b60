// The built-in resource library: its container (plain outer header, the style as one in-place
// resource, the banner as an external file), the default style's settings value for value, the
// embedded font, and the unpacking of the committed data.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/MControlEnumerations.h"
#include "core/MException.h"
#include "core/MStdIcon.h"
#include "draw/MAlphaMask.h"
#include "draw/MBitmap.h"
#include "io/MMemoryStream.h"
#include "io/MModuleInstance.h"
#include "io/MResourceLibrary.h"
#include "io/MXmlItem.h"
#include "styles/MBuiltInResources.h"
#include "widgets/MKeyboardMasks.h"
#include "tests/support/MTestText.h"

namespace {

// Builds a number from four bytes, lowest byte first, whatever the byte order of the machine. The
// bytes 01 02 00 00 give (2 << 8) | 1 = 513. The cast to unsigned char keeps a byte of 0x80 or
// more from being sign-extended and overwriting the higher bits. The caller must provide four
// readable bytes.
unsigned Number(char const* at) {
  unsigned value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(at[i]);
  return value;
}

// The fallback text keeps a missing attribute apart from an empty one and makes it readable in a
// failure message. The demonstration window test also expects it inside its tree text.
std::string Attribute(MXmlItem& element, char const* name) {
  return Text(element.GetAttribute(MString(name), MString("(absent)")));
}

// The built-in library and the style inside it, both read in place as the program reads them.
class BuiltInResources : public ::testing::Test {
protected:
  void SetUp() override {
    MBuiltInBytes const block = MBuiltInResources();
    bytes_ = block;
    // The cast only meets Attach's parameter type. The block is handed out as const, so nothing
    // may write through this stream.
    outerStream_.Attach(const_cast<char*>(block.bytes), block.size);
    outer_.Load(outerStream_);
    // The outer library has to be loaded first, because the style's bytes are reached through its
    // "mstyle" item.
    MMemoryStream& styleStream = outer_.Get(MString("mstyle"))->GetMemoryStream();
    style_.Load(styleStream);
  }

  // Members are destroyed in reverse order, so style_ goes before outer_, and outer_ before the
  // stream it was loaded from. Keep this order, since both libraries are read in place and depend
  // on what is declared above them.
  MBuiltInBytes bytes_{};
  MMemoryStream outerStream_;
  MResourceLibrary outer_;
  MResourceLibrary style_;
};

TEST_F(BuiltInResources, OuterLibraryHasAPlainHeaderTheStyleAndTheExternalBanner) {
  // 0, header size, data size, then the header as plain XML text.
  ASSERT_GT(bytes_.size, 12);
  EXPECT_EQ(Number(bytes_.bytes), 0u);
  unsigned const headerSize = Number(bytes_.bytes + 4);
  // The three leading numbers take 3 * 4 = 12 bytes. Together with the header and the data they
  // must account for the whole block, which leaves no room for stray bytes at the end.
  EXPECT_EQ(12u + headerSize + Number(bytes_.bytes + 8), static_cast<unsigned>(bytes_.size));
  EXPECT_EQ(std::string(bytes_.bytes + 12, 5), "<?xml");

  EXPECT_EQ(Text(outer_.header.GetName()), "solution");
  ASSERT_EQ(outer_.GetCount(), 1);
  MResourceLibrary::Item* style = outer_.Get(MString("mstyle"));
  EXPECT_FALSE(style->IsCompressed());
  // The style fills the whole data part, so the banner contributes no bytes to it.
  EXPECT_EQ(style->GetMemoryStream().GetSize(), outer_.GetDataSize());

  MXmlItem* banner = outer_.header.GetSubItem(MString("resources"))->GetExistingSubItem(MString("xresource"));
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(Attribute(*banner, "filename"), "updatetop.tga");
  EXPECT_EQ(Attribute(*banner, "id"), "updatetopimage");
  // The banner is listed in the header but does not count as a stored resource, which is also why
  // GetCount is 1 above.
  EXPECT_FALSE(outer_.Exists(MString("updatetopimage")));
}

TEST_F(BuiltInResources, StyleHeaderHoldsTheDefaultSettings) {
  MXmlItem& root = style_.header;
  EXPECT_EQ(Text(root.GetName()), "mstyle");
  struct Row {
    char const* element;  // under the root; null for the root itself
    char const* attribute;
    char const* value;
  };
  // Values are compared as text, not as numbers, so the spelling matters: "1.000000" for ResizeX
  // would not match "1.0". A changed default in the style file needs the same spelling here.
  static Row const rows[] = {
      {nullptr, "defaultlistboxitemheight", "14"},
      {nullptr, "defaulttreeitemheight", "14"},
      {nullptr, "defgridlayoutspace", "8"},
      {nullptr, "deflayoutspace", "1"},
      {nullptr, "scrollerlayoutspace", "1"},
      {nullptr, "labelspace", "0"},
      {nullptr, "hsplittersize", "6"},
      {nullptr, "vsplittersize", "6"},
      {nullptr, "IconSize10", "1"},
      {nullptr, "IconSize13", "1"},
      {nullptr, "IconSize17", "1"},
      {nullptr, "IconSize21", "1"},
      {nullptr, "IconSizeBase", "10"},
      {nullptr, "invertbitmaps", "0"},
      {nullptr, "listboxitemcheckboxsize", "8"},
      {nullptr, "treeitemcheckboxsize", "8"},
      {nullptr, "MainColor0", "5A6A7FFF"},
      {nullptr, "MainColor1", "000000FF"},
      {nullptr, "MainColor2", "000000FF"},
      {nullptr, "MainColor3", "7F4C02FF"},
      {nullptr, "maxstdbitmapsizex", "48"},
      {nullptr, "maxstdbitmapsizey", "48"},
      {nullptr, "maxstdiconsizex", "16"},
      {nullptr, "maxstdiconsizey", "16"},
      {nullptr, "menubarleftsize", "4"},
      {nullptr, "menubarrightsize", "4"},
      {nullptr, "menubaroverlapsize", "0"},
      {nullptr, "tabsetleftsize", "12"},
      {nullptr, "tabsetrightsize", "12"},
      {nullptr, "tabsetoverlapsize", "0"},
      {nullptr, "ResizeX", "1.000000"},
      {nullptr, "ResizeY", "1.000000"},
      {nullptr, "windowbordersizex", "3"},
      {nullptr, "windowbordersizey", "3"},
      {nullptr, "xborderinmcontent", "2"},
      {nullptr, "yborderinmcontent", "0"},
      {nullptr, "xspaceinmcontent", "4"},
      {nullptr, "yspaceinmcontent", "2"},
      {"colors", "red", "FF2121FF"},
      {"colors", "green", "37FF00FF"},
      {"colors", "blue", "0069FFFF"},
      {"colors", "disabledalpha", "0.1"},
      {"colors", "focusedalpha", "1.0"},
      {"colors", "highlightedalpha", "1.0"},
      {"colors", "clickedalpha", "1.0"},
  };
  for (Row const& row : rows) {
    MXmlItem* element = row.element ? root.GetExistingSubItem(MString(row.element)) : &root;
    // For a root row the pointer is the address of root, so the assertion holds and the null
    // row.element is never streamed into a message.
    ASSERT_NE(element, nullptr) << row.element;
    EXPECT_EQ(Attribute(*element, row.attribute), row.value) << row.attribute;
  }
  // Every metric the style reads is written.
  for (char const* metric : MStyleMetrics::Names) EXPECT_TRUE(root.HasAttribute(MString(metric))) << metric;
}

TEST_F(BuiltInResources, SizeTablesAndTextShadowsCoverEveryKind) {
  struct Minimal {
    char const* kind;
    char const* x;
    char const* y;
  };
  static Minimal const minimal[] = {
      {"checkbox", "0", "12"}, {"edit", "64", "12"},        {"listbox", "64", "16"},
      {"menu", "64", "0"},     {"treecontrol", "64", "16"},
  };
  MXmlItem* defaults = style_.header.GetExistingSubItem(MString("defaultcontrolsizes"));
  MXmlItem* minimals = style_.header.GetExistingSubItem(MString("minimalcontrolsizes"));
  MXmlItem* rendering = style_.header.GetExistingSubItem(MString("contentrendering"));
  // These pointers are dereferenced below, so a missing element has to end the test here.
  ASSERT_TRUE(defaults && minimals && rendering);
  for (MXmlItem* sizes : {defaults, minimals}) {
    EXPECT_EQ(Attribute(*sizes, "x"), "0");
    EXPECT_EQ(Attribute(*sizes, "y"), "0");
  }
  for (char const* kind : MControlType::Names) {
    std::string const name = kind;
    EXPECT_EQ(Attribute(*defaults, (name + "x").c_str()), "0") << kind;
    EXPECT_EQ(Attribute(*defaults, (name + "y").c_str()), "0") << kind;
    std::string x = "0", y = "0";
    // Kinds not in the table keep the minimum 0 by 0. For "edit" the loop replaces both values,
    // and the attributes editx and edity must then be 64 and 12.
    for (Minimal const& m : minimal) {
      if (name == m.kind) x = m.x, y = m.y;
    }
    EXPECT_EQ(Attribute(*minimals, (name + "x").c_str()), x) << kind;
    EXPECT_EQ(Attribute(*minimals, (name + "y").c_str()), y) << kind;
    MXmlItem* shadow = rendering->GetExistingSubItem(MString(kind));
    ASSERT_NE(shadow, nullptr) << kind;
    EXPECT_EQ(Attribute(*shadow, "textshadowalpha"), "54") << kind;
  }
}

TEST_F(BuiltInResources, FontsNameArialAndTheEmbeddedFace) {
  struct Font {
    char const* name;
    char const* height;
    char const* width;
    char const* bold;
    char const* italic;
    char const* spacing;
  };
  static Font const fonts[] = {
      {"normal", "13", "0", "0", "0", "0"},       {"bold", "13", "0", "1", "0", "0"},
      {"italic", "13", "0", "0", "1", "0"},       {"small", "10", "7.5", "0", "0", "1"},
      {"large1", "15", "0", "1", "0", "0"},       {"large2", "17", "0", "1", "0", "0"},
      {"large3", "20", "18.9495", "1", "0", "0"}, {"large4", "54", "0", "1", "0", "0"},
  };
  MXmlItem* list = style_.header.GetExistingSubItem(MString("fonts"));
  ASSERT_NE(list, nullptr);
  // The count closes the table from the other side: eight fonts are looked up by name below, and a
  // ninth in the file would fail here.
  ASSERT_EQ(list->GetSubItemCount(), 8);
  for (Font const& font : fonts) {
    MXmlItem* element = list->GetExistingSubItem(MString(font.name));
    ASSERT_NE(element, nullptr) << font.name;
    EXPECT_EQ(Attribute(*element, "height"), font.height) << font.name;
    EXPECT_EQ(Attribute(*element, "width"), font.width) << font.name;
    EXPECT_EQ(Attribute(*element, "bold"), font.bold) << font.name;
    EXPECT_EQ(Attribute(*element, "italic"), font.italic) << font.name;
    EXPECT_EQ(Attribute(*element, "spacebetweenchars"), font.spacing) << font.name;
    ASSERT_EQ(element->GetSubItemCount(), 1) << font.name;
    MXmlItem& face = *element->GetSubItemAt(0);
    EXPECT_EQ(Text(face.GetName()), "face");
    EXPECT_EQ(Attribute(face, "name"), "Arial") << font.name;
    // The font element writes a set flag as 1, but its face element writes it as -1. So large3
    // with bold "1" expects "-1" on the face, and normal with "0" expects "0".
    EXPECT_EQ(Attribute(face, "bold"), std::strcmp(font.bold, "1") == 0 ? "-1" : "0") << font.name;
    EXPECT_EQ(Attribute(face, "italic"), std::strcmp(font.italic, "1") == 0 ? "-1" : "0") << font.name;

    // The id names the one uncompressed resource: a TrueType file read as one memory block.
    MString const id = element->GetExistingAttribute(MString("id"));
    ASSERT_TRUE(style_.Exists(id)) << font.name;
    MResourceLibrary::Item* item = style_.Get(id);
    EXPECT_FALSE(item->IsCompressed());
    MMemoryStream& bytes = item->GetMemoryStream();
    ASSERT_GT(bytes.GetSize(), 4);
    // The explicit length 4 is needed because the literal begins with a zero byte and would
    // otherwise give an empty string. Looking through the pointer does not move the stream, which
    // matters because the fonts share this one resource and it is examined again for the next
    // font.
    EXPECT_EQ(std::string(bytes.GetCurPtr(), 4), std::string("\0\1\0\0", 4));
  }
}

// Reads a resource's bytes (inflated when compressed).
std::string ResourceBytes(MResourceLibrary& library, std::string const& id) {
  MStream& stream = library.Get(MString(id))->GetStream();
  std::string out;
  char buffer[4096];
  // Only the n bytes just read are appended, so a short last block brings in no leftovers from the
  // block before. The loop ends when Read returns 0 or less.
  for (int n; (n = stream.Read(buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  return out;
}

TEST_F(BuiltInResources, BitmapsAndCursorsAre32BitTgaImages) {
  struct Kind {
    std::string prefix;
    std::vector<char const*> names;
    int maxSize;
  };
  Kind const kinds[] = {
      {"bitmap", {std::begin(MStdBitmap::Names), std::end(MStdBitmap::Names)}, 48},
      {"cursor", {std::begin(MStdCursor::Names), std::end(MStdCursor::Names)}, 64},
  };
  // These counts pin the name lists themselves. Adding a standard bitmap or cursor means changing
  // the number here and the totals in ResourcesAreTheSpecifiedSetByKind.
  ASSERT_EQ(kinds[0].names.size(), 5u);
  ASSERT_EQ(kinds[1].names.size(), 14u);
  for (Kind const& kind : kinds) {
    for (char const* name : kind.names) {
      std::string const id = kind.prefix + name;
      ASSERT_TRUE(style_.Exists(MString(id))) << id;
      MResourceLibrary::Item* item = style_.Get(MString(id));
      EXPECT_TRUE(item->IsCompressed()) << id;
      std::string const tga = ResourceBytes(style_, id);
      // A TGA header is 18 bytes long and holds the bits per pixel in byte 16, so the size is
      // checked before that byte is read.
      ASSERT_GT(tga.size(), 18u) << id;
      EXPECT_EQ(static_cast<unsigned char>(tga[16]), 32u) << id;

      MBitmap bitmap;
      // ResourceBytes has already read this resource to its end, so the load relies on GetStream
      // delivering the data from the beginning again.
      MStream& stream = item->GetStream();
      bitmap.LoadTGA(stream);
      int const width = bitmap.GetWidth(), height = bitmap.GetHeight();
      EXPECT_TRUE(width > 0 && width <= kind.maxSize && height > 0 && height <= kind.maxSize) << id;
      // Something is drawn, and not everywhere.
      int opaque = 0;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) opaque += bitmap.GetItem(x, y).alpha == 255;
      // Both bounds are needed: a fully transparent picture fails the first, and a solid rectangle
      // without any transparency fails the second.
      EXPECT_GT(opaque, 0) << id;
      EXPECT_LT(opaque, width * height) << id;

      if (kind.prefix == "cursor") {
        MXmlItem& element = *item->GetElement();
        // A missing hot spot gives the text "(absent)", on which std::stoi throws, and that fails
        // the test as well. The hot spot must lie on a pixel: for a width of 32, hotX may be 0 to
        // 31.
        int const hotX = std::stoi(Attribute(element, "hotx")), hotY = std::stoi(Attribute(element, "hoty"));
        EXPECT_TRUE(hotX >= 0 && hotX < width && hotY >= 0 && hotY < height) << id;
      }
    }
  }
}

TEST_F(BuiltInResources, EveryIconExistsAtEverySizeAsASquareMask) {
  int icons = 0;
  for (int size : {10, 13, 17, 21}) {
    for (char const* name : MStdIcon::Names) {
      // The id joins size and name, as in "icon10_play", so each name needs four separate masks.
      std::string const id = "icon" + std::to_string(size) + "_" + name;
      ASSERT_TRUE(style_.Exists(MString(id))) << id;
      MResourceLibrary::Item* item = style_.Get(MString(id));
      EXPECT_TRUE(item->IsCompressed()) << id;
      MAlphaMask mask;
      mask.Load(item->GetStream());
      EXPECT_EQ(mask.GetWidth(), size) << id;
      EXPECT_EQ(mask.GetHeight(), size) << id;
      int covered = 0;
      // A pixel counts as covered from 128 upwards, half of the full coverage of 255. Faint edge
      // pixels alone therefore do not make an icon pass as drawn.
      for (int i = 0; i < size * size; ++i) covered += mask.GetCoverage()[i] > 127;
      EXPECT_GT(covered, 0) << id;
      EXPECT_LT(covered, size * size) << id;
      ++icons;
    }
  }
  // 580 is 4 sizes times 145 names. One more icon name raises it by 4, here and in
  // ResourcesAreTheSpecifiedSetByKind.
  EXPECT_EQ(icons, 580);
  // The same picture at each size: the larger ones are not blank where the smallest is drawn.
  MAlphaMask small, large;
  small.Load(style_.Get(MString("icon10_play"))->GetStream());
  large.Load(style_.Get(MString("icon21_play"))->GetStream());
  // The points (5, 5) of 10 and (10, 10) of 21 both lie at the middle of their masks, where the
  // play picture must be solid, while the top left corner must be empty.
  EXPECT_GT(small.GetItem(5, 5), 128);
  EXPECT_GT(large.GetItem(10, 10), 128);
  EXPECT_EQ(small.GetItem(0, 0), 0);
  EXPECT_EQ(large.GetItem(0, 0), 0);
}

// The ids that "image" elements anywhere below the element name.
void CollectImageIds(MXmlItem& element, std::set<std::string>& ids) {
  for (int i = 0; i < element.GetSubItemCount(); ++i) {
    MXmlItem& child = *element.GetSubItemAt(i);
    // The set keeps an id once, however many images refer to it. Testing for the attribute first
    // keeps the text "(absent)" from being collected as an id.
    if (Text(child.GetName()) == "image" && child.HasAttribute(MString("id"))) ids.insert(Attribute(child, "id"));
    CollectImageIds(child, ids);
  }
}

// 580 icons, 5 bitmaps, 14 cursors, 3 item check masks and 35 painter images: the 637 resources
// of the built-in style, each of one kind, plus the font.
TEST_F(BuiltInResources, ResourcesAreTheSpecifiedSetByKind) {
  MXmlItem& root = style_.header;
  std::set<std::string> painterImages;
  for (int i = 0; i < root.GetSubItemCount(); ++i) {
    MXmlItem& element = *root.GetSubItemAt(i);
    // The resource list is skipped so that the set holds only ids referred to from elsewhere in
    // the header. The list is then checked against that set further down.
    if (Text(element.GetName()) != "resources") CollectImageIds(element, painterImages);
  }
  EXPECT_EQ(painterImages.size(), 35u);
  for (std::string const& id : painterImages) {
    ASSERT_TRUE(style_.Exists(MString(id))) << id;
    std::string const tga = ResourceBytes(style_, id);
    ASSERT_GT(tga.size(), 18u) << id;
    EXPECT_EQ(static_cast<unsigned char>(tga[16]), 32u) << id;
    MBitmap bitmap;
    bitmap.LoadTGA(style_.Get(MString(id))->GetStream());
    EXPECT_GT(bitmap.GetWidth() * bitmap.GetHeight(), 1) << id;
  }

  MXmlItem* checks = root.GetExistingSubItem(MString("controlcheckbox"));
  ASSERT_NE(checks, nullptr);
  std::set<std::string> checkMasks;
  for (char const* name : {"iconon", "iconoff", "icongrayed"}) {
    std::string const id = Attribute(*checks, name);
    ASSERT_TRUE(style_.Exists(MString(id))) << name;
    MAlphaMask mask;
    mask.Load(style_.Get(MString(id))->GetStream());
    EXPECT_EQ(mask.GetWidth(), 8) << id;
    EXPECT_EQ(mask.GetHeight(), 8) << id;
    checkMasks.insert(id);
  }
  // Three different ids are required, so two check states cannot share one mask.
  EXPECT_EQ(checkMasks.size(), 3u);

  int icons = 0, bitmaps = 0, cursors = 0, fonts = 0, painters = 0, masks = 0;
  MXmlItem& list = *root.GetSubItem(MString("resources"));
  for (int i = 0; i < list.GetSubItemCount(); ++i) {
    std::string const id = Attribute(*list.GetSubItemAt(i), "id");
    // Each comparison yields 0 or 1, and rfind with position 0 tests only whether the id starts
    // with the prefix. The sum must be exactly 1: a resource that nothing accounts for gives 0,
    // and an id beginning with "icon" that an image element also uses gives 2.
    int const kinds = int(id.rfind("icon", 0) == 0) + int(id.rfind("bitmap", 0) == 0) +
                      int(id.rfind("cursor", 0) == 0) + int(id == "fontsans") + int(painterImages.count(id)) +
                      int(checkMasks.count(id));
    EXPECT_EQ(kinds, 1) << id;
    icons += id.rfind("icon", 0) == 0;
    bitmaps += id.rfind("bitmap", 0) == 0;
    cursors += id.rfind("cursor", 0) == 0;
    fonts += id == "fontsans";
    painters += int(painterImages.count(id));
    masks += int(checkMasks.count(id));
  }
  EXPECT_EQ(icons, 580);
  EXPECT_EQ(bitmaps, 5);
  EXPECT_EQ(cursors, 14);
  EXPECT_EQ(painters, 35);
  EXPECT_EQ(masks, 3);
  EXPECT_EQ(fonts, 1);
  // 580 + 5 + 14 + 35 + 3 = 637, and the font makes the 638 entries of the list.
  EXPECT_EQ(icons + bitmaps + cursors + painters + masks, 637);
  EXPECT_EQ(list.GetSubItemCount(), 638);
}

// The attributes the loaders require are all written, also on the caption elements that would
// otherwise be created empty.
TEST_F(BuiltInResources, RequiredControlAttributesArePresent) {
  MXmlItem& root = style_.header;
  for (char const* owner : {"window", "panel", "control", "edit", "menu"}) {
    for (char const* caption : {"smallcaption", "normalcaption", "largecaption"}) {
      MXmlItem* element = root.GetExistingSubItem(MString(owner));
      // The null check has to come before the next lookup, which goes through this pointer. The
      // message names the owner, and the one after the second lookup names the caption too.
      ASSERT_NE(element, nullptr) << owner;
      element = element->GetExistingSubItem(MString(caption));
      ASSERT_NE(element, nullptr) << owner << " " << caption;
      EXPECT_TRUE(element->HasAttribute(MString("captionheight"))) << owner << " " << caption;
    }
  }
  for (char const* bar : {"hscrollbar", "vscrollbar"}) {
    MXmlItem* element = root.GetExistingSubItem(MString(bar));
    ASSERT_NE(element, nullptr) << bar;
    EXPECT_TRUE(element->HasAttribute(MString("arrowsize"))) << bar;
  }
}

TEST_F(BuiltInResources, OnlyTheFontIsStoredUncompressed) {
  MXmlItem& list = *style_.header.GetSubItem(MString("resources"));
  // Listed and loaded resources agree in number, so the style has no external entry like the
  // banner of the outer library.
  ASSERT_EQ(list.GetSubItemCount(), style_.GetCount());
  for (int i = 0; i < list.GetSubItemCount(); ++i) {
    MXmlItem& element = *list.GetSubItemAt(i);
    std::string const id = Attribute(element, "id");
    EXPECT_EQ(Attribute(element, "compressed"), id == "fontsans" ? "0" : "1") << id;
  }
}

TEST(BuiltInData, KeyboardMasksAreMaskStreamsOfTheirSizes) {
  struct Case {
    unsigned char const* data;
    std::size_t bytes;
    int width, height;
  };
  Case const cases[] = {
      {MEditKeyboardIcon, sizeof MEditKeyboardIcon, 19, 11},
      {MKeyboardControlEnter, sizeof MKeyboardControlEnter, 24, 12},
      {MKeyboardControlBackspace, sizeof MKeyboardControlBackspace, 20, 5},
  };
  // A mask stream is 20 bytes of header and one byte per pixel: 20 + 19 * 11 = 229, 20 + 24 * 12 =
  // 308 and 20 + 20 * 5 = 120.
  EXPECT_EQ(cases[0].bytes, 229u);
  EXPECT_EQ(cases[1].bytes, 308u);
  EXPECT_EQ(cases[2].bytes, 120u);
  for (Case const& c : cases) {
    EXPECT_EQ(c.bytes, 20u + static_cast<std::size_t>(c.width * c.height));
    MAlphaMask mask;
    mask.Load(const_cast<unsigned char*>(c.data), static_cast<int>(c.bytes));
    EXPECT_EQ(mask.GetWidth(), c.width);
    EXPECT_EQ(mask.GetHeight(), c.height);
    int covered = 0;
    for (int i = 0; i < c.width * c.height; ++i) covered += mask.GetCoverage()[i] > 127;
    // The limits scale with the mask and describe a thin drawing: more pixels than one full row,
    // but under half the area. For 19 by 11 that means more than 19 and fewer than 104.
    EXPECT_GT(covered, c.width) << c.width;
    EXPECT_LT(covered, c.width * c.height / 2) << c.width;
  }
}

// The style wizard's demonstration window: a zlib stream of XML whose tree is the one the wizard
// loads into its two demonstration containers.
TEST(BuiltInData, DemonstrationWindowInflatesToItsTree) {
  ASSERT_GT(StyleWizardWindowSize, 2);
  EXPECT_EQ(StyleWizardWindow[0], 0x78);  // a zlib header
  MMemoryStream stream;
  stream.Attach(const_cast<unsigned char*>(StyleWizardWindow), StyleWizardWindowSize);
  MXmlItem window;
  window.LoadCompressed(stream);

  // The tree as element names, captions and texts, depth first.
  std::string tree;
  MXmlItem::RecursiveIterator walk;
  walk.Reset(window);
  // The root is written out before the walk, and the loop adds text only for the element names it
  // tests. Other elements leave no trace in the result, so the comparison covers the listed
  // controls and their order, not the whole XML.
  tree = Text(window.GetName()) + "(" + Attribute(window, "caption") + "," + Attribute(window, "captiontype") + ")";
  while (MXmlItem* item = walk.GetNext()) {
    std::string const name = Text(item->GetName());
    if (name == "panel") tree += " panel(" + Attribute(*item, "caption") + "," + Attribute(*item, "collapsable") + ")";
    if (name == "item") tree += " item(" + Attribute(*item, "text") + ")";
    // Check boxes and radio buttons share one element name and differ by an attribute:
    // "checkbox(1,(absent))" is a ticked check box, and "checkbox(0,1)" is a radio button that is
    // off.
    if (name == "checkbox")
      tree += " checkbox(" + Attribute(*item, "check") + "," + Attribute(*item, "radiobutton") + ")";
    if (name == "tracker" || name == "knob" || name == "rotator" || name == "valuebutton" || name == "edit" ||
        name == "multilineedit" || name == "tabset")
      tree += " " + name;
  }
  EXPECT_EQ(tree,
            "window(Demonstration window,Large)"
            " panel(Sliders,1) tracker tracker tracker tracker"
            " panel(Knobs,1) knob knob rotator"
            " panel(Value buttons,1) valuebutton valuebutton valuebutton valuebutton"
            " multilineedit panel(Additional,1) tabset item(Tabset item 1) item(Tabset item 2) item(Tabset item 3)"
            " checkbox(1,(absent)) checkbox(1,1) checkbox(0,(absent)) checkbox(0,1) edit");
  EXPECT_EQ(Attribute(window, "autosavestate"), "0");
}

TEST(BuiltInResourcesUnpacking, DamagedTextIsRefused) {
  // "AAEC" is the bytes 00 01 02; none of these is a zlib stream of the stated size.
  struct Case {
    char const* text;
    int size;
  };
  static Case const cases[] = {
      {"AAEC", 3},  // not zlib data
      {"AAE", 2},   // not a whole number of groups
      {"AA*C", 3},  // a character outside the alphabet
      {"A=EC", 3},  // padding before the end
  };
  for (Case const& c : cases) {
    // A plain EXPECT_THROW could not look at the message, which must be the same for each kind of
    // damage. An exception of another type is not caught here and fails the test.
    try {
      MUnpackBuiltInResources(c.text, c.size);
      ADD_FAILURE() << c.text;
    } catch (MException& e) {
      EXPECT_EQ(Text(e.message), "Built-in resources are damaged.") << c.text;
    }
  }
  // The committed data with a wrong size: one byte short and one byte over.
  std::string_view const text(MBuiltInPackedText, MBuiltInPackedLength);
  // Unpacking with the right size comes first and shows that the text itself is good, so the two
  // refusals below can only be due to the size.
  EXPECT_EQ(static_cast<int>(MUnpackBuiltInResources(text, MBuiltInUnpackedSize).size()), MBuiltInUnpackedSize);
  EXPECT_THROW(MUnpackBuiltInResources(text, MBuiltInUnpackedSize - 1), MException);
  EXPECT_THROW(MUnpackBuiltInResources(text, MBuiltInUnpackedSize + 1), MException);
}

TEST(BuiltInResourcesUnpacking, UseSetsTheModuleBuffer) {
  MUseBuiltInResources();
  // Addresses are compared, not contents, so MBuiltInResources must return the same block on each
  // call.
  EXPECT_EQ(MModuleResourceBuffer, static_cast<void const*>(MBuiltInResources().bytes));
  EXPECT_EQ(MModuleResourceBufferSize, MBuiltInResources().size);
  // The buffer variables are global and outlive this test, so they are cleared for the tests that
  // run after it in the same process. The checks above are EXPECT rather than ASSERT, so a failure
  // does not skip this step.
  MModuleResourceBuffer = nullptr;
  MModuleResourceBufferSize = 0;
}

}  // namespace

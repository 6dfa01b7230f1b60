// MBaseStyle::Initialize: the style definition turned into colours, scales, sizes, metrics, icons,
// bitmaps, fonts, cursors, state alpha factors and text-shadow strengths.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "core/MError.h"
#include "core/MException.h"
#include "core/MLocale.h"
#include "io/MMemoryStream.h"
#include "io/MResourceLibrary.h"
#include "io/MXmlItem.h"
#include "styles/MBaseStyle.h"
#include "styles/MStyleNumbers.h"

using MStyleNumbers::ReadDecimal;
using MStyleNumbers::ReadInteger;

namespace {

// The key under which a style cursor carries its standard cursor number.
constexpr int StdCursorKey = 0x69726353;
// SetSize is retried with a smaller height at most this often.
constexpr int MaxSizeTries = 64;

// Faces tried when neither the named faces nor the fallback name load.
char const* const PredefinedFontNames[] = {
    "Arial",        "Tahoma",         "Geneva",       "MS Serif", "New York",
    "Lucinda Sans", "Lucinda Grande", "Arial Narrow", "Courier",  "Courier New",
};

// A scale factor from the user-writable settings: only finite values from 0.5 to 4.0 are taken
// (the offered sizes are 0.8 to 2.5); anything else would make empty sizes, zero divisors or
// bitmaps without bound.
double SaneScale(double factor) { return std::isfinite(factor) && factor >= 0.5 && factor <= 4.0 ? factor : 1.0; }

// The largest N from 2 to s for which the definition has an attribute "IconSize" + N (N in
// decimal, no leading zero), or 0. Looks only at the attributes there are, so a huge s costs
// nothing.
int FindIconSize(MXmlItem const& root, int s) {
  MString const prefix("IconSize");
  int const prefixLength = prefix.GetLength();
  int best = 0;
  auto const& attributes = root.GetAttributes();
  for (int i = 0; i < attributes.GetCount(); ++i) {
    MString const& name = attributes[i]->name;
    int const digits = name.GetLength() - prefixLength;
    if (digits < 1 || digits > 9) continue;
    if (MLocale::CompareStringsNoCS(name, 0, prefix, 0, prefixLength) != 0) continue;
    if (name[prefixLength].code == '0') continue;
    int n = 0;
    bool number = true;
    for (int k = prefixLength; k < name.GetLength() && number; ++k) {
      unsigned short const c = name[k].code;
      number = c >= '0' && c <= '9';
      n = n * 10 + (c - '0');
    }
    if (number && n >= 2 && n <= s) best = std::max(best, n);
  }
  return best;
}

// The name to try when no face of a font loaded: the counterpart of the last name tried.
MString FallbackFontName(MString const& name) {
  auto same = [&name](char const* other) { return MLocale::CompareStringsNoCS(name, MString(other)) == 0; };
  auto samePrefix = [&name](char const* other, int limit) {
    return MLocale::CompareStringsNoCS(name, 0, MString(other), 0, std::min(name.GetLength(), limit)) == 0;
  };
  if (same("Tahoma")) return MString("Geneva");
  if (same("Geneva")) return MString("Tahoma");
  if (same("MS Serif")) return MString("New York");
  if (same("New York")) return MString("MS Serif");
  if (samePrefix("Lucinda Sans", 12)) return MString("Lucinda Grande");
  if (samePrefix("Lucinda Grande", 14)) return MString("Lucinda Sans Unicode");
  return MString("Arial");
}

// Width and height of a font (or face) element in pixels; nothing changes without "height".
void LoadFontDimensions(MBaseStyle& style, MXmlItem& item, double factor, float& w, float& h) {
  if (!item.HasAttribute(MString("height"))) return;
  h = static_cast<float>(ReadDecimal(item, "height", 0) * factor);
  w = static_cast<float>(ReadDecimal(item, "width", 0) * factor);
  if (w < 1) w = h;
  w = static_cast<float>(style.ConvertStandardX(MStyleNumbers::TruncateToInt(w)));
  h = static_cast<float>(style.ConvertStandardY(MStyleNumbers::TruncateToInt(h)));
}

bool TryLoadByName(MFont& font, MString const& name, char bold, char italic) {
  try {
    font.Load(name, bold, italic, 1);
    return true;
  } catch (MException&) {
    return false;
  }
}

}  // namespace

void MBaseStyle::Initialize(MWindows& manager) {
  // 1. The window manager and the definition.
  windows = &manager;
  if (!library) LoadDefaults();
  MXmlItem& root = GetResources().header;

  // 2-3. Main colours.
  inverted = static_cast<char>(ReadInteger(root, "InvertColors", 0));
  for (int i = 0; i < 4; ++i) {
    MColor const color = MColor::ParseString(root.GetAttribute(MStyleNumbers::MainColorKey(i), MString("FFFFFFFF")));
    originalMainColors[i] = mainColors[i] = color;
    if (inverted) mainColors[i].InvertBrightness();
  }

  // 4. Scales.
  resizeX = SaneScale(ReadDecimal(root, "ResizeX", 1.0));
  resizeY = SaneScale(ReadDecimal(root, "ResizeY", 1.0));

  // 5-6. Control sizes: minimal ones in design units, default ones in pixels.
  MXmlItem& defaults = *root.GetExistingSubItemOrException(MString("defaultcontrolsizes"));
  MXmlItem& minimals = *root.GetExistingSubItemOrException(MString("minimalcontrolsizes"));
  int const gdx = ReadInteger(defaults, "x", 12), gdy = ReadInteger(defaults, "y", 12);
  int const gmx = ReadInteger(minimals, "x", 12), gmy = ReadInteger(minimals, "y", 12);
  for (int k = 0; k <= MControlType::Window; ++k)
    defaultSizes[k] = minimalSizes[k] = layoutBorders[k] = MVector2DT<int>(0, 0);
  for (int k = MControlType::Panel; k < KindCount; ++k) {
    MString const nx = MString::Printf("%sx", MControlType::Names[k]);
    MString const ny = MString::Printf("%sy", MControlType::Names[k]);
    // The generic fallback is the default size's, not the minimal one's.
    minimalSizes[k].x = ReadInteger(minimals, nx, gdx);
    minimalSizes[k].y = ReadInteger(minimals, ny, gdy);
    defaultSizes[k].x = ConvertStandardX(ReadInteger(defaults, nx, std::max(gmx, minimalSizes[k].x)));
    defaultSizes[k].y = ConvertStandardY(ReadInteger(defaults, ny, std::max(gmy, minimalSizes[k].y)));
  }

  // 7. Metrics; the scaled ones turn into pixels.
  for (int i = 0; i <= MStyleMetrics::WindowBorderSizeY; ++i)
    metrics[i] = ReadInteger(root, MStyleMetrics::Names[i], 0);
  for (int i : {MStyleMetrics::VSplitterSize, MStyleMetrics::XSpaceInMContent, MStyleMetrics::XBorderInMContent,
                MStyleMetrics::WindowBorderSizeX, MStyleMetrics::MaxStdIconSizeX, MStyleMetrics::MaxStdBitmapSizeX})
    metrics[i] = ConvertStandardX(metrics[i]);
  for (int i : {MStyleMetrics::DefaultListBoxItemHeight, MStyleMetrics::DefaultTreeItemHeight,
                MStyleMetrics::HSplitterSize, MStyleMetrics::MaxStdIconSizeY, MStyleMetrics::MaxStdBitmapSizeY})
    metrics[i] = ConvertStandardY(metrics[i]);

  // 8-9. Icons of the largest offered size that fits; a style without sizes keeps the last set.
  int const base = ReadInteger(root, "IconSizeBase", 10);
  int const size = FindIconSize(root, std::max(ConvertStandardY(base), base));
  if (size > 0) {
    MString const prefix = MString::Printf("icon%d_", size);
    for (int i = 0; i <= MStdIcon::Book; ++i) {
      MString id = prefix;
      id << MStdIcon::Names[i];
      LoadStyleAlphaMask(icons[i], id, 0);
    }
  }
  MAlphaMask& collapseH = icons[MStdIcon::CollapseH];
  if (collapseH.GetWidth() == 0 || collapseH.GetHeight() == 0) icons[MStdIcon::Collapse].GetRotatedR(collapseH);

  // 10. Bitmaps.
  bool const invertBitmaps = static_cast<char>(ReadInteger(root, "invertbitmaps", 0)) != 0;
  for (int i = 0; i <= MStdBitmap::Exclamation; ++i) {
    LoadStyleBitmap(bitmaps[i], MString::Printf("bitmap%s", MStdBitmap::Names[i]), 1);
    if (invertBitmaps) bitmaps[i].Invert();
  }

  // 11. Fonts.
  MXmlItem& fontsElement = *root.GetExistingSubItemOrException(MString("fonts"));
  for (int i = 0; i <= MStdFont::Large4; ++i) LoadFont(i, fontsElement);

  // 12. Cursors.
  LoadCursors();

  // 13. Text and shape: always the bright one of the third main colour and its opposite.
  MColor const main = mainColors[2];
  MColor opposite = main;
  opposite.SetMostDifferentBrightness();
  bool const dark = std::max({main.red, main.green, main.blue}) < 128;
  colors[MStdColor::Text] = colors[MStdColor::Shape] = dark ? opposite : main;
  invertedColors[MStdColor::Text] = invertedColors[MStdColor::Shape] = dark ? main : opposite;
  MColor const text = colors[MStdColor::Text];
  unsigned char const value = std::max({text.red, text.green, text.blue});

  // 14. Red, green and blue at the text's brightness; their inverted forms at half.
  MXmlItem& colorsElement = *root.GetSubItem(MString("colors"));
  for (int i = MStdColor::Red; i <= MStdColor::Blue; ++i) {
    MColor color = MColor::ParseString(colorsElement.GetAttribute(MString(MStdColor::Names[i]), MString()));
    unsigned char hue = 0, saturation = 0, brightness = 0;
    color.GetHSV(hue, saturation, brightness);
    color.SetHSV(hue, saturation, value);
    colors[i] = color;
    MColor invertedColor = color;
    invertedColor.SetHSV(hue, saturation, 128);
    invertedColors[i] = invertedColor;
  }

  // 15. State alpha factors.
  char const* const alphaNames[] = {"disabledalpha", "focusedalpha", "highlightedalpha", "clickedalpha"};
  for (int i = 0; i < 4; ++i) stateAlphaFactors[i] = static_cast<float>(ReadDecimal(colorsElement, alphaNames[i], 1.0));

  // 16. Text shadows per kind.
  MXmlItem& rendering = *root.GetSubItem(MString("contentrendering"));
  for (int k = 0; k < KindCount; ++k) contentRender[k].Load(*rendering.GetSubItem(MString(MControlType::Names[k])));
}

void MBaseStyle::LoadFont(int index, MXmlItem& fontsElement) {
  MFont& font = fonts[index];
  MXmlItem* element = fontsElement.GetExistingSubItem(MString(MStdFont::Names[index]));
  double factor = 1.0;
  if (!element && index == MStdFont::Large4) {
    element = fontsElement.GetExistingSubItemOrException(MString(MStdFont::Names[MStdFont::Large3]));
    factor = 3.0;
  }
  if (!element) element = fontsElement.GetExistingSubItemOrException(MString(MStdFont::Names[index]));

  float w = 0, h = 12;
  LoadFontDimensions(*this, *element, factor, w, h);

  // The named faces, in document order.
  MXmlItem* firstFace = nullptr;
  MString lastName;
  bool loaded = false;
  MXmlItem::Iterator faces;
  faces.Reset(*element, MString("face"));
  for (MXmlItem* face; !loaded && (face = faces.GetNext()) != nullptr;) {
    MString const name = face->GetAttribute(MString("name"), MString());
    if (name.IsEmpty()) continue;
    if (!firstFace) firstFace = face;
    lastName = name;
    char const bold = static_cast<char>(ReadInteger(*face, "bold", 0));
    char const italic = static_cast<char>(ReadInteger(*face, "italic", 0));
    if (TryLoadByName(font, name, bold, italic)) {
      LoadFontDimensions(*this, *face, factor, w, h);
      loaded = true;
    }
  }

  // A font file among the style's resources. The font reads its bytes where they lie, so the
  // style keeps a copy for as long as the font uses it.
  if (!loaded && element->HasAttribute(MString("id"))) {
    try {
      MMemoryStream& stream = GetResources().Get(element->GetAttribute())->GetMemoryStream();
      auto bytes = std::make_shared<std::vector<unsigned char>>(static_cast<std::size_t>(stream.GetSize()));
      if (!bytes->empty()) stream.Read(bytes->data(), static_cast<int>(bytes->size()));
      font.Load(bytes->data(), static_cast<int>(bytes->size()));
      fontData_[index] = std::move(bytes);
      font.SetStyleEmulation(static_cast<char>(ReadInteger(*element, "bold", 0)),
                             static_cast<char>(ReadInteger(*element, "italic", 0)));
      loaded = true;
    } catch (MException&) {}
  }

  if (!loaded) {
    char const bold = firstFace ? static_cast<char>(ReadInteger(*firstFace, "bold", 0)) : 0;
    char const italic = firstFace ? static_cast<char>(ReadInteger(*firstFace, "italic", 0)) : 0;
    bool found = TryLoadByName(font, FallbackFontName(lastName), bold, italic);
    for (char const* name : PredefinedFontNames) {
      if (found) break;
      found = TryLoadByName(font, MString(name), bold, italic);
    }
    if (!found) {
      if (!MFont::SystemFontsScanned) {
        MFont::SystemFontsScanned = true;
        MFont::ReScanSystemFonts();
      }
      if (MFont::SystemFonts.GetCount() == 0) MThrow(0, "No fonts are available on the system.");
      font.Load(*MFont::SystemFonts[0]);
      font.SetStyleEmulation(bold, italic);
    }
    MXmlItem none;
    LoadFontDimensions(*this, firstFace ? *firstFace : none, factor, w, h);
  }

  // A face that refuses a size gets a smaller height, the width kept; the tries are bounded, as a
  // width no face accepts would otherwise retry for ever. The font then keeps its default size.
  if (h >= 1 || w >= 1) {
    for (int tries = 0; tries < MaxSizeTries; ++tries) {
      try {
        font.SetSize(h, w);
        break;
      } catch (MException&) {
        h = static_cast<float>(h * 0.9);
        if (h < 1) break;
      }
    }
  }

  font.extraAdvance = static_cast<float>(ReadDecimal(*element, "spacebetweenchars", 0));
  font.baselineShift = ReadInteger(*element, "verticalshift", 0);
  font.lineSpacing = ReadInteger(*element, "verticalspace", 0);
}

void MBaseStyle::LoadCursors() {
  MResourceLibrary& resources = GetResources();
  for (int i = 0; i <= MStdCursor::Hollow; ++i) {
    MResourceLibrary::Item* item = resources.Get(MString::Printf("cursor%s", MStdCursor::Names[i]));
    MXmlItem none;
    MXmlItem& element = item->GetElement() ? *item->GetElement() : none;
    auto picture = std::make_unique<MBitmap>();
    picture->LoadTGA(item->GetStream());
    MCursor& cursor = cursors[i];
    cursor.Clear();
    delete cursor.Bitmap;
    cursor.Bitmap = picture.release();
    cursor.HotSpotX = static_cast<std::int16_t>(ReadInteger(element, "hotx", 0));
    cursor.HotSpotY = static_cast<std::int16_t>(ReadInteger(element, "hoty", 0));
    cursor.AlphaThreshold = static_cast<std::uint8_t>(ReadInteger(element, "minalpha", 50));
    cursor.Attachments.Set(StdCursorKey, reinterpret_cast<void*>(static_cast<std::intptr_t>(i)));
  }
}

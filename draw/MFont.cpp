// Fonts: descriptors, loading, sizes, imitated styles, the glyph cache and measuring.

#include "draw/MFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstring>

#include "core/MError.h"
#include "core/MLocale.h"
#include "draw/MAlphaMask.h"
#include "draw/MBitmap.h"
#include "draw/MFontFile.h"
#include "draw/MFontLayout.h"
#include "io/MWordParser.h"

// ---- MFontDescriptor ----

void MFontDescriptor::SetFace(FT_FaceRec_* face) {
  if (!face->family_name) MThrow(0, "Invalid font family name.");
  familyName.SetUTF8(face->family_name);
  if (face->style_name && face->style_name[0]) {
    MString styleName;
    styleName.SetUTF8(face->style_name);
    static char const* const plain[] = {"regular", "italic", "bold"};
    bool isPlain = false;
    // The plain names are dropped because the style flags already carry them: family "Sans" with
    // style "Light" becomes "Sans Light", but with "Bold" it stays "Sans".
    for (char const* p : plain) isPlain = isPlain || MLocale::CompareStringsNoCS(styleName, MString(p)) == 0;
    if (!isPlain) familyName << " " << styleName;
  }
  // FreeType's bits are stored unchanged, so Italic and Bold must have the same values as its
  // flags.
  style = static_cast<unsigned char>(face->style_flags & (FT_STYLE_FLAG_ITALIC | FT_STYLE_FLAG_BOLD));
}

int MFontDescriptor::Compare(MFontDescriptor const& other) const {
  int const family = MLocale::CompareStringsNoCS(familyName, other.familyName);
  if (family != 0) return family;
  auto weight = [](unsigned char s) { return (s & Italic) + ((s & Bold) >> 1); };
  return weight(style) - weight(other.style);
}

// ---- MFontCharacter ----

MFontCharacter::~MFontCharacter() { delete mask; }

// Clearing valid makes GetCharacter render the glyph again at its next use.
void MFontCharacter::Reset() {
  delete mask;
  mask = nullptr;
  valid = 0;
  advanceX = advanceY = left = top = 0;
}

// ---- Loading ----

MFont::MFont() = default;

MFont::~MFont() { Clear(); }

void MFont::SetFace(FT_FaceRec_* face) { MFontDescriptor::SetFace(face); }

// Records obtained from GetCharacter must not be used after this call.
void MFont::ClearGlyphs() {
  for (MFontCharacter& record : direct_) record.Reset();
  map_.Clear();
}

// The null face makes a repeated Clear harmless, as when the destructor follows one.
void MFont::Clear() {
  ClearGlyphs();
  if (face_) FT_Done_Face(face_);
  face_ = nullptr;
}

void MFont::ThrowOpenError(int error) {
  MWordParser::ThrowInvalidContents(error == FT_Err_Unknown_File_Format ? "Unknown font file format."
                                                                        : "Invalid font file format.");
}

void MFont::Load(unsigned char* data, int size) {
  // The old face goes first, so a failed load leaves the font without a face.
  Clear();
  // FreeType would read a negative size as a huge block.
  if (!data || size < 0) ThrowOpenError(FT_Err_Invalid_Argument);
  FT_Face face = nullptr;
  // FreeType does not copy the block, so data must stay alive and unchanged as long as the face
  // does.
  int const error = FT_New_Memory_Face(static_cast<FT_Library>(Library), data, size, 0, &face);
  if (error) ThrowOpenError(error);
  // Stored before SetFace, which may throw: the face then already has an owner and Clear releases
  // it.
  face_ = face;
  SetFace(face_);
  SetMetricsEmpty();
}

void MFont::Load(MFontDescriptor& descriptor) {
  const MString path = descriptor.filePath;
  Clear();
  FT_Face face = nullptr;
  int const error = MOpenKeptFontFace(static_cast<FT_Library>(Library), path, &face);
  if (error) ThrowOpenError(error);
  face_ = face;
  SetFace(face_);
  filePath = path;
  SetMetricsEmpty();
}

void MFont::Load(MString const& name, char bold, char italic, char fallback) {
  MFontDescriptor descriptor;
  GetSystemFontDescriptor(name, bold, italic, fallback, descriptor);
  Load(descriptor);
  // Must follow the load, since the style flags of the loaded face decide what has to be imitated.
  SetStyleEmulation(bold, italic);
}

// ---- Size and imitated styles ----

void MFont::SetSize(double height, double width) {
  ClearGlyphs();
  // A size FreeType would wrap (a positive value beside a negative one), NaN, or one past 16 bits
  // is refused rather than handed on: FreeType takes a wrapped pixel count as a giant size.
  auto fits = [](double v) { return v >= 0 && v <= 65535; };
  // Stays 1 when neither branch calls FreeType, so refused sizes end in the same throw.
  int error = 1;
  // Non-negative sizes are points, passed in 1/64 units: 12.5 becomes 800. Negative ones are
  // pixels: -16 asks for 16.
  if (height >= 0 && width >= 0) {
    if (fits(height) && fits(width))
      error = FT_Set_Char_Size(face_, FT_F26Dot6(width * 64), FT_F26Dot6(height * 64), 0, 0);
  } else if (fits(-width) && fits(-height)) {
    error = FT_Set_Pixel_Sizes(face_, FT_UInt(-width), FT_UInt(-height));
  }
  if (error || face_->size->metrics.height <= 0) MThrow(0, "Unable to accept required font size.");
  FT_Size_Metrics const& m = face_->size->metrics;
  ascender_ = int(m.ascender / 64);
  // FreeType's descender is negative below the baseline: -250 / 64 truncates to -3, stored as 3.
  descent_ = -int(m.descender / 64);
  // Keeps lines from overlapping when the face reports too small a height: 15 with ascender 14 and
  // descent 3 becomes 17.
  lineHeight_ = std::max(int(m.height / 64), ascender_ + descent_);
  sizeHeight_ = height;
  sizeWidth_ = width;
}

void MFont::SetStyleEmulation(char bold, char italic) {
  ClearGlyphs();
  // 16.16 fixed point, so this is the identity. An xy of 0x4000 shifts a point right by a quarter
  // of its height, and an xx of 0x14000 widens by 1.25.
  FT_Matrix matrix{0x10000, 0, 0, 0x10000};
  if (italic && !(style & Italic)) {
    style |= Italic;
    matrix.xy = 0x4000;
    if (bold && !(style & Bold)) {
      style |= Bold;
      matrix.xx = 0x14000;
    }
  } else if (bold && !(style & Bold)) {
    style |= Bold;
    matrix.xx = 0x14000;
  } else {
    // Nothing to imitate, so the transform of the face stays as it is.
    return;
  }
  FT_Set_Transform(face_, &matrix, nullptr);
}

// ---- The glyph cache ----

void MFont::GrabCharacter(MChar c, MFontCharacter& record) {
  record.Reset();
  // Set before loading, so a character that cannot be rendered is kept as an empty record with
  // zero advance and not tried again on each use.
  record.valid = 1;
  if (!face_ || FT_Load_Char(face_, c.code, FT_LOAD_RENDER | FT_LOAD_FORCE_AUTOHINT) != 0) return;
  FT_GlyphSlot slot = face_->glyph;
  FT_Bitmap const& bitmap = slot->bitmap;
  if (bitmap.width > 0 && bitmap.rows > 0) {
    auto* mask = new MAlphaMask();
    // The record owns the mask before Create runs, so a failure there does not leak it.
    record.mask = mask;
    mask->Create({int(bitmap.width), int(bitmap.rows)});
    for (unsigned r = 0; r < bitmap.rows; ++r) {
      // The pitch may be negative, and multiplied by an unsigned row it would wrap; the cast keeps
      // the product signed.
      unsigned char const* src = bitmap.buffer + std::ptrdiff_t(r) * bitmap.pitch;
      unsigned char* dst = &mask->GetItem(0, int(r));
      if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        // Bitmap-only faces render one bit per pixel.
        for (unsigned x = 0; x < bitmap.width; ++x) dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      } else {
        std::memcpy(dst, src, bitmap.width);
      }
    }
    mask->DetectLineList();
  }
  float const advance = float(double(slot->advance.x) / 64.0) + extraAdvance;
  // Rounded up to whole pixels: 464 / 64 = 7.25 advances by 8.
  record.advanceX = int(std::ceil(advance));
  record.advanceY = int(slot->advance.y / 64);
  record.left = slot->bitmap_left;
  // Measured downwards from the top of the line: ascender 14 and bitmap top 10 give 4 when shift
  // and spacing are zero.
  record.top = ascender_ - slot->bitmap_top - baselineShift + lineSpacing / 2;
}

MFontCharacter& MFont::GetCharacter(MChar& c) {
  // Changes the caller's character too, which is why the measuring loops pass a local copy.
  if (upperCase && c.code >= 'a' && c.code <= 'z') c.code = static_cast<unsigned short>(c.code - 'a' + 'A');
  if (c.code < 256) {
    MFontCharacter& record = direct_[c.code];
    if (!record.valid) GrabCharacter(c, record);
    return record;
  }
  if (MFontCharacter** found = map_.Get(c)) return **found;
  auto* record = new MFontCharacter();
  MListItem<MFontCharacter> owner;
  owner.value = record;
  GrabCharacter(c, *record);
  map_.Add(c, owner.value);
  // Until the map has taken the record, owner holds it in case rendering or Add throws; the null
  // hands it over.
  owner.value = nullptr;
  return *record;
}

// ---- Measuring ----

int MFont::GetTextWidth(MString const& text) {
  int width = 0;
  for (int i = 0; i < text.GetLength(); ++i) {
    MChar c = text[i];
    width += GetCharacter(c).advanceX;
  }
  return width;
}

MVector2DT<int> MFont::GetTextSize(MString const& text) {
  StringSource source(text, this, 0);
  // The limits are close to the largest int, so the rectangle does not restrict the layout.
  Drawer<StringSource> drawer(MRectT<int>(0, 0, 2147483645, 2147483645), source, MSet<char>());
  return {drawer.widest, drawer.totalHeight};
}

int MFont::GetTextLengthToFit(MString const& text, int width, int* usedWidth) {
  int w = 0, taken = 0, candidate = -1, candidateWidth = 0;
  bool cut = false;
  int const n = text.GetLength();
  for (; taken < n; ++taken) {
    MChar c = text[taken];
    if (c.code <= 32) {
      // The break lies after the space, but its width is left out. With advances of 10 and width
      // 35, "ab cd" returns 3 characters and a used width of 20.
      candidate = taken + 1;
      candidateWidth = w;
      if (c.code == 10) {
        cut = true;
        break;
      }
    }
    // Other control characters are taken without adding width.
    if (c.code < 32 && c.code != 9) continue;
    int const advance = GetCharacter(c).advanceX;
    if (w + advance > width) {
      cut = true;
      break;
    }
    w += advance;
  }
  // Text that fits whole keeps its full length. Without a break candidate the word itself is cut:
  // "abcd" at width 35 gives 3.
  if (cut && candidate >= 0) {
    taken = candidate;
    w = candidateWidth;
  }
  if (usedWidth) *usedWidth = w;
  return taken;
}

int MFont::GetTextLengthToFitNWA(MString const& text, int width, int* usedWidth) {
  int w = 0, taken = 0;
  int const n = text.GetLength();
  for (; taken < n; ++taken) {
    MChar c = text[taken];
    // The line feed is not counted, unlike in GetTextLengthToFit. There is no return to a word
    // break either: "ab cd" at width 35 uses 30. The result is 0 when the first character is too
    // wide.
    if (c.code == 10) break;
    if (c.code < 32 && c.code != 9) continue;
    int const advance = GetCharacter(c).advanceX;
    if (w + advance > width) break;
    w += advance;
  }
  if (usedWidth) *usedWidth = w;
  return taken;
}

#pragma once

#include "core/MHashMap.h"
#include "core/MList.h"
#include "core/MObject.h"
#include "core/MRectT.h"
#include "core/MSet.h"
#include "core/MString.h"
#include "core/MVector2DT.h"
#include "io/MFontLibrary.h"

class MAlphaMask;
struct FT_FaceRec_;

// Names one face on disk: its file, its family and its style bits (bit 0 italic, bit 1 bold, the
// values of FreeType's style flags). The system font list and its cache are lists of these. A
// plain value; one thread at a time.
class MFontDescriptor : public MObject {
public:
  enum Style : unsigned char { Italic = 1, Bold = 2 };

  MFontDescriptor() = default;
  MFontDescriptor(MFontDescriptor const&) = default;
  MFontDescriptor& operator=(MFontDescriptor const&) = default;
  ~MFontDescriptor() override = default;

  // Family and style bits from a face. The family is the face's family name, followed by a space
  // and the style name unless that is empty or one of "regular", "italic", "bold" (any case): a
  // Light or Condensed Bold face forms a family of its own. A face without a family name throws
  // "Invalid font family name.".
  virtual void SetFace(FT_FaceRec_* face);
  // The order of the system font list: families ignoring case, then by the number of style bits
  // (regular first, bold and italic equal, bold italic last).
  int Compare(MFontDescriptor const& other) const;

  MString filePath;
  MString familyName;
  unsigned char style = 0;
};

// One cached glyph: advances in pixels, the mask's offset from the pen (left) and from the top of
// the text line (top), and the rendered coverage, owned; no mask for a glyph without pixels (a
// space) or one that could not be loaded.
struct MFontCharacter {
  MFontCharacter() = default;
  MFontCharacter(MFontCharacter const&) = delete;
  MFontCharacter& operator=(MFontCharacter const&) = delete;
  ~MFontCharacter();
  // Back to an invalid record without a mask.
  void Reset();

  char valid = 0;
  int advanceX = 0;
  int advanceY = 0;
  int left = 0;
  int top = 0;
  MAlphaMask* mask = nullptr;
};

// A FreeType face with a character size, imitated bold and italic, and a cache of rendered glyph
// masks. Load one of three ways, SetSize, then measure and draw any number of characters.
// Every load, size or emulation change empties the glyph cache, so glyph records handed out stay
// valid only until then. The font owns its face and its glyphs. FreeType's one library handle is
// MFontLibrary's (started and ended with the application module); Library and Initialized name it.
// Fonts, the system font list and its cache file are used from the main thread only.
class MFont : public MFontDescriptor {
public:
  // Alignment flags of the text layout.
  enum Alignment : char {
    AlignCenter = 1,
    AlignRight = 2,
    AlignJustify = 3,
    AlignBottom = 4,
    AlignVCenter = 8,
    SingleLine = 0x10,
  };

  // The FreeType library handle and whether it runs: the module's, under the font's names.
  static inline void*& Library = MFontLibrary::Library;
  static inline bool& Initialized = MFontLibrary::Initialized;
  // Every readable face of the font folders, sorted by Compare; filled by the first scan, emptied
  // when FreeType ends.
  static MList<MFontDescriptor, MItemType::OwnedPointer> SystemFonts;
  static bool SystemFontsScanned;
  // When false the cache file "SystemFonts.cache" is neither read nor written.
  static bool EnableSystemCache;

  MFont();
  MFont(MFont const&) = delete;
  MFont& operator=(MFont const&) = delete;
  ~MFont() override;

  void SetFace(FT_FaceRec_* face) override;
  virtual void ClearGlyphs();
  // Glyphs and face go; the descriptor's strings stay.
  virtual void Clear();
  // A face from the caller's memory, which must outlive the face. A size must be set next.
  virtual void Load(unsigned char* data, int size);
  // The face of the descriptor's file. A size must be set next.
  virtual void Load(MFontDescriptor& descriptor);
  // The system face of a family and style (GetSystemFontDescriptor), with missing styles imitated.
  virtual void Load(MString const& name, char bold, char italic, char fallback);
  // Imitates bold (a horizontal stretch by 1.25) and italic (a shear of 0.25) that the face's own
  // style bits lack, and sets those bits; never clears a bit or undoes a transform.
  virtual void SetStyleEmulation(char bold, char italic);
  // Points when both values are 0 or more (width 0: as high), pixels when one is negative.
  // Throws "Unable to accept required font size." when FreeType refuses the size.
  virtual void SetSize(double height, double width);
  // Renders one character into record. A glyph FreeType cannot load is empty and valid; only
  // running out of memory throws.
  virtual void GrabCharacter(MChar c, MFontCharacter& record);
  // The cached glyph of c, rendered on first use. With upperCase set, a-z become A-Z in c.
  virtual MFontCharacter& GetCharacter(MChar& c);

  // Sum of the advances of every character, control characters included.
  int GetTextWidth(MString const& text);
  // Width and height of the text laid out with only newlines breaking lines.
  MVector2DT<int> GetTextSize(MString const& text);
  // How many characters fit into width, breaking after the last whitespace when the text does
  // not fit (a newline ends the text and is counted); usedWidth gets their width.
  int GetTextLengthToFit(MString const& text, int width, int* usedWidth);
  // The same without word breaks: characters up to the width or the first newline (not counted).
  int GetTextLengthToFitNWA(MString const& text, int width, int* usedWidth);

  // Ends FreeType when it runs: the system font list is emptied first (MFontLibrary's close step).
  static void Close();
  // Appends the faces of the font folders to SystemFonts and sorts it; guarded.
  static void ReScanSystemFonts();
  // The face to load for a family and style, answered from "SystemFonts.cache" or by a scan.
  // Throws "Font {0} was not found in the system." or, without fallback, "Font {0} was not found
  // in the system with correct styles.".
  static void GetSystemFontDescriptor(MString const& name, char bold, char italic, char fallback, MFontDescriptor& out);

  // The height and width last passed to a successful SetSize.
  double GetSizeHeight() const { return sizeHeight_; }
  double GetSizeWidth() const { return sizeWidth_; }
  int GetAscender() const { return ascender_; }
  int GetDescent() const { return descent_; }
  int GetLineHeight() const { return lineHeight_; }
  FT_FaceRec_* GetFace() const { return face_; }

  // Adjustments the style sets: pixels added to every advance before rounding up, pixels the
  // glyphs move up, pixels added between lines (half of them above the glyphs), and capitals.
  float extraAdvance = 0;
  int baselineShift = 0;
  int lineSpacing = 0;
  char upperCase = 0;

  // Text layout (draw/MFontLayout.h).
  class StringSource;
  struct GetNextParams;
  template <class Source>
  class LineDrawer;
  template <class Source>
  class Drawer;

private:
  void SetMetricsEmpty() { ascender_ = descent_ = lineHeight_ = 0; }
  [[noreturn]] static void ThrowOpenError(int error);

  FT_FaceRec_* face_ = nullptr;
  double sizeHeight_ = 0;
  double sizeWidth_ = 0;
  MFontCharacter direct_[256];
  MHashMapT<MMapItemT<MStaticListItem<MChar>, MListItem<MFontCharacter>>, 64> map_;
  int ascender_ = 0;
  int descent_ = 0;
  int lineHeight_ = 0;
};

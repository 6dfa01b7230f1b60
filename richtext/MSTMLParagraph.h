#pragma once

#include "core/MString.h"
#include "draw/MFont.h"
#include "richtext/MSTMLItem.h"

class MSTMLObject;

// A run of text in one style, or one inline object (whose text is one space). Owns its object;
// a copy duplicates the object and shares the text.
class MSTMLWord {
public:
  MSTMLWord() = default;
  MSTMLWord(MSTMLWord const& other);
  MSTMLWord& operator=(MSTMLWord const&) = delete;
  ~MSTMLWord();

  MSTMLObject* object = nullptr;
  MString text;
  int font = -1;   // MStdFont::Enum, or -1 for the font of the paint state
  int color = -1;  // MStdColor::Enum, or -1 for the colour of the paint state
  unsigned char alpha = 255;
  bool highlight = false;
};

// Words and inline objects flowed into lines by the font layouter. The flag byte is the layout's
// alignment (low two bits: left, centred, right, justified) plus 0x10 for a single line. Always
// holds at least one word; the first word's font sets the height of an empty paragraph.
class MSTMLParagraph : public MSTMLItem {
public:
  class MSTMLParagraphDataSource;

  MSTMLItem* Duplicate() const override;
  int Prepare(MSTMLState& state, MVector2DT<int> size) override;
  int ComputeMinimalHeight(MSTMLState& state, int width, int& usedWidth) override;
  int ComputeTotallyMinimalWidth(MSTMLState& state) override;
  int ComputeTotallyMinimalHeight(MSTMLState& state) override;
  void Paint(MSTMLState& state, MRectT<int> rect, char inverted) override;
  bool IsPlastic() const override { return (flags & MFont::SingleLine) == 0; }

  // The line height of the first word's font: the height of a paragraph without lines.
  int GetEmptyHeight(MSTMLState& state) const;

  MList<MSTMLWord, MItemType::OwnedPointer> words;
  char flags = 0;
};

// The words of a paragraph as one character stream for MFont::Drawer: each word in its font
// and colour, an object word as one position whose size is the object's.
class MSTMLParagraph::MSTMLParagraphDataSource {
public:
  MSTMLParagraphDataSource(MSTMLState& state, MSTMLParagraph& paragraph);

  // Inline: the layouter asks for every character.
  bool IsFinished() { return position_ >= length_ && !NextWord(); }
  MFont* GetNextCharacter(MChar* c) {
    int const p = position_++;
    *c = bytes_ ? MChar(bytes_[p]) : units_[p];
    // A text word without a font (a drawer without a style) goes through as an empty box.
    return object_ ? nullptr : font_;
  }
  MVector2DT<int> GetObjectSize();
  void SeekToCharacter(int position);

  // The object of the word that handed out the last position, or null.
  MSTMLObject* GetCurrentObject() const;
  // The colour (alpha included) and highlight of the current word.
  MColor GetColor() const { return color_; }
  bool IsHighlighted() const { return highlight_; }

private:
  void FillState();
  // Points the character reads at the current word (none past the last word).
  void EnterWord();
  // Moves past the current word to the next one with characters; false when none is left.
  bool NextWord();

  MSTMLState* state_;
  MSTMLParagraph* paragraph_;
  int position_ = 0;   // inside the current word
  int word_ = 0;       // index of the current word
  int wordStart_ = 0;  // absolute position of the current word's first character
  // The current word's characters, read directly.
  int length_ = 0;
  char const* bytes_ = nullptr;
  MChar const* units_ = nullptr;
  MSTMLObject* object_ = nullptr;
  MFont* font_ = nullptr;
  MColor color_;
  bool highlight_ = false;
};

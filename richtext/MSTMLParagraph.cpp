// Rich-text paragraphs: the word stream of the font layouter, measuring and painting.
#include "richtext/MSTMLParagraph.h"

#include <algorithm>

#include "draw/MAlphaMask.h"
#include "draw/MDrawer.h"
#include "draw/MFontLayout.h"
#include "richtext/MSTMLObject.h"

using Source = MSTMLParagraph::MSTMLParagraphDataSource;
using Layout = MFont::Drawer<Source>;

// ---- Words ----

MSTMLWord::MSTMLWord(MSTMLWord const& other)
    : text(other.text), font(other.font), color(other.color), alpha(other.alpha), highlight(other.highlight) {
  // Each word deletes its object, so a copy needs one of its own; sharing the pointer would delete
  // it twice.
  if (other.object) object = static_cast<MSTMLObject*>(other.object->Duplicate());
}

MSTMLWord::~MSTMLWord() { delete object; }

// ---- The data source ----

Source::MSTMLParagraphDataSource(MSTMLState& state, MSTMLParagraph& paragraph) : state_(&state), paragraph_(&paragraph) {
  EnterWord();
  // FillState indexes the word list, so it must not run for a paragraph without words.
  if (word_ < paragraph.words.GetCount()) FillState();
}

void Source::EnterWord() {
  if (word_ >= paragraph_->words.GetCount()) {
    // Past the last word, length_ 0 and a null object mark the end. bytes_ and units_ keep their
    // old values there, so length_ has to be checked before they are read.
    length_ = 0;
    object_ = nullptr;
    return;
  }
  MSTMLWord const& w = *paragraph_->words.GetItems()[word_];
  length_ = w.text.GetLength();
  bytes_ = w.text.GetStaticText();
  units_ = w.text.GetUnicodeText();
  object_ = w.object;
}

void Source::FillState() {
  MSTMLWord const& w = *paragraph_->words.GetItems()[word_];
  highlight_ = w.highlight;
  // An object word sets only the highlight; font and colour stay those of the text word filled in
  // before it.
  if (w.object) return;
  MDrawer& drawer = *state_->drawer;
  // A colour of -1 means the document's default, and a font of -1 below works the same way. The
  // word's alpha then scales the colour's: 255 with a word alpha of 128 gives 128.
  color_ = w.color == -1 ? state_->color : drawer.GetColor(static_cast<MStdColor::Enum>(w.color));
  color_.alpha = static_cast<unsigned char>(((color_.alpha + 1) * w.alpha) >> 8);
  font_ = drawer.GetFont(w.font == -1 ? state_->font : static_cast<MStdFont::Enum>(w.font));
}

bool Source::NextWord() {
  int const n = paragraph_->words.GetCount();
  while (word_ < n) {
    // length_ still belongs to the word being left, so it must be added before EnterWord replaces
    // it. Empty words are passed over, and false means that the words have run out.
    wordStart_ += length_;
    ++word_;
    position_ = 0;
    EnterWord();
    if (length_ > 0) {
      FillState();
      return true;
    }
  }
  return false;
}

MSTMLObject* Source::GetCurrentObject() const { return object_; }

MVector2DT<int> Source::GetObjectSize() {
  return object_ ? object_->GetObjectSize(*state_) : MVector2DT<int>(0, 0);
}

void Source::SeekToCharacter(int p) {
  // Layouts seek forward line by line; only a new pass starts again from the first word.
  if (p < wordStart_) {
    word_ = 0;
    wordStart_ = 0;
    EnterWord();
  }
  int const n = paragraph_->words.GetCount();
  // The >= also steps over empty words. With lengths 3, 0 and 4, seeking to 3 ends in the third
  // word at position 0.
  while (word_ < n && p >= wordStart_ + length_) {
    wordStart_ += length_;
    ++word_;
    EnterWord();
  }
  position_ = p - wordStart_;
  if (word_ < n) FillState();
}

// ---- Paragraphs ----

// The word list copies each word, and a word duplicates its object.
MSTMLItem* MSTMLParagraph::Duplicate() const { return new MSTMLParagraph(*this); }

// Stands in when a layout comes out with height 0: words without any text still take one line in
// the first word's font. A paragraph with no words stays at 0.
int MSTMLParagraph::GetEmptyHeight(MSTMLState& state) const {
  if (words.GetCount() == 0) return 0;
  MFont* font = state.drawer->GetFont(static_cast<MStdFont::Enum>(words[0]->font));
  return font ? font->GetLineHeight() + font->lineSpacing : 0;
}

int MSTMLParagraph::Prepare(MSTMLState& state, MVector2DT<int> size) {
  Source source(state, *this);
  // Edges are inclusive, hence the - 1. A container can offer a height of 0 or less once earlier
  // children have used up the space, so at least one row is laid out.
  Layout layout(MRectT<int>(0, 0, std::max(size.x, 0) - 1, std::max(size.y, 1) - 1), source, flags, true);
  height = layout.totalHeight;
  if (height == 0) height = GetEmptyHeight(state);
  return height;
}

int MSTMLParagraph::ComputeMinimalHeight(MSTMLState& state, int width, int& usedWidth) {
  // Layouts move the source along as they read, so each measurement starts with a new one.
  Source source(state, *this);
  int h = Layout::ComputeMinimalHeight(source, std::max(width, 0), &usedWidth, flags);
  if (h == 0) h = GetEmptyHeight(state);
  return h;
}

int MSTMLParagraph::ComputeTotallyMinimalWidth(MSTMLState& state) {
  Source source(state, *this);
  return Layout::ComputeTotallyMinimalWidth(source, flags);
}

int MSTMLParagraph::ComputeTotallyMinimalHeight(MSTMLState& state) {
  int tallest = 0;
  for (int i = 0; i < words.GetCount(); ++i) {
    MFont* font = state.drawer->GetFont(static_cast<MStdFont::Enum>(words[i]->font));
    if (font) tallest = std::max(tallest, font->GetLineHeight() + font->lineSpacing);
  }
  return tallest != 0 ? tallest : GetEmptyHeight(state);
}

void MSTMLParagraph::Paint(MSTMLState& state, MRectT<int> rect, char inverted) {
  MDrawer& drawer = *state.drawer;
  Source source(state, *this);
  Layout layout(rect, source, flags);
  // Taken from the incoming state, before InvertRect applies this paragraph's own highlight.
  MColor box = drawer.GetColor(MStdColor::Text);
  if (inverted) box = InvertedRGB(box);
  // Comes before the early return below, so a paragraph without lines still gets its background.
  char const inner = InvertRect(state, rect, inverted, 0, 255);
  if (layout.lineCount == 0 || layout.penY > rect.bottom) return;
  MFont::GetNextParams glyph;
  while (layout.linesStarted < layout.lineCount) {
    // False means the current line has no more glyphs: start the next line, or stop after the last
    // one.
    if (!layout.GetNext(glyph)) {
      // Lines that would start below the rectangle are not painted.
      if (layout.nextLineTop > rect.bottom) return;
      layout.InitNextLine();
      if (++layout.linesStarted >= layout.lineCount) return;
      continue;
    }
    if (glyph.kind != 0) {
      // The source stands at the word the layout has just returned, so its current object belongs
      // to this glyph and must be read before the next GetNext.
      if (MSTMLObject* object = source.GetCurrentObject()) object->Paint(state, glyph.cell, inner);
      continue;
    }
    MColor c = source.GetColor();
    if (source.IsHighlighted()) {
      // Light text on a box of the text colour.
      drawer.FillRectangle(glyph.cell, box, 1);
      // Highlight and inversion cancel out: the colour is changed when exactly one of them
      // applies.
      if (!inner) c.SetMostDifferentBrightness();
    } else if (inner) {
      c.SetMostDifferentBrightness();
    }
    // A glyph without a mask draws nothing itself, but its cell has already received the highlight
    // box.
    if (glyph.mask) {
      MAlphaMask& mask = *glyph.mask;
      drawer.AlphaMask(MRectT<int>(glyph.maskX, glyph.maskY, glyph.maskX + mask.GetWidth() - 1,
                                   glyph.maskY + mask.GetHeight() - 1),
                       mask, MVector2DT<int>(0, 0), c, 1);
    }
  }
}

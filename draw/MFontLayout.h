#pragma once
// Text layout: breaks a text into lines inside a rectangle, places them (top, centre, bottom;
// left, centre, right, justified) and hands out the glyphs one by one with their positions.
//
// Sections: the plain string source; one glyph step; the line (measuring a wrapped or single line,
// handing out glyphs); the whole layout (building, preparing lines, minimal sizes).
//
// The templates are written once over a Source, which hands out positions in order:
//   bool IsFinished();                      no position left
//   MFont* GetNextCharacter(MChar* c);      the next position's character and font; null when
//                                           the position holds an embedded object
//   MVector2DT<int> GetObjectSize();        width and height of the object just handed out
//   void SeekToCharacter(int position);     moves to an absolute position
// Character classes: a newline is 10, whitespace 1 to 32, a control character below 32 other than
// tab (9). Control characters take no width and are never drawn, but occupy a position and end
// words.

#include <algorithm>

#include "draw/MFont.h"

// ---- The plain string source ----

// A text in one font; the drawer moves its position.
class MFont::StringSource {
public:
  StringSource(MString const& text, MFont* font, int position = 0) : text(text), font(font), position(position) {}

  bool IsFinished() const { return position >= text.GetLength(); }
  MFont* GetNextCharacter(MChar* c) {
    *c = text[position++];
    return font;
  }
  // A plain string holds no objects.
  MVector2DT<int> GetObjectSize() const { return {0, 0}; }
  void SeekToCharacter(int p) { position = p; }

  MString text;
  MFont* font;
  int position;
};

// ---- One glyph step ----

// One step of the glyph walk: kind 0 a glyph (its mask goes to maskX, maskY; null without pixels),
// kind 1 an embedded object that the caller draws into the cell (inclusive edges).
struct MFont::GetNextParams {
  int kind = 0;
  int maskX = 0;
  int maskY = 0;
  MAlphaMask* mask = nullptr;
  MRectT<int> cell;
};

// ---- The line ----

// The current line of a layout: its measurement and the pen that walks its glyphs.
template <class Source>
class MFont::LineDrawer {
public:
  explicit LineDrawer(Source& source) : source(&source) {}

  // Measures the next line that fits into width, from the source's position, breaking after the
  // last whitespace or '/' (or between characters when a word is wider than a whole line).
  void PreCompute(int width);
  // Measures the line up to the first newline or the end, without a width limit.
  void PreCompute();
  // The next glyph or object of the line into params; false when the line is done.
  bool GetNext(GetNextParams& params);

  int penX = 0;
  int penY = 0;
  int lineAscent = 0;
  int lineWidth = 0;
  int lineHeight = 0;
  int committedHeight = 0;
  int toDraw = 0;
  int consumed = 0;
  char newLine = 0;
  char end = 0;
  Source* source;
  int gaps = 0;
  int remainder = 0;

protected:
  // A place the line may end at, with the line's measures up to it; count -1: none.
  struct Mark {
    int count = -1;
    int width = 0, ascent = 0, height = 0, charHeight = 0, gaps = 0;
  };
  // Where a path may break: after a '/' that ends a run of slashes, never after a path's first
  // character ("/" alone, or after an opening quote or bracket) and never inside "://", where the
  // line would end on a lone "/" or "http://".
  struct PathBreaks {
    Mark pending;        // after the last '/', unless another one follows
    int previous = 0;    // the word's character before this one, 0 at its start
    int beforeRun = 0;   // the character before the current run of '/'
    bool body = false;   // the word holds a character past its opening punctuation
    bool runBody = false;
    bool sawSlash = false;  // the word holds a '/'
    void EndWord() {
      pending.count = -1;
      sawSlash = false;
      previous = 0;
      body = false;
    }
    void Settle(Mark& slash) {
      if (pending.count >= 0) slash = pending;
      pending.count = -1;
    }
    void Take(int code, Mark const& here, Mark& slash) {
      if (code == '/') {
        sawSlash = true;
        if (previous != '/') {
          beforeRun = previous;
          runBody = body;
        }
        pending = runBody && beforeRun != ':' ? here : Mark{};
      } else {
        Settle(slash);
        body = body || !(code == '"' || code == '\'' || code == '(' || code == '[' || code == '{' || code == '<');
      }
      previous = code;
    }
  };
  // One wrapped line's walk so far.
  struct Walk {
    int count = 0;
    int charHeight = 0;  // the tallest font line of the characters so far
    int wordWidth = 0;   // the word the line has reached so far
    Mark blank;          // after the last whitespace
    // After the last '/' a path may break at: a long path fills the line it starts on instead of
    // leaving it short (and, justified, spread).
    Mark slash;
    PathBreaks path;
  };
  Mark Here(Walk const& walk, int count) const;
  // Takes the next item into the line; false when the line ends before or at it.
  bool Step(int width, Walk& walk);
  // Ends the line at the place the walk chose.
  void EndLine(Walk const& walk);

  void StartMeasure() {
    lineAscent = lineWidth = lineHeight = committedHeight = toDraw = consumed = gaps = 0;
    newLine = end = 0;
  }
  static bool IsControl(int code) { return code < 32 && code != 9; }
  // Reads on from the source's position to the end of the word begun with `so far` units of
  // width: whether the whole word is wider than width. Moves the source.
  bool WordWiderThan(int soFar, int width) {
    while (soFar <= width && !source->IsFinished()) {
      MChar c;
      MFont* font = source->GetNextCharacter(&c);
      if (!font || c.code <= 32) break;
      soFar += font->GetCharacter(c).advanceX;
    }
    return soFar > width;
  }
};

template <class Source>
void MFont::LineDrawer<Source>::PreCompute(int width) {
  StartMeasure();
  Walk walk;
  while (Step(width, walk)) {
  }
  EndLine(walk);
}

template <class Source>
typename MFont::LineDrawer<Source>::Mark MFont::LineDrawer<Source>::Here(Walk const& walk, int count) const {
  return Mark{count, lineWidth, lineAscent, lineHeight, walk.charHeight, gaps};
}

template <class Source>
bool MFont::LineDrawer<Source>::Step(int width, Walk& walk) {
  if (source->IsFinished()) {
    newLine = end = 1;
    return false;
  }
  MChar c;
  MFont* font = source->GetNextCharacter(&c);
  if (!font) {
    MVector2DT<int> size = source->GetObjectSize();
    if (lineWidth + size.x > width) return false;
    lineWidth += size.x;
    lineHeight = std::max(lineHeight, size.y);
    ++walk.count;
    return true;
  }
  lineAscent = std::max(lineAscent, font->GetAscender());
  walk.charHeight = std::max(walk.charHeight, font->GetLineHeight() + font->lineSpacing);
  lineHeight = std::max(lineHeight, walk.charHeight);
  int const code = c.code;
  if (code <= 32) {
    walk.blank = Here(walk, walk.count + 1);  // the breaking whitespace itself is no gap
    walk.path.EndWord();
    if (code == 10) {
      newLine = 1;
      return false;
    }
    if (IsControl(code)) {
      ++walk.count;
      return true;
    }
    ++gaps;
  }
  int const advance = font->GetCharacter(c).advanceX;
  if (lineWidth + advance > width) {
    // A word wider than a whole line is broken here, filling this line, rather than moved whole
    // to the next: the line before it would stand almost empty, and justified its letters would
    // spread over the width. A path goes whole instead and breaks after a step on the next line:
    // cut here it would end this line on a lone "/" or "http:/".
    if (walk.blank.count >= 0 && code > 32 && code != '/' && !walk.path.sawSlash &&
        WordWiderThan(walk.wordWidth + advance, width))
      walk.blank.count = -1;
    // A '/' that does not fit still joins the run of slashes before it: no break inside "//".
    if (code != '/') walk.path.Settle(walk.slash);
    return false;
  }
  lineWidth += advance;
  walk.wordWidth = code > 32 ? walk.wordWidth + advance : 0;
  ++walk.count;
  if (code > 32) walk.path.Take(code, Here(walk, walk.count), walk.slash);
  return true;
}

template <class Source>
void MFont::LineDrawer<Source>::EndLine(Walk const& walk) {
  Mark const* at = nullptr;
  if (!end && walk.slash.count > 0 && walk.slash.count > walk.blank.count - 1) {
    at = &walk.slash;
    toDraw = consumed = walk.slash.count;
  } else if (end || walk.blank.count < 0) {
    toDraw = consumed = walk.count;
    committedHeight = walk.charHeight;
  } else {
    at = &walk.blank;
    consumed = walk.blank.count;
    toDraw = walk.blank.count - 1;
  }
  if (at) {
    gaps = at->gaps;
    lineWidth = at->width;
    lineAscent = at->ascent;
    lineHeight = at->height;
    committedHeight = at->charHeight;
  }
  if (committedHeight == 0) lineAscent = lineHeight - 1;
}

template <class Source>
void MFont::LineDrawer<Source>::PreCompute() {
  StartMeasure();
  int count = 0, charHeight = 0;
  MChar last;
  for (;;) {
    if (source->IsFinished()) {
      newLine = end = 1;
      // Trailing whitespace is not drawn, though its advance stays in the width.
      if (count > 0 && last.code >= 1 && last.code <= 32) --count;
      break;
    }
    MChar c;
    MFont* font = source->GetNextCharacter(&c);
    last = c;
    if (!font) {
      MVector2DT<int> size = source->GetObjectSize();
      last = MChar(0);
      lineWidth += size.x;
      lineHeight = std::max(lineHeight, size.y);
      ++count;
      continue;
    }
    if (c.code == 10) {
      newLine = 1;
      break;
    }
    lineAscent = std::max(lineAscent, font->GetAscender());
    charHeight = std::max(charHeight, font->GetLineHeight() + font->lineSpacing);
    lineHeight = std::max(lineHeight, charHeight);
    if (c.code == 32 || c.code == 9) ++gaps;
    if (!IsControl(c.code)) lineWidth += font->GetCharacter(c).advanceX;
    ++count;
  }
  toDraw = consumed = count;
  committedHeight = charHeight;
  if (committedHeight == 0) lineAscent = lineHeight - 1;
}

template <class Source>
bool MFont::LineDrawer<Source>::GetNext(GetNextParams& params) {
  for (;;) {
    if (source->IsFinished() || toDraw <= 0) return false;
    MChar c;
    MFont* font = source->GetNextCharacter(&c);
    --toDraw;
    int advance;
    if (!font) {
      MVector2DT<int> size = source->GetObjectSize();
      params.kind = 1;
      params.mask = nullptr;
      params.maskX = penX;
      params.maskY = penY;
      advance = size.x;
      params.cell = MRectT<int>(penX, penY, penX + advance - 1, penY + lineHeight - 1);
      penX += advance;
      return true;
    }
    if (IsControl(c.code)) continue;
    MFontCharacter& glyph = font->GetCharacter(c);
    params.kind = 0;
    params.mask = glyph.mask;
    if (glyph.mask) {
      params.maskX = penX + glyph.left;
      // Baselines of mixed fonts line up on the line's ascent.
      params.maskY = penY + glyph.top + lineAscent - font->GetAscender();
    }
    advance = glyph.advanceX;
    if (c.code <= 32 && gaps > 0) {
      int const share = remainder / gaps;
      advance += share;
      remainder -= share;
      --gaps;
    }
    params.cell = MRectT<int>(penX, penY, penX + advance - 1, penY + lineHeight - 1);
    penX += advance;
    penY += glyph.advanceY;
    return true;
  }
}

// ---- The whole layout ----

// A text laid out in a rectangle: the constructor measures every line, places the block
// vertically and prepares the first line; the caller then takes glyphs with GetNext until it
// answers false and calls InitNextLine for the next line. Built for one text and used once; it
// moves the source's position, and the fonts must not change size or face meanwhile.
template <class Source>
class MFont::Drawer : public MFont::LineDrawer<Source> {
  using Line = MFont::LineDrawer<Source>;

public:
  // Measures every line and places the block; then, unless only measuring, prepares the first
  // line for GetNext.
  Drawer(MRectT<int> rect, Source& source, MSet<char> flags, bool measureOnly = false);

  // Prepares the next line and its horizontal place; nothing when the text is used up.
  void InitNextLine();

  // The width of the widest word (runs of items above code 32; objects count with their width).
  static int ComputeLongestWordWidth(Source& source);
  // The narrowest width at which the text stays within maxHeight; with SingleLine the widest
  // line when only newlines break lines.
  static int ComputeMinimalWidth(Source& source, int maxHeight, MSet<char> flags);
  // The height of the text wrapped into width; usedWidth gets the widest line.
  static int ComputeMinimalHeight(Source& source, int width, int* usedWidth, MSet<char> flags);
  // The longest word, or with SingleLine the width of the single line.
  static int ComputeTotallyMinimalWidth(Source& source, MSet<char> flags);

  MRectT<int> rect;
  int nextLineTop = 0;
  int width = 0;
  int height = 0;
  int consumedTotal = 0;
  int totalHeight = 0;
  int widest = 0;
  int lineCount = 0;
  int linesStarted = 0;
  MSet<char> flags;

private:
  bool IsSingleLine() const { return (flags.GetValue() & SingleLine) != 0; }
  // Whether only whitespace follows the position to the end of the text: the line before it is
  // the text's last (a paragraph or a text ending in a blank). Moves the source. Remembers how
  // far it read, so that the lines of one layout read each blank once.
  bool OnlyBlanksFrom(int position);

  int blanksFrom_ = -1;
  int blanksTo_ = -1;  // [blanksFrom_, blanksTo_) read as blanks
  bool blanksToEnd_ = false;
};

template <class Source>
bool MFont::Drawer<Source>::OnlyBlanksFrom(int position) {
  if (position >= blanksFrom_ && position <= blanksTo_) return blanksToEnd_;
  blanksFrom_ = blanksTo_ = position;
  this->source->SeekToCharacter(position);
  for (;;) {
    if (this->source->IsFinished()) return blanksToEnd_ = true;
    MChar c;
    if (!this->source->GetNextCharacter(&c) || c.code > 32) return blanksToEnd_ = false;
    ++blanksTo_;
  }
}

template <class Source>
MFont::Drawer<Source>::Drawer(MRectT<int> r, Source& s, MSet<char> f, bool measureOnly)
    : Line(s), rect(r), flags(f) {
  width = rect.right - rect.left + 1;
  height = rect.bottom - rect.top + 1;
  this->gaps = this->remainder = 0;
  if (IsSingleLine()) {
    lineCount = 1;
    s.SeekToCharacter(0);
    this->PreCompute();
    totalHeight = this->lineHeight;
    widest = this->lineWidth;
  } else {
    int position = 0;
    for (;;) {
      s.SeekToCharacter(position);
      this->PreCompute(width);
      if (this->consumed == 0) break;
      ++lineCount;
      totalHeight += this->lineHeight;
      widest = std::max(widest, this->lineWidth);
      position += this->consumed;
    }
  }
  int const v = flags.GetValue();
  int start = 0;
  if (v & AlignVCenter)
    start = (height - totalHeight) / 2;
  else if (v & AlignBottom)
    start = height - totalHeight;
  // Text taller than the rectangle starts at its top.
  if (start < 0) start = 0;
  nextLineTop = rect.top + start;
  consumedTotal = 0;
  linesStarted = 0;
  if (!measureOnly) InitNextLine();
}

template <class Source>
void MFont::Drawer<Source>::InitNextLine() {
  this->source->SeekToCharacter(consumedTotal);
  if (IsSingleLine())
    this->end = 1;  // the measurement of the constructor, the only line
  else
    this->PreCompute(width);
  if (this->consumed == 0) return;
  consumedTotal += this->consumed;
  this->penY = nextLineTop;
  this->remainder = 0;
  int const align = flags.GetValue() & AlignJustify;
  int offset = 0;
  if (align == AlignCenter)
    offset = (width - this->lineWidth + 1) >> 1;
  else if (align == AlignRight)
    offset = width - this->lineWidth;
  else if (align == AlignJustify && !this->end && !this->newLine && !OnlyBlanksFrom(consumedTotal)) {
    // The spare width goes between the words only: letters keep their own advance, so a short
    // line (before a long path, say) never spreads the letters of its words.
    this->remainder = this->gaps > 0 ? width - this->lineWidth : 0;
  }
  this->penX = rect.left + offset;
  this->source->SeekToCharacter(consumedTotal - this->consumed);
  nextLineTop += this->lineHeight;
}

template <class Source>
int MFont::Drawer<Source>::ComputeLongestWordWidth(Source& source) {
  source.SeekToCharacter(0);
  int longest = 0, word = 0;
  while (!source.IsFinished()) {
    MChar c;
    MFont* font = source.GetNextCharacter(&c);
    if (!font) {
      word += source.GetObjectSize().x;
    } else if (c.code > 32) {
      word += font->GetCharacter(c).advanceX;
    } else {
      word = 0;
      continue;
    }
    longest = std::max(longest, word);
  }
  return longest;
}

template <class Source>
int MFont::Drawer<Source>::ComputeMinimalHeight(Source& source, int w, int* usedWidth, MSet<char> f) {
  Drawer d(MRectT<int>(0, 0, w - 1, 2147483646), source, f, true);
  if (usedWidth) *usedWidth = d.widest;
  return d.totalHeight;
}

template <class Source>
int MFont::Drawer<Source>::ComputeTotallyMinimalWidth(Source& source, MSet<char> f) {
  if (!(f.GetValue() & SingleLine)) return ComputeLongestWordWidth(source);
  Drawer d(MRectT<int>(0, 0, 2147483645, 2147483645), source, f, true);
  return d.widest;
}

template <class Source>
int MFont::Drawer<Source>::ComputeMinimalWidth(Source& source, int maxHeight, MSet<char> f) {
  if (f.GetValue() & SingleLine) {
    Drawer d(MRectT<int>(0, 0, 2147483645, 2147483645), source, MSet<char>(), true);
    return d.widest;
  }
  int lo = ComputeLongestWordWidth(source);
  int hi;
  {
    Drawer d(MRectT<int>(0, 0, 2147483645, 2147483646), source, MSet<char>(), true);
    hi = d.widest;
  }
  while (hi - lo > 1) {
    int const mid = lo + (hi - lo) / 2;
    Drawer d(MRectT<int>(0, 0, mid - 1, 2147483646), source, MSet<char>(), true);
    if (d.totalHeight <= maxHeight)
      hi = d.widest;
    else
      lo = mid;
  }
  return hi;
}

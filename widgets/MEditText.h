#pragma once

#include <memory>
#include <vector>

#include "core/MString.h"
#include "draw/MDrawer.h"
#include "widgets/MEdit.h"

class MFont;

// Text measurement of an edit outside its paint: the drawer the control measures with and the
// font of its standard font. Without a style or font every width is 0 and lines end only at line
// feeds.
class MEditMeasure {
public:
  explicit MEditMeasure(MControl& control);
  ~MEditMeasure();
  explicit MEditMeasure(MFont* font) : font_(font) {}

  // Width of `count` characters from `start`.
  static int Width(MFont* font, MString const& text, int start, int count);
  // The first position in [from, end] from which the characters up to end are at most width
  // pixels wide; measures only about as many characters as fit, however long the text.
  static int StartToFit(MFont* font, MString const& text, int from, int end, int width);
  // The characters from start that cover width pixels: those that fit and the one cut at the
  // edge; measures only about as many characters as fit.
  static int RunToShow(MFont* font, MString const& text, int start, int width);
  int Width(MString const& text, int start, int count) const { return Width(font_, text, start, count); }
  // Characters from `start` that fit into `width` pixels, without word breaks, up to a line feed.
  int FitNoBreak(MString const& text, int start, int width) const;
  // GetTextLengthToFit of the text from `start`, measuring only as far as the answer needs.
  int Fit(MString const& text, int start, int width) const;
  int LineHeight() const;

private:
  std::unique_ptr<MDrawer> drawer_;
  MFont* font_ = nullptr;
};

namespace MEditLayout {
// One visual line from `pos` (wrapped at `width` pixels, or up to the next line feed), with its
// width when not wrapping; answers where the next line starts. Wrapping always advances, and a
// word wider than the field is cut without losing the character at the cut.
int NextLine(MEditMeasure const& measure, MString const& text, int width, bool wrap, int pos, MEdit::MEditLine& line,
             int* lineWidth);
// Every line of the text, with each line's width (0 when wrapping); an empty text has one empty
// line and a final line feed is followed by one.
void Layout(MEditMeasure const& measure, MString const& text, int width, bool wrap, std::vector<MEdit::MEditLine>& lines,
            std::vector<int>& widths);
// The same after `delta` characters were inserted (above 0) or removed (below 0) at `index` of
// a text the lines were laid out for: only the edited paragraph's lines up to the first line
// that starts as before are laid out again, the rest shift.
void Update(MEditMeasure const& measure, MString const& text, int width, bool wrap, std::vector<MEdit::MEditLine>& lines,
            std::vector<int>& widths, int index, int delta);
// Where the character a user sees at (before) index ends (starts): a surrogate pair, a character with
// its combining marks, characters joined by U+200D, or a flag's two regional indicators move and go
// as one.
int NextCharacter(MString const& text, int index);
int PreviousCharacter(MString const& text, int index);
// Unit-for-unit equality.
bool SameText(MString const& a, MString const& b);
}  // namespace MEditLayout

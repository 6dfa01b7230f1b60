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
// Visual lines of a text wrapped at `width` pixels. Every line advances by at least one
// character, and a word wider than the field is cut without losing the character at the cut.
void Wrap(MEditMeasure const& measure, MString const& text, int width, std::vector<MEdit::MEditLine>& lines);
// Lines ending only at line feeds; answers the widest line's width.
int SplitAtLineFeeds(MEditMeasure const& measure, MString const& text, std::vector<MEdit::MEditLine>& lines);
// Unit-for-unit equality.
bool SameText(MString const& a, MString const& b);
}  // namespace MEditLayout

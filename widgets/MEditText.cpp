#include "widgets/MEditText.h"

#include <algorithm>

#include "draw/MDrawer.h"
#include "draw/MFont.h"
#include "gui/MRenderer.h"

MEditMeasure::MEditMeasure(MControl& control) : drawer_(MRenderer::DrawerForMeasuring(control)) {
  if (drawer_) font_ = drawer_->GetFont(static_cast<MStdFont::Enum>(control.Font));
}

MEditMeasure::~MEditMeasure() = default;

int MEditMeasure::Width(MFont* font, MString const& text, int start, int count) {
  count = std::min(count, text.GetLength() - start);
  if (!font || count <= 0 || start < 0) return 0;
  return font->GetTextWidth(text.GetSubString(start, count));
}

int MEditMeasure::FitNoBreak(MString const& text, int start, int width) const {
  int const rest = text.GetLength() - start;
  if (rest <= 0) return 0;
  if (!font_) {
    int const feed = text.Search(MChar(10), start);
    return feed < 0 ? rest : feed - start;
  }
  return font_->GetTextLengthToFitNWA(text.GetSubString(start, rest), width, nullptr);
}

int MEditMeasure::Fit(MString const& text, int start, int width) const {
  int const rest = text.GetLength() - start;
  if (rest <= 0) return 0;
  if (!font_) {
    int const feed = text.Search(MChar(10), start);
    return feed < 0 ? rest : feed - start + 1;
  }
  // The answer depends only on the characters up to the first that does not fit: measure a
  // window and widen it only while all of it fits, so a long text is not copied per line.
  for (int window = 256;; window *= 4) {
    int const n = std::min(window, rest);
    MString const part = text.GetSubString(start, n);
    int const count = font_->GetTextLengthToFit(part, width, nullptr);
    if (count < n || n == rest || part[n - 1].code == 10) return count;
  }
}

int MEditMeasure::LineHeight() const { return font_ ? std::max(1, font_->GetLineHeight()) : 1; }

namespace MEditLayout {

void Wrap(MEditMeasure const& measure, MString const& text, int width, std::vector<MEdit::MEditLine>& lines) {
  int const length = text.GetLength();
  int pos = 0;
  while (pos < length) {
    int run = measure.Fit(text, pos, width);
    int line = run;
    if (run <= 0) {
      // Not even one character fits: show it alone rather than stall.
      run = line = 1;
    } else {
      MChar const last = text[pos + run - 1];
      bool const remains = pos + run < length;
      // A run cut inside a word keeps its last character; the break character belongs to no line.
      if ((remains && last.code <= 32) || (!remains && last.code == 10)) line = run - 1;
    }
    lines.push_back(MEdit::MEditLine{pos, line});
    pos += run;
  }
  if (length > 0 && text[length - 1].code == 10) lines.push_back(MEdit::MEditLine{length, 0});
}

int SplitAtLineFeeds(MEditMeasure const& measure, MString const& text, std::vector<MEdit::MEditLine>& lines) {
  int const length = text.GetLength();
  int widest = 0;
  int pos = 0;
  while (pos < length) {
    int feed = text.Search(MChar(10), pos);
    if (feed < 0) feed = length;
    lines.push_back(MEdit::MEditLine{pos, feed - pos});
    widest = std::max(widest, measure.Width(text, pos, feed - pos));
    pos = feed + 1;
  }
  if (length > 0 && text[length - 1].code == 10) lines.push_back(MEdit::MEditLine{length, 0});
  return widest;
}

bool SameText(MString const& a, MString const& b) {
  int const n = a.GetLength();
  if (n != b.GetLength()) return false;
  for (int i = 0; i < n; ++i)
    if (a[i].code != b[i].code) return false;
  return true;
}

}  // namespace MEditLayout

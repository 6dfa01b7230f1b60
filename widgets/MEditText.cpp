#include "widgets/MEditText.h"

#include <algorithm>

#include "core/MUTF8Forms.h"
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

int MEditMeasure::StartToFit(MFont* font, MString const& text, int from, int end, int width) {
  if (!font || end <= from) return std::max(from, end);
  auto fits = [&](int start) { return Width(font, text, start, end - start) <= width; };
  // The usual case, a view that already fits: one measurement of what shows.
  if (end - from <= 1024 && fits(from)) return from;
  // Widths add up, so the fitting starts are one range ending at end: widen a window back from
  // end until it no longer fits, then bisect inside it.
  int good = end;
  int step = 64;
  for (;;) {
    int const probe = std::max(from, end - step);
    if (!fits(probe)) {
      int bad = probe;
      while (good - bad > 1) {
        int const mid = bad + (good - bad) / 2;
        (fits(mid) ? good : bad) = mid;
      }
      return good;
    }
    if (probe == from) return from;
    good = probe;
    step *= 2;
  }
}

int MEditMeasure::RunToShow(MFont* font, MString const& text, int start, int width) {
  int const rest = text.GetLength() - start;
  if (rest <= 0) return 0;
  if (!font) return rest;
  for (int window = 256;; window *= 4) {
    int const n = std::min(window, rest);
    int const count = font->GetTextLengthToFitNWA(text.GetSubString(start, n), width, nullptr);
    if (count < n || n == rest) return std::min(rest, count + 1);
  }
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

int NextLine(MEditMeasure const& measure, MString const& text, int width, bool wrap, int pos, MEdit::MEditLine& line,
             int* lineWidth) {
  int const length = text.GetLength();
  if (!wrap) {
    int feed = text.Search(MChar(10), pos);
    if (feed < 0) feed = length;
    line = MEdit::MEditLine{pos, feed - pos};
    if (lineWidth) *lineWidth = measure.Width(text, pos, feed - pos);
    return std::min(length, feed + 1);
  }
  int run = measure.Fit(text, pos, width);
  int shown = run;
  if (run <= 0) {
    // Not even one character fits: show it alone rather than stall.
    run = shown = 1;
  } else {
    MChar const last = text[pos + run - 1];
    bool const remains = pos + run < length;
    // A run cut inside a word keeps its last character; the break character belongs to no line.
    if ((remains && last.code <= 32) || (!remains && last.code == 10)) shown = run - 1;
  }
  line = MEdit::MEditLine{pos, shown};
  if (lineWidth) *lineWidth = 0;
  return pos + run;
}

namespace {

// The empty line after a final line feed, and the single empty line of an empty text.
void AddEnd(MString const& text, std::vector<MEdit::MEditLine>& lines, std::vector<int>& widths) {
  int const length = text.GetLength();
  if (lines.empty() || (length > 0 && text[length - 1].code == 10)) {
    lines.push_back(MEdit::MEditLine{length, 0});
    widths.push_back(0);
  }
}

}  // namespace

void Layout(MEditMeasure const& measure, MString const& text, int width, bool wrap, std::vector<MEdit::MEditLine>& lines,
            std::vector<int>& widths) {
  lines.clear();
  widths.clear();
  int const length = text.GetLength();
  MEdit::MEditLine line;
  int w = 0;
  for (int pos = 0; pos < length;) {
    pos = NextLine(measure, text, width, wrap, pos, line, &w);
    lines.push_back(line);
    widths.push_back(w);
  }
  AddEnd(text, lines, widths);
}

void Update(MEditMeasure const& measure, MString const& text, int width, bool wrap, std::vector<MEdit::MEditLine>& lines,
            std::vector<int>& widths, int index, int delta) {
  int const length = text.GetLength();
  // A paragraph is laid out independently of what stands before it; lines before the edited
  // paragraph keep their places.
  int paragraph = std::clamp(index, 0, length);
  while (paragraph > 0 && text[paragraph - 1].code != 10) --paragraph;
  auto const firstIt = std::lower_bound(lines.begin(), lines.end(), paragraph,
                                        [](MEdit::MEditLine const& l, int start) { return l.Start < start; });
  std::size_t const first = static_cast<std::size_t>(firstIt - lines.begin());
  std::vector<MEdit::MEditLine> fresh;
  std::vector<int> freshWidths;
  int const settled = index + std::max(0, delta);
  int const oldLength = length - delta;
  std::size_t old = first;
  bool resynced = false;
  MEdit::MEditLine line;
  int w = 0;
  for (int pos = paragraph; pos < length;) {
    if (pos >= settled) {
      // From a start past the edit on, the old lines hold, shifted by delta.
      while (old < lines.size() && lines[old].Start + delta < pos) ++old;
      if (old < lines.size() && lines[old].Start + delta == pos && lines[old].Start < oldLength) {
        resynced = true;
        break;
      }
    }
    pos = NextLine(measure, text, width, wrap, pos, line, &w);
    fresh.push_back(line);
    freshWidths.push_back(w);
  }
  std::vector<MEdit::MEditLine> tail;
  std::vector<int> tailWidths;
  if (resynced) {
    for (std::size_t i = old; i < lines.size(); ++i) tail.push_back(MEdit::MEditLine{lines[i].Start + delta, lines[i].Length});
    tailWidths.assign(widths.begin() + static_cast<std::ptrdiff_t>(std::min(old, widths.size())), widths.end());
  }
  lines.resize(first);
  widths.resize(std::min(first, widths.size()));
  lines.insert(lines.end(), fresh.begin(), fresh.end());
  widths.insert(widths.end(), freshWidths.begin(), freshWidths.end());
  lines.insert(lines.end(), tail.begin(), tail.end());
  widths.insert(widths.end(), tailWidths.begin(), tailWidths.end());
  if (!resynced) AddEnd(text, lines, widths);
}

bool SameText(MString const& a, MString const& b) {
  int const n = a.GetLength();
  if (n != b.GetLength()) return false;
  for (int i = 0; i < n; ++i)
    if (a[i].code != b[i].code) return false;
  return true;
}

namespace {

constexpr unsigned short ZeroWidthJoiner = 0x200D;

// The first unit of the code point whose last unit is at index (a pair's high half).
int CodePointStart(MString const& text, int index) {
  return index > 0 && text[index].IsLowSurrogate() && text[index - 1].IsHighSurrogate() ? index - 1 : index;
}

long CodePointAt(MString const& text, int index) {
  int length = 1;
  return MUTF8Forms::CodePointAt(text, index, text.GetLength(), length);
}

int CodePointLength(MString const& text, int index) {
  int length = 1;
  MUTF8Forms::CodePointAt(text, index, text.GetLength(), length);
  return length;
}

// A code point that stays with the one before it: a combining mark, a joiner, a skin tone
// (U+1F3FB-U+1F3FF).
bool Extends(MString const& text, int index) {
  MChar const c = text[index];
  if (c.IsCombiningMark() || c.code == ZeroWidthJoiner) return true;
  long const code = CodePointAt(text, index);
  return code >= 0x1F3FB && code <= 0x1F3FF;
}

// A regional indicator (U+1F1E6-U+1F1FF) at index: two of them make one flag.
bool IsRegionalIndicator(MString const& text, int index) {
  if (index < 0) return false;
  long const code = CodePointAt(text, index);
  return code >= 0x1F1E6 && code <= 0x1F1FF;
}

}  // namespace

int NextCharacter(MString const& text, int index) {
  int const n = text.GetLength();
  if (index >= n) return n;
  int p = index + CodePointLength(text, index);
  if (IsRegionalIndicator(text, index) && p < n && IsRegionalIndicator(text, p)) p += 2;
  // What follows a joiner is joined to the character before it.
  while (p < n && (Extends(text, p) || text[p - 1].code == ZeroWidthJoiner)) p += CodePointLength(text, p);
  return p;
}

int PreviousCharacter(MString const& text, int index) {
  if (index <= 0) return 0;
  int p = CodePointStart(text, std::min(index, text.GetLength()) - 1);
  if (IsRegionalIndicator(text, p)) {
    // Indicators pair from the start of their run: after an odd count of them, this one is the
    // second half of a flag.
    int before = 0;
    while (p - 2 * (before + 1) >= 0 && IsRegionalIndicator(text, p - 2 * (before + 1))) ++before;
    if (before % 2 == 1) p -= 2;
  }
  while (p > 0 && (Extends(text, p) || text[p - 1].code == ZeroWidthJoiner)) p = CodePointStart(text, p - 1);
  return p;
}

}  // namespace MEditLayout

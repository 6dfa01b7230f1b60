// Measuring and painting of caption content.
#include <algorithm>

#include "core/MError.h"
#include "draw/MAlphaMask.h"
#include "draw/MBitmap.h"
#include "draw/MClipRect.h"
#include "draw/MDrawer.h"
#include "draw/MFont.h"
#include "draw/MFontLayout.h"
#include "richtext/MContent.h"
#include "richtext/MSTML.h"
#include "richtext/MSTMLSize.h"

// The font may be null: only branches that lay out text pass it through Require, so a content with
// just a picture is measured and painted without one. bx and by are the border of one side, which
// is why the measuring methods take off and add back twice their value.
struct MContentData::Metrics {
  MFont* font;
  int bx;
  int by;
};

namespace {

// Rectangles are inclusive, so a layout from top 0 to this bottom has height 2147483647, the
// largest int. One more would overflow when the height is taken as bottom - top + 1.
constexpr int LayoutLimit = 2147483646;

using TextDrawer = MFont::Drawer<MFont::StringSource>;

MFont& Require(MFont* font) {
  if (!font) MThrow(1, "The drawer has no font for the content.");
  return *font;
}

MStdFont::Enum FontOf(int font) { return static_cast<MStdFont::Enum>(font); }

// A single line wider than its rectangle: the most of it that leaves room for "..." after it, so
// that the cut shows rather than falling mid-letter at the edge. Any other text is drawn whole.
MString FittedLine(MFont& font, MString const& text, MSet<char> alignment, int width) {
  // Text without the single-line flag is returned as it is, however wide, since the layout may
  // wrap it.
  if (!(alignment.GetValue() & MFont::SingleLine)) return text;
  int used = 0;
  // fits doubles as the index of the first character that no longer fits, so it has to be compared
  // with the length before it may index the text.
  int const fits = font.GetTextLengthToFitNWA(text, width, &used);
  // The line ends at the first newline; the layout draws nothing after it.
  if (fits >= text.GetLength() || text[fits].code == 10) return text;
  MString const dots("...");
  // Measures again with the width of the dots taken off: in a width of 100 with dots 12 wide, the
  // text itself gets 88.
  int keep = font.GetTextLengthToFitNWA(text, width - font.GetTextWidth(dots), &used);
  // The cut can fall inside a surrogate pair, and a lone high half is not a character, so it is
  // dropped. The loop after it drops blanks and control characters at the end, so that "Open file"
  // cut behind "Open " becomes "Open..." without a gap.
  if (keep > 0 && text[keep - 1].IsHighSurrogate()) --keep;
  while (keep > 0 && text[keep - 1].code <= 32) --keep;
  MString shown = text.GetSubString(0, keep);
  return shown << dots;
}

int Width(MRectT<int> const& rect) { return rect.right - rect.left + 1; }

// ((alpha + 1) * opacity) >> 8
unsigned char ScaleAlpha(unsigned char alpha, unsigned char opacity) {
  // The + 1 makes full opacity exact: alpha 128 with opacity 255 gives 129 * 255 >> 8 = 128, and
  // alpha 255 with opacity 128 gives 128. Opacity 0 gives 0 for every alpha.
  return static_cast<unsigned char>(((alpha + 1) * opacity) >> 8);
}

}  // namespace

MContentData::Metrics MContentData::Measure(MDrawer& drawer) const {
  int const k = kinds.GetValue();
  Metrics m;
  m.font = drawer.GetFont(FontOf(font));
  // The kind bit, not the value, tells whether the content has a border of its own. An explicit
  // border of 0 therefore stays 0 and is not replaced by the one of the style.
  m.bx = (k & KindBorderX) ? borderX : drawer.GetMetrics(MStyleMetrics::XBorderInMContent);
  m.by = (k & KindBorderY) ? borderY : drawer.GetMetrics(MStyleMetrics::YBorderInMContent);
  return m;
}

// Callers treat null as a content without a picture: a picture that resolves to nothing takes no
// room and adds no gap beside the text.
MBaseBitmap* MContentData::ResolvePicture(MContent const& content, MDrawer& drawer) const {
  if (!(kinds.GetValue() & KindPicture)) return nullptr;
  return content.GetBitmap(drawer);
}

void MContentData::AlignedBlt(MDrawer& drawer, MRectT<int> const& rect, MBaseBitmap& image,
                              MSet<unsigned char> alignment, int op) const {
  // Inclusive source rectangle: an image of 16 x 16 is copied from (0, 0) to (15, 15).
  MRectT<int> const whole(0, 0, image.GetWidth() - 1, image.GetHeight() - 1);
  if (auto* mask = dynamic_cast<MAlphaMask*>(&image)) {
    MColor color = drawer.GetColor(static_cast<MStdColor::Enum>(pictureColor));
    color.alpha = ScaleAlpha(color.alpha, pictureOpacity);
    drawer.AlignedBlt<MAlphaMask, MColor>(rect, *mask, whole, alignment, color, op);
  } else if (auto* bitmap = dynamic_cast<MBitmap*>(&image)) {
    // A bitmap brings its own colours, so only the alpha of the shape colour is used, scaled by
    // the picture's opacity. A mask has no colours and is filled with pictureColor. An image of
    // neither class draws nothing.
    unsigned char const opacity = ScaleAlpha(drawer.GetColor(MStdColor::Shape).alpha, pictureOpacity);
    drawer.AlignedBlt<MBitmap, unsigned char>(rect, *bitmap, whole, alignment, opacity, op);
  }
}

// Works from the outside in: places the outer box, takes off the borders, clips, then draws by
// kind. A custom content goes before a document, and a document before text and picture; the
// measuring methods test the kinds in the same order and have to stay in step with it.
void MContentData::Paint(MContent& content, MDrawer& drawer, MRectT<int> const& given) {
  Metrics const m = Measure(drawer);
  int const k = kinds.GetValue();
  MRectT<int> rect = given;
  MColor color = textColor == -1 ? explicitTextColor : drawer.GetColor(static_cast<MStdColor::Enum>(textColor));
  color.alpha = ScaleAlpha(color.alpha, textOpacity);
  if (placement != 5) {
    int const width = rect.right - rect.left + 1, height = rect.bottom - rect.top + 1;
    // Takes the height at the full width first and then the narrowest width that keeps this
    // height, so the box hugs wrapped text. Text that needs two lines at width 200 but still fits
    // two lines at 120 is placed as a box 120 wide. The minimum with the given size keeps the box
    // from growing past the rectangle.
    int const h = GetHeight(content, drawer, width, nullptr);
    int const w = GetWidth(content, drawer, h);
    rect = MAlignment::GetAlignedRectIfNecessary(placement, rect, MVector2DT<int>(std::min(width, w), std::min(height, h)));
  }
  // Comes after the placement because GetHeight and GetWidth return outer sizes, with the borders
  // in them.
  rect.left += m.bx;
  rect.right -= m.bx;
  rect.top += m.by;
  rect.bottom -= m.by;

  MClipRect clip(drawer);
  // Clips to the given rectangle and not to the inner one, so content that overruns its inner area
  // may still show in the border. With an empty clip, neither callbacks nor custom objects are
  // called.
  clip.Set(given, 1);
  if (clip.Empty) return;

  // The paint callback wins over a custom object. The return stands even when neither is set, so
  // text or picture bits beside KindCustom have no effect.
  if (k & KindCustom) {
    if (paintCallback)
      paintCallback(content, drawer, rect);
    else if (customObject)
      customObject->Paint(content, drawer, rect);
    return;
  }
  if (k & KindDocument) {
    // Only the explicit colour is handed over; a colour with alpha 0 makes the document take the
    // drawer's text colour.
    if (document) document->Paint(drawer, rect, 0, FontOf(font), textColor == -1 ? color : MColor(0, 0, 0, 0));
    return;
  }
  MBaseBitmap* picture = ResolvePicture(content, drawer);
  bool const hasText = (k & KindText) != 0;
  if (hasText && picture) {
    MString const shown = content.GetText();
    int const s = GetSpaceBetweenTextAndBitmap(drawer);
    int const bw = picture->GetWidth(), bh = picture->GetHeight();
    MRectT<int> textRect = rect, pictureRect = rect;
    switch (textSide) {
      case MSide::Left:
        // With rect from 0 to 99, a gap of 4 and a picture 16 wide, the text ends at 99 - 4 - 16 =
        // 79 and the picture covers 84 to 99, which leaves 80 to 83 free. The other sides mirror
        // this or do the same with heights.
        textRect.right = rect.right - s - bw;
        pictureRect.left = rect.right - bw + 1;
        break;
      case MSide::Right:
        textRect.left = rect.left + s + bw;
        pictureRect.right = rect.left + bw - 1;
        break;
      case MSide::Top:
        textRect.bottom = rect.bottom - s - bh;
        pictureRect.top = rect.bottom - bh + 1;
        break;
      case MSide::Bottom:
        textRect.top = rect.top + s + bh;
        pictureRect.bottom = rect.top + bh - 1;
        break;
      default:
        return;
    }
    MFont& f = Require(m.font);
    // The line is shortened to the part left for the text, not to the whole rectangle, or it would
    // run under the picture.
    drawer.AlignedTextOut(f, textRect, FittedLine(f, shown, textAlignment, Width(textRect)), textAlignment, color, 1);
    AlignedBlt(drawer, pictureRect, *picture, pictureAlignment, 1);
  } else if (hasText) {
    MFont& f = Require(m.font);
    MString const line = FittedLine(f, content.GetText(), textAlignment, Width(rect));
    drawer.AlignedTextOut(f, rect, line, textAlignment, color, 1);
  } else if (picture) {
    AlignedBlt(drawer, rect, *picture, pictureAlignment, 1);
  }
}

int MContentData::GetHeight(MContent& content, MDrawer& drawer, int width, int* usedWidth) {
  Metrics const m = Measure(drawer);
  int const k = kinds.GetValue();
  int const w = width - 2 * m.bx;
  // The caller's value is the starting value, so a variable passed through usedWidth must be
  // initialised before the call.
  int used = usedWidth ? *usedWidth : 0;
  int h = 0;
  if (k & KindCustom) {
    // A paint callback cannot be measured: the result is a bare 0 without borders, and usedWidth
    // stays as the caller left it.
    if (paintCallback) return 0;
    h = customObject ? customObject->GetHeight(content, drawer, w, &used) : 0;
  } else if (k & KindDocument) {
    h = document ? document->GetHeight(drawer, w, &used, FontOf(font)) : 0;
  } else {
    MBaseBitmap* picture = ResolvePicture(content, drawer);
    int bw = 0, bh = 0;
    if (picture) {
      bw = picture->GetWidth();
      bh = picture->GetHeight();
      used = bw;
    }
    h = bh;
    if (k & KindText) {
      MString const shown = content.GetText();
      if (!shown.IsEmpty()) {
        MFont& font = Require(m.font);
        MFont::StringSource source(shown, &font, 0);
        if (!picture) {
          h = TextDrawer::ComputeMinimalHeight(source, w, &used, textAlignment);
        } else {
          int const s = GetSpaceBetweenTextAndBitmap(drawer);
          if (textSide == MSide::Left || textSide == MSide::Right) {
            // The text wraps in what the picture and the gap leave: an inner width of 94 with a
            // gap of 4 and a picture 16 wide gives a right edge of 73, so 74 for the text. The
            // bottom is practically unlimited so that totalHeight counts all lines.
            TextDrawer d(MRectT<int>(0, 0, w - 1 - s - bw, LayoutLimit), source, textAlignment, true);
            h = std::max(bh, d.totalHeight);
            used += s + d.widest;
          } else {
            // Above or below the picture the text has the full width. Heights add up, as in 16 + 4
            // + 30 = 50, while the used width is the larger of the two.
            TextDrawer d(MRectT<int>(0, 0, w - 1, LayoutLimit), source, textAlignment, true);
            h = bh + s + d.totalHeight;
            used = std::max(used, d.widest);
          }
        }
      }
    }
  }
  if (usedWidth) *usedWidth = used + 2 * m.bx;
  return h + 2 * m.by;
}

int MContentData::GetWidth(MContent& content, MDrawer& drawer, int height) {
  Metrics const m = Measure(drawer);
  int const k = kinds.GetValue();
  int const hh = height - 2 * m.by;
  int w = 0;
  if (k & KindCustom) {
    if (paintCallback) return 0;
    w = customObject ? customObject->GetWidth(content, drawer, hh) : 0;
  } else if (k & KindDocument) {
    w = document ? document->GetWidth(drawer, hh, FontOf(font)) : 0;
  } else {
    MBaseBitmap* picture = ResolvePicture(content, drawer);
    int const bw = picture ? picture->GetWidth() : 0, bh = picture ? picture->GetHeight() : 0;
    w = bw;
    // Without the text bit the text callback is not asked, and an empty text does not require a
    // font.
    MString const shown = (k & KindText) ? content.GetText() : MString();
    if (!shown.IsEmpty()) {
      MFont::StringSource source(shown, &Require(m.font), 0);
      if (!picture) {
        w = TextDrawer::ComputeMinimalWidth(source, hh, textAlignment);
      } else {
        int const s = GetSpaceBetweenTextAndBitmap(drawer);
        // Beside the picture the text may use the whole inner height. Stacked, it gets only the
        // rest: an inner height of 50 with a gap of 4 and a picture 16 high leaves 30 to fit into.
        if (textSide == MSide::Left || textSide == MSide::Right)
          w = bw + s + TextDrawer::ComputeMinimalWidth(source, hh, textAlignment);
        else
          w = std::max(bw, TextDrawer::ComputeMinimalWidth(source, hh - s - bh, textAlignment));
      }
    }
  }
  return w + 2 * m.bx;
}

void MContentData::GetSize(MContent& content, MDrawer& drawer, int& width, int& height) {
  Metrics const m = Measure(drawer);
  int const k = kinds.GetValue();
  width = height = 0;
  if (k & KindCustom) {
    if (!paintCallback && customObject) customObject->GetSize(content, drawer, width, height);
  } else if (k & KindDocument) {
    if (document) {
      // The height has to come first, since the width is then searched for exactly this height.
      height = document->GetMinimalHeight(drawer, FontOf(font));
      width = document->GetWidth(drawer, height, FontOf(font));
    }
  } else {
    MBaseBitmap* picture = ResolvePicture(content, drawer);
    int const bw = picture ? picture->GetWidth() : 0, bh = picture ? picture->GetHeight() : 0;
    if (k & KindText) {
      MFont& font = Require(m.font);
      MString const shown = content.GetText();
      // An empty text still counts as one line high with width 0, so a label does not collapse
      // while it has no text. The font is therefore required here even for an empty text.
      MVector2DT<int> t(0, font.GetAscender() + font.GetDescent());
      if (!shown.IsEmpty()) t = font.GetTextSize(shown);
      if (picture) {
        int const s = GetSpaceBetweenTextAndBitmap(drawer);
        if (textSide == MSide::Left || textSide == MSide::Right) {
          width = bw + t.x + s;
          height = std::max(t.y, bh);
        } else {
          width = std::max(bw, t.x);
          height = bh + t.y + s;
        }
      } else {
        width = t.x;
        height = t.y;
      }
    } else if (picture) {
      width = bw;
      height = bh;
    }
  }
  // The side borders are added only when there is some width, the top and bottom ones in every
  // case: an empty text measures 0 wide but one line plus borders high.
  if (width > 0) width += 2 * m.bx;
  height += 2 * m.by;
}

int MContentData::GetMinimalWidth(MContent& content, MDrawer& drawer) {
  Metrics const m = Measure(drawer);
  int const k = kinds.GetValue();
  int w = 0;
  if (k & KindCustom) {
    if (paintCallback) return 0;
    w = customObject ? customObject->GetMinimalWidth(content, drawer) : 0;
  } else if (k & KindDocument) {
    w = document ? document->GetTotallyMinimalWidth(drawer, FontOf(font)) : 0;
  } else {
    MBaseBitmap* picture = ResolvePicture(content, drawer);
    int const bw = picture ? picture->GetWidth() : 0;
    w = bw;
    MString const shown = (k & KindText) ? content.GetText() : MString();
    if (!shown.IsEmpty()) {
      MFont::StringSource source(shown, &Require(m.font), 0);
      int const t = TextDrawer::ComputeTotallyMinimalWidth(source, textAlignment);
      // Without a picture bw and the gap are 0, so both branches come down to the text's own
      // minimal width.
      if (textSide == MSide::Left || textSide == MSide::Right)
        w = t + bw + (picture ? GetSpaceBetweenTextAndBitmap(drawer) : 0);
      else
        w = std::max(t, bw);
    }
  }
  return w + 2 * m.bx;
}

int MContentData::GetMinimalHeight(MContent& content, MDrawer& drawer) {
  Metrics const m = Measure(drawer);
  int const k = kinds.GetValue();
  int h = 0;
  if (k & KindCustom) {
    if (paintCallback) return 0;
    h = customObject ? customObject->GetMinimalHeight(content, drawer) : 0;
  } else if (k & KindDocument) {
    h = document ? document->GetMinimalHeight(drawer, FontOf(font)) : 0;
  } else {
    MBaseBitmap* picture = ResolvePicture(content, drawer);
    int const bh = picture ? picture->GetHeight() : 0;
    h = bh;
    MString const shown = (k & KindText) ? content.GetText() : MString();
    if (!shown.IsEmpty()) {
      MFont::StringSource source(shown, &Require(m.font), 0);
      // In a practically unlimited width lines end only at explicit breaks, which gives the least
      // height. The empty alignment stands in for textAlignment, so the content's single-line flag
      // plays no part here.
      TextDrawer d(MRectT<int>(0, 0, LayoutLimit - 1, LayoutLimit - 1), source, MSet<char>(), true);
      if (textSide == MSide::Top || textSide == MSide::Bottom)
        h = d.totalHeight + bh + (picture ? GetSpaceBetweenTextAndBitmap(drawer) : 0);
      else
        h = std::max(d.totalHeight, bh);
    }
  }
  return h + 2 * m.by;
}

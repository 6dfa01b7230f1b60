// The rich-text document: construction, the entry points of measuring and painting, and the
// image table. The mark-up callbacks are in richtext/MSTMLParser.cpp.
#include "richtext/MSTML.h"

#include <atomic>

#include "core/MError.h"
#include "draw/MDrawer.h"
#include "io/MWordParser.h"
#include "richtext/MSTMLParagraph.h"
#include "richtext/MSTMLTableRow.h"

MSTML::MSTML() = default;

MSTML::MSTML(MString const& text) { Load(text); }

// The parser part starts fresh and no parse state is copied, since the current container and open
// rows of the source point into its own tree. The image table copies pointers, so both documents
// refer to the same bitmaps.
MSTML::MSTML(MSTML const& other) : MSTMLContainer(), MMLParser() {
  other.DuplicateChildrenInto(*this);
  for (int i = 0; i < 64; ++i) images_[i] = other.images_[i];
  singleLine = other.singleLine;
}

MSTML::~MSTML() = default;

void MSTML::Load(MString const& text) {
  // Drops styles and rows left open by an earlier Load, while the items made by it stay.
  InitializeState();
  MWordParser parser(text);
  Process(parser);
}

MSTMLState MSTML::MakeState(MDrawer& drawer, MStdFont::Enum font) {
  // Wraps after four billion passes; a cell's remembered pass is long stale by then.
  static std::atomic<unsigned> passes{0};
  MSTMLState state;
  // The counter is shared by all documents, so it is atomic; relaxed order is enough because only
  // distinct numbers matter. Passes start at 1, and the next line skips 0 after a wrap.
  state.pass = passes.fetch_add(1, std::memory_order_relaxed) + 1;
  if (state.pass == 0) state.pass = passes.fetch_add(1, std::memory_order_relaxed) + 1;
  state.document = this;
  state.drawer = &drawer;
  state.font = static_cast<int>(font) == -1 ? MStdFont::Normal : font;
  state.color = drawer.GetColor(MStdColor::Text);
  return state;
}

void MSTML::Paint(MDrawer& drawer, MRectT<int> rect, char inverted, MStdFont::Enum font, MColor color) {
  MSTMLState state = MakeState(drawer, font);
  if (color.alpha != 0) state.color = color;
  rect = MSTMLRect(rect.left, rect.top, rect.right, rect.bottom);
  // Lays the items out for the size of the rectangle before they are painted into it.
  Prepare(state, MVector2DT<int>(MSTMLRectWidth(rect), MSTMLRectHeight(rect)));
  PaintSubItems(state, rect, InvertRect(state, rect, inverted, 0, 255));
}

int MSTML::GetHeight(MDrawer& drawer, int width, int* usedWidth, MStdFont::Enum font) {
  MSTMLState state = MakeState(drawer, font);
  int used = 0;
  int const h = ComputeMinimalHeight(state, width, used);
  if (usedWidth) *usedWidth = used;
  return h;
}

int MSTML::GetWidth(MDrawer& drawer, int height_, MStdFont::Enum font) {
  MSTMLState state = MakeState(drawer, font);
  // Bisects between the least width and the width of an unlimited layout. For lo 40 and hi 200 it
  // tries 120; if that fits, hi becomes 120, else lo does, until they are 1 apart. When no tried
  // width fits, the natural width is returned. The bounds are long long because the sum of two int
  // widths can overflow.
  long long lo = ComputeTotallyMinimalWidth(state);
  int natural = 0;
  ComputeMinimalHeight(state, 2147483647, natural);
  long long hi = natural;
  int scratch = 0;
  while (hi - lo > 1) {
    int const mid = static_cast<int>((lo + hi) / 2);
    if (ComputeMinimalHeight(state, mid, scratch) > height_)
      lo = mid;
    else
      hi = mid;
  }
  return static_cast<int>(hi);
}

int MSTML::GetMinimalHeight(MDrawer& drawer, MStdFont::Enum font) {
  MSTMLState state = MakeState(drawer, font);
  return ComputeTotallyMinimalHeight(state);
}

int MSTML::GetTotallyMinimalWidth(MDrawer& drawer, MStdFont::Enum font) {
  MSTMLState state = MakeState(drawer, font);
  return ComputeTotallyMinimalWidth(state);
}

int MSTML::GetImageSlot(int number) {
  unsigned const n = static_cast<unsigned>(number);
  // Folds the four bytes together and keeps six bits: 300 is 0x12C, and 0x12C ^ 0x1 = 0x12D gives
  // slot 45. Unsigned shifts keep the result within 0 to 63 for negative numbers too.
  return static_cast<int>((n ^ n >> 8 ^ n >> 16 ^ n >> 24) & 63);
}

MBitmap* MSTML::GetImage(int number, MDrawer&) {
  int const start = GetImageSlot(number);
  for (int i = 0; i < 64; ++i) {
    ImageSlot const& slot = images_[(start + i) & 63];
    // The bitmap test matters for number -1, which unused slots carry as well.
    if (slot.number == number && slot.bitmap) return slot.bitmap;
  }
  return nullptr;
}

void MSTML::SetImage(int number, MBitmap* bitmap) {
  if (!bitmap) return;
  int const start = GetImageSlot(number);
  int empty = -1;
  for (int i = 0; i < 64; ++i) {
    ImageSlot& slot = images_[(start + i) & 63];
    if (slot.number == number && slot.bitmap) {
      slot.bitmap = bitmap;
      return;
    }
    // Only remembers the first free slot and searches on, because the number may be registered
    // further along and must not appear twice. Replacing a bitmap thus works in a full table too.
    if (empty < 0 && !slot.bitmap) empty = (start + i) & 63;
  }
  if (empty < 0) MThrow(1, "The image table of the document is full.");
  images_[empty].number = number;
  images_[empty].bitmap = bitmap;
}

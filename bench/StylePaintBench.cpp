// The backgrounds of an installer-sized window (800 x 600, 41 controls: buttons, edits, check
// boxes and radio buttons, a list, a progress bar, two scroll bars, panels) painted by the
// textured style through the software drawer, against replaying the drawer calls that same paint
// makes straight into the drawer: the floor without the style's logic. The ratio table prints
// replay time / style time (1 means the style adds nothing). Before the runs it prints the heap
// allocations of one paint, counted by the replaced operator new below.
//
// The style's painters are built here from generated images (nine-patch faces with corners, a
// tiled track, a gradient rectangle layer, frame-free check marks), as a style file would give.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "bench/BenchRatio.h"
#include "draw/MBitmap.h"
#include "draw/MDrawerToMBitmap.h"
#include "gui/MControl.h"
#include "styles/MTexturedStyle.h"
#include "widgets/MCheckBox.h"
#include "widgets/MProgressBar.h"
#include "widgets/MScrollBar.h"

namespace {

// Counts calls of operator new and never goes down, since the deletes leave it alone. The
// difference of two loads is thus the number of allocations made in between, not the blocks still
// held.
std::atomic<long> allocations{0};

}  // namespace

// Not inlined: GCC would otherwise pair an inlined free with the library's operator new.
[[gnu::noinline]] void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would be taken here for exhausted memory, so a request for
  // zero bytes asks for one.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// The blocks come from malloc, so both the plain and the sized form must hand them to free. The
// standard array forms forward to the single-object ones, so new[] is counted too.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Style = MTexturedStyle;
using Rect = MRectT<int>;
using V = MVector2DT<int>;

// One drawer call as the style's paint made it, in the root drawer's coordinates.
struct Call {
  // Tells which of the fields below carry meaning: Replay reads just those, and the rest hold
  // zeros, nulls or default colours. A new kind needs a recording override and a case in Replay.
  enum Kind { Clip, Blit, Stretch, StretchH, StretchV, Pattern, Fill, Gradient, Frame, Triangle, Mask } kind;
  Rect dest;
  // Not always a rectangle: Blit and Mask keep their source point in left and top, and Triangle
  // its third corner, the first two being in dest.
  Rect source;
  // Borrowed, like mask: the call keeps the address and not the pixels, so what was painted from
  // must still exist when the list is replayed.
  MBitmap* bitmap;
  MAlphaMask* mask;
  MColor a;
  MColor b;
  int op;
  unsigned char opacity;
  int orientation;
};

Call Blit(Call::Kind kind, Rect dest, Rect source, MBitmap& bitmap, unsigned char opacity, int op) {
  return Call{kind, dest, source, &bitmap, nullptr, MColor(), MColor(), op, opacity, 0};
}

Call Shape(Call::Kind kind, Rect dest, Rect source, MColor a, MColor b, int op, int orientation = 0) {
  return Call{kind, dest, source, nullptr, nullptr, a, b, op, 0, orientation};
}

// Records every operation the painting reaches the software drawer with, and draws it too so the
// clip answers are the real ones.
class Recorder : public MDrawerToMBitmap {
public:
  using MDrawerToMBitmap::MDrawerToMBitmap;
  void SetClipRect(Rect const& r) override {
    calls.push_back(Shape(Call::Clip, r, Rect(), MColor(), MColor(), 0));
    MDrawerToMBitmap::SetClipRect(r);
  }
  void BitBlt(Rect d, MBitmap& s, V p, unsigned char o, int op) override {
    calls.push_back(Blit(Call::Blit, d, {p.x, p.y, p.x, p.y}, s, o, op));
    MDrawerToMBitmap::BitBlt(d, s, p, o, op);
  }
  void StretchBlt(Rect d, MBitmap& s, Rect r, unsigned char o, int op) override {
    calls.push_back(Blit(Call::Stretch, d, r, s, o, op));
    MDrawerToMBitmap::StretchBlt(d, s, r, o, op);
  }
  void StretchBltH(Rect d, MBitmap& s, Rect r, unsigned char o, int op) override {
    calls.push_back(Blit(Call::StretchH, d, r, s, o, op));
    MDrawerToMBitmap::StretchBltH(d, s, r, o, op);
  }
  void StretchBltV(Rect d, MBitmap& s, Rect r, unsigned char o, int op) override {
    calls.push_back(Blit(Call::StretchV, d, r, s, o, op));
    MDrawerToMBitmap::StretchBltV(d, s, r, o, op);
  }
  void PatBltFromRect(Rect d, MBitmap& s, Rect r, unsigned char o, int op) override {
    calls.push_back(Blit(Call::Pattern, d, r, s, o, op));
    MDrawerToMBitmap::PatBltFromRect(d, s, r, o, op);
  }
  void FillRectangle(Rect r, MColor c, int op) override {
    calls.push_back(Shape(Call::Fill, r, Rect(), c, MColor(), op));
    MDrawerToMBitmap::FillRectangle(r, c, op);
  }
  void FillRectangleGradient(Rect r, MColor from, MColor to, MOrientation::Enum o, int op) override {
    calls.push_back(Shape(Call::Gradient, r, Rect(), from, to, op, int(o)));
    MDrawerToMBitmap::FillRectangleGradient(r, from, to, o, op);
  }
  void Rectangle(Rect r, MColor c, int op) override {
    calls.push_back(Shape(Call::Frame, r, Rect(), c, MColor(), op));
    MDrawerToMBitmap::Rectangle(r, c, op);
  }
  void FillTriangle(V a, V b, V c, MColor color, int op) override {
    // Three points go into two rectangles: a and b fill the corners of dest, c is written twice
    // into source. Replay takes them apart in the same order, so the two places must change
    // together.
    calls.push_back(Shape(Call::Triangle, {a.x, a.y, b.x, b.y}, {c.x, c.y, c.x, c.y}, color, MColor(), op));
    MDrawerToMBitmap::FillTriangle(a, b, c, color, op);
  }
  void BitBltImage(Rect d, MAlphaMask& m, V p, MColor c, int op) override {
    calls.push_back(Call{Call::Mask, d, {p.x, p.y, p.x, p.y}, nullptr, &m, c, MColor(), op, 0, 0});
    MDrawerToMBitmap::BitBltImage(d, m, p, c, op);
  }
  // Grows with each paint sent through the recorder and is never cleared. main paints into it
  // once, so the list is exactly one paint; a second would double the work of the replay.
  std::vector<Call> calls;
};

// Runs the calls in recorded order, which matters because a Clip entry governs the drawing after
// it. The drawer must not be the recorder that owns the list: its overrides would append to the
// vector while this loop walks it.
void Replay(std::vector<Call> const& calls, MDrawer& d) {
  for (Call const& c : calls) {
    switch (c.kind) {
      case Call::Clip:
        d.SetClipRect(c.dest);
        break;
      case Call::Blit:
        d.BitBlt(c.dest, *c.bitmap, {c.source.left, c.source.top}, c.opacity, c.op);
        break;
      case Call::Stretch:
        d.StretchBlt(c.dest, *c.bitmap, c.source, c.opacity, c.op);
        break;
      case Call::StretchH:
        d.StretchBltH(c.dest, *c.bitmap, c.source, c.opacity, c.op);
        break;
      case Call::StretchV:
        d.StretchBltV(c.dest, *c.bitmap, c.source, c.opacity, c.op);
        break;
      case Call::Pattern:
        d.PatBltFromRect(c.dest, *c.bitmap, c.source, c.opacity, c.op);
        break;
      case Call::Fill:
        d.FillRectangle(c.dest, c.a, c.op);
        break;
      case Call::Gradient:
        d.FillRectangleGradient(c.dest, c.a, c.b, static_cast<MOrientation::Enum>(c.orientation), c.op);
        break;
      case Call::Frame:
        d.Rectangle(c.dest, c.a, c.op);
        break;
      case Call::Triangle:
        d.FillTriangle({c.dest.left, c.dest.top}, {c.dest.right, c.dest.bottom}, {c.source.left, c.source.top}, c.a,
                       c.op);
        break;
      case Call::Mask:
        d.BitBltImage(c.dest, *c.mask, {c.source.left, c.source.top}, c.a, c.op);
        break;
    }
  }
}

// An image of a painter: a dark frame with cut corners around a vertical gradient.
void AddFace(Style::Painter& painter, int w, int h, MColor top, MColor bottom, int corner, MBitmapFill::Enum fill) {
  auto* image = new Style::Painter::Image;
  image->bitmap.Create(V(w, h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      bool const edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
      // A cut pixel is an edge pixel as well, so the choice below tests cut first; otherwise the
      // four transparent corners would take the frame colour.
      bool const cut = (x == 0 || x == w - 1) && (y == 0 || y == h - 1);
      // The subtraction is done in int, so a darker bottom gives a negative step. From 250 to 214
      // with h = 16, row 8 gives 250 - 36 * 8 / 16 = 232. Row 14, the last one inside the frame,
      // gives 250 - 31 = 219, so the bottom colour itself is not reached.
      auto mix = [&](unsigned char a, unsigned char b) { return static_cast<unsigned char>(a + (b - a) * y / h); };
      image->bitmap.GetItem(x, y) =
          cut    ? MColor(0, 0, 0, 0)
          : edge ? MColor(70, 76, 90, 255)
                 : MColor(mix(top.red, bottom.red), mix(top.green, bottom.green), mix(top.blue, bottom.blue), 255);
    }
  }
  image->hCorner = image->vCorner = corner;
  // Two corners plus one pixel of middle: a corner of 4 gives 9. The faces made below are 8 to 24
  // pixels a side with corners of 2 to 4, and none is smaller than its minimum.
  image->minW = image->minH = 2 * corner + 1;
  image->fill = fill;
  painter.images.Add(image);
  painter.present = 1;
  painter.width = w;
  painter.height = h;
}

MColor const Light(250, 250, 252, 255);
MColor const Shade(214, 218, 226, 255);

struct Setup {
  // Both drawers get the address of the same bitmap, which is declared ahead of them and so
  // already constructed, but still has no size. Create sets that first in the body, before
  // anything is painted.
  Setup() : drawer(&target), recorder(&target) {
    target.Create(V(800, 600));
    // The window: a flat colour with a gentle gradient; panels and the list: framed faces.
    Style::Painter& window = style.windowPainter.painter.states[Style::Normal];
    window.color = MColor(236, 238, 242, 255);
    window.gradient = 12;
    window.present = 1;
    AddFace(style.panelPainter.painter.states[Style::Normal], 16, 16, Light, Shade, 4, MBitmapFill::Stretch);
    AddFace(style.controlPainter.painter.states[Style::Normal], 16, 16, MColor(255, 255, 255, 255), Light, 3,
            MBitmapFill::Stretch);
    AddFace(style.editPainter.painter.states[Style::Normal], 12, 12, MColor(255, 255, 255, 255), Light, 3,
            MBitmapFill::Pattern);
    AddFace(style.button.painter.states[Style::Normal], 16, 24, Light, Shade, 4, MBitmapFill::Stretch);
    AddFace(style.button.painter.states[Style::HL], 16, 24, MColor(240, 246, 255, 255), MColor(190, 212, 245, 255), 4,
            MBitmapFill::Stretch);
    for (Style::CheckBoxDescriptor* box : {&style.checkBox, &style.radioButton}) {
      AddFace(box->on.states[Style::Normal], 13, 13, MColor(255, 255, 255, 255), MColor(30, 90, 200, 255), 2,
              MBitmapFill::Stretch);
      AddFace(box->off.states[Style::Normal], 13, 13, MColor(255, 255, 255, 255), Light, 2, MBitmapFill::Stretch);
    }
    for (Style::TrackerDescriptor* t : {&style.progressBar}) {
      AddFace(t->image.states[Style::Normal], 8, 8, MColor(205, 208, 214, 255), MColor(225, 228, 232, 255), 2,
              MBitmapFill::Pattern);
      AddFace(t->selector.states[Style::Normal], 8, 8, MColor(90, 150, 235, 255), MColor(40, 95, 190, 255), 2,
              MBitmapFill::Stretch);
      t->borderSize = 1;
    }
    for (Style::ScrollBarDescriptor* bar : {&style.hScrollBar, &style.vScrollBar}) {
      AddFace(bar->image.states[Style::Normal], 8, 8, MColor(205, 208, 214, 255), MColor(225, 228, 232, 255), 2,
              MBitmapFill::Pattern);
      AddFace(bar->locator.states[Style::Normal], 16, 16, Light, Shade, 4, MBitmapFill::Stretch);
      bar->arrowSize = 16;
      bar->locatorSize = 12;
    }

    // The root is set up by hand instead of through add, so it stays out of controls; Paint draws
    // it separately.
    root.ControlType = MControlType::Window;
    root.Size = V(800, 600);
    root.Flags.ResizableX = root.Flags.ResizableY = true;
    style.controlTypes[MControlType::Window].borderX = style.controlTypes[MControlType::Window].borderY = 8;
    // Gives a control its type and place after construction and queues it. The order of the add
    // calls is the paint order, so the panels come before the boxes that lie on them.
    auto add = [&](MControl* control, MControlType::Enum type, V at, V size) {
      control->ControlType = type;
      control->Position = at;
      control->Size = size;
      controls.push_back(control);
    };
    add(new MControl(&root, MString("top")), MControlType::Panel, V(10, 10), V(780, 90));
    add(new MControl(&root, MString("side")), MControlType::Panel, V(10, 110), V(200, 440));
    for (int i = 0; i < 8; ++i)
      add(new MControl(&root, MString("e")), MControlType::Edit, V(230, 120 + 32 * i), V(300, 24));
    // Indexes 6 to 9 become radio buttons, the first six stay check boxes. Odd indexes are given
    // the value 1, so both kinds are given both values.
    for (int i = 0; i < 10; ++i) {
      auto* box = new MCheckBox(&root, MString("c"));
      box->RadioButton = i >= 6;
      box->SetCheck(MTypeStorage<char, char>(char(i % 2)));
      add(box, MControlType::CheckBox, V(20, 120 + 30 * i), V(180, 20));
    }
    add(new MControl(&root, MString("list")), MControlType::ListBox, V(550, 120), V(220, 300));
    add(new MScrollBar(&root, MString("v"), MOrientation::Vertical, 0, 100, 30, 20, 1), MControlType::VScrollBar,
        V(770, 120), V(16, 300));
    add(new MScrollBar(&root, MString("h"), MOrientation::Horizontal, 0, 100, 10, 30, 1), MControlType::HScrollBar,
        V(550, 420), V(220, 16));
    auto* progress = new MProgressBar(&root, MString("p"), 0, 100);
    progress->SetValue(40);
    add(progress, MControlType::ProgressBar, V(230, 400), V(300, 18));
    for (int i = 0; i < 15; ++i)
      add(new MControl(&root, MString("b")), MControlType::Button, V(20 + 50 * (i % 15), 560), V(46, 28));
    for (int i = 0; i < 2; ++i)
      add(new MControl(&root, MString("s")), MControlType::Static, V(230 + 150 * i, 440), V(140, 20));
  }

  // Paints the window first, since its background would cover the rest, then the controls in list
  // order. The sub-drawer shifts a control's own coordinates to its place and passes the calls on
  // to the outer drawer, which is how the recorder sees them in root coordinates.
  void Paint(MDrawer& into) {
    style.PaintBackground(root, into);
    for (MControl* control : controls) {
      MDrawer sub(&into, control->Position, control->Size);
      style.PaintBackground(*control, sub);
    }
  }

  MBitmap target;
  MDrawerToMBitmap drawer;
  Recorder recorder;
  Style style;
  MControl root{nullptr, MString("window")};
  std::vector<MControl*> controls;
};

// main calls this first, so building the scene falls outside the timed loops. Both benchmarks and
// main share the one scene and draw into the same bitmap.
Setup& Shared() {
  static Setup setup;
  return setup;
}

void PaintStyle(benchmark::State& state) {
  Setup& s = Shared();
  for (auto _ : state) {
    s.Paint(s.drawer);
    benchmark::DoNotOptimize(s.target.GetItem(400, 300));
  }
}

void PaintReplay(benchmark::State& state) {
  Setup& s = Shared();
  for (auto _ : state) {
    Replay(s.recorder.calls, s.drawer);
    benchmark::DoNotOptimize(s.target.GetItem(400, 300));
  }
}

BENCHMARK(PaintReplay)->Name("paint/replay")->Unit(benchmark::kMicrosecond);
BENCHMARK(PaintStyle)->Name("paint/style")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  Setup& setup = Shared();
  // Must precede the runs, as PaintReplay needs the list. It also comes before the count starts,
  // so the growth of the vector is not charged to a paint.
  setup.Paint(setup.recorder);
  setup.Paint(setup.drawer);  // warm: every lazily made buffer exists
  long const before = allocations.load();
  setup.Paint(setup.drawer);
  long const perPaint = allocations.load() - before;
  Replay(setup.recorder.calls, setup.drawer);
  // The count since the first load covers the paint and the replay, so the paint's share is taken
  // off. With loads of 1000, 1007 and 1009, the paint made 7 allocations and the replay 2.
  long const perReplay = allocations.load() - before - perPaint;
  // What the replay allocates is the drawer's own (its polygon fill for the resize mark).
  std::printf("%d controls, %d drawer calls per paint; heap allocations per paint %ld, per replay %ld\n",
              int(setup.controls.size()) + 1, int(setup.recorder.calls.size()), perPaint, perReplay);
  return benchratio::Main(argc, argv, "replay");
}

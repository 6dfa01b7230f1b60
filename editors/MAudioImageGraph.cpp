// MAudioImageGraph: the waveform image layer.
#include "editors/MAudioImageGraph.h"

#include <algorithm>
#include <cmath>

#include "draw/MDrawer.h"
#include "editors/MAudioBufferBitmap.h"
#include "editors/MGraphEditor.h"
#include "gui/MControlLock.h"

MAudioImageGraph::MAudioImageGraph() {
  Flags = Editable | Visible;
  StdColor = MStdColor::Shape;
  OwnColor = MColor(255, 255, 255, 0);
  Opacity = 1.0f;
}

void MAudioImageGraph::SetAudio(MAudioBuffer* audio, MTypeStorage<MBitmap, MBitmap const&> storage, char) {
  Audio = audio;
  if (!storage.IsOwn()) {
    ExternalBitmap = true;
    Bitmap = storage.GetPointer();
  } else if (storage.IsDefined()) {
    ExternalBitmap = true;
    Bitmap->Clear();
    Bitmap->Duplicate(storage.Get());
  } else {
    ExternalBitmap = false;
    Bitmap = &OwnBitmap;
  }
  Bitmap->Clear();
  // With the key reset, Zoomed renders again even when the field and views are the ones drawn
  // before.
  rendered_ = RenderKey();
}

// Gathers what a rendering depends on, for Zoomed to compare. Field edges are inclusive, hence the
// + 1: left 10 and right 109 make 100 pixels. The buffer enters by address only, so samples
// rewritten in place need a direct Actualise call.
MAudioImageGraph::RenderKey MAudioImageGraph::KeyFor(MGraphEditor& editor) const {
  MRectT<int> const& f = editor.Field;
  return RenderKey{Audio,
                   Bitmap,
                   MVector2DT<int>(f.right - f.left + 1, f.bottom - f.top + 1),
                   {editor.ViewX.min, editor.ViewX.max, editor.ViewY.min, editor.ViewY.max},
                   Transformation,
                   Has(Vertical)};
}

void MAudioImageGraph::Actualise(MGraphEditor& editor) {
  MTreeLock lock(editor, 1);
  if (!Audio || !editor.HasField()) {
    Bitmap->Clear();
    rendered_ = RenderKey();
    return;
  }
  MRectT<int> const& f = editor.Field;
  Bitmap->Create(MVector2DT<int>(f.right - f.left + 1, f.bottom - f.top + 1));
  // CreateBitmap draws over what is there, so it needs a fully transparent ground.
  Bitmap->Fill(MColor(255, 255, 255, 0));
  int const n = Audio->GetLength();
  bool const vertical = Has(Vertical);
  MGraphEditor::Interval const& time = vertical ? editor.ViewY : editor.ViewX;
  MGraphEditor::Interval const& level = vertical ? editor.ViewX : editor.ViewY;
  // CreateBitmap takes an inclusive range that must lie inside the buffer. With n = 1000 a
  // position of 0.25 gives sample 250, and 1.0 gives 1000, which is limited to 999; NaN becomes 0.
  auto sample = [n](double position) {
    double const s = std::trunc(n * position);
    return static_cast<int>(std::clamp(std::isnan(s) ? 0.0 : s, 0.0, double(std::max(0, n - 1))));
  };
  // Without a transform the amplitude axis spans -1..1.
  auto amplitude = [this](double fraction) {
    // A view of 0.25 to 1 gives -0.5 to 1 without a transform, and stays 0.25 to 1 with one.
    return static_cast<float>(Transformation == MAudioBuffer::BitmapTransformation::None ? 2 * fraction - 1 : fraction);
  };
  MColor red = editor.GetColor(MStdColor::Red);
  MColor blue = editor.GetColor(MStdColor::Blue);
  // Where CreateBitmap draws spans, this alpha is the weight of the ink.
  red.alpha = blue.alpha = 255;
  CreateBitmap(*Audio, *Bitmap, vertical ? 1 : 0, sample(time.min), sample(time.max), amplitude(level.min),
               amplitude(level.max), red, blue, Transformation);
  // The changed flag is what makes a cached texture of this bitmap be uploaded again.
  Bitmap->SetChanged(true);
  rendered_ = KeyFor(editor);
}

void MAudioImageGraph::Paint(MGraphEditor& editor, MDrawer& drawer) {
  if (!Audio) return;
  MRectT<int> const& f = editor.Field;
  // Only the size is compared here; a new view of the same size reaches the image through Zoomed.
  if (Bitmap->GetSize() != MVector2DT<int>(f.right - f.left + 1, f.bottom - f.top + 1)) Actualise(editor);
  if (Bitmap->GetWidth() < 1) return;
  // The image has the field's size: its stretch onto the field is a plain blit.
  drawer.BitBlt(f, *Bitmap, MVector2DT<int>(0, 0), static_cast<unsigned char>(std::clamp(ImageAlpha, 0, 255)), 1);
}

void MAudioImageGraph::Zoomed(MGraphEditor& editor) {
  // A zoom lays the editor out and then tells its layers: one rendering per view is enough.
  if (!Bitmap->IsEmpty() && rendered_ == KeyFor(editor)) return;
  Actualise(editor);
}

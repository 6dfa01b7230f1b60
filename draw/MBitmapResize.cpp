// MBitmap: resizing by stretching with the Copy operator.
#include "draw/MBitmap.h"
#include "raster/MStretchBlits.h"

void MBitmap::CreateSized(MBitmap const& src, MVector2DT<int> size) {
  if (&src == this) {
    // Clearing first would lose the source.
    MBitmap copy(src);
    CreateSized(copy, size);
    return;
  }
  if (size == GetSize()) {
    Clear();
    Duplicate(src);
  } else {
    Create(size);
    StretchBlt({0, 0, width_ - 1, height_ - 1}, src, 0.0f, 0.0f, float(src.width_ - 1), float(src.height_ - 1),
               MColorOpT<MColorOp::Copy>{MColor(255, 255, 255, 255)});
  }
  changed_ = true;
}

void MBitmap::ChangeSize(MVector2DT<int> size) {
  if (size == GetSize()) return;
  MBitmap resized;
  resized.CreateSized(*this, size);
  Clear();
  Attach(resized);
  resized.Init();
  changed_ = true;
}

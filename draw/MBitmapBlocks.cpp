// MBitmap: the fast block copy and fill over the image kernels.
#include <cstddef>

#include "core/MAssert.h"
#include "draw/MBitmap.h"
#include "kernels/mkiImage.h"

void MBitmap::BitBltFast(MRectT<int> dest, MBitmap const& source, MVector2DT<int> srcPos) {
  // Runs before any pixel address is formed, since dest and srcPos must already be clipped for the
  // row arithmetic below; an early return leaves changed_ as it was.
  if (ClipBlockTransfer(dest, srcPos, source)) return;
  M_ASSERT(!palletized_ && !source.palletized_, "BitBltFast needs true-colour images");
  MColor const* from = source.GetRow(srcPos.y) + srcPos.x;
  MColor* to = GetRow(dest.top) + dest.left;
  // Steps are in bytes, four per pixel, and each image steps by its own width. Right and bottom
  // are inclusive, hence the + 1: columns 2 to 5 make 4 pixels.
  mkiCopy_8u_C4R(reinterpret_cast<mk8u const*>(from), source.width_ * 4, reinterpret_cast<mk8u*>(to), width_ * 4,
                 {dest.right - dest.left + 1, dest.bottom - dest.top + 1});
  changed_ = true;
}

void MBitmap::FillRectangleFast(MRectT<int> rect, MColor color) {
  if (ClipRectangle(rect)) return;
  M_ASSERT(!palletized_, "FillRectangleFast needs a true-colour image");
  // The start address uses the clipped left and top, while the step stays the full image width so
  // that each row lands below the last.
  mkiSet_8u_C4R(reinterpret_cast<mk8u const*>(&color), reinterpret_cast<mk8u*>(GetRow(rect.top) + rect.left),
                width_ * 4, {rect.right - rect.left + 1, rect.bottom - rect.top + 1});
  changed_ = true;
}

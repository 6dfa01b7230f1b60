#include "raster/MColorOperators.h"

#include "draw/MBitmap.h"

template <>
void MColorOpT<MColorOp::Color>::ProcessShapePixel(MBitmap& bitmap, int x, int y, unsigned char coverage, int) const {
  mraster::ProcessShape(bitmap.GetItem(x, y), *this, coverage);
}

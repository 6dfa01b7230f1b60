/*
 * Wraps the pen in a Color operator and applies it to one pixel.
 */
#include "raster/MColorOperators.h"

#include "draw/MBitmap.h"

void mraster::ColorShapePixel(MBitmap& bitmap, int x, int y, unsigned char coverage, MColor const& pen) {
  ProcessShape(bitmap.GetItem(x, y), MColorOpT<MColorOp::Color>{pen}, coverage);
}

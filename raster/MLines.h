/*
 * Each segment goes to a walker with the clip rectangle and a callback that applies the operator
 * to one pixel at coverage k. Plain and compound operators share LineT for integer ends, and the
 * pen forms chain segments through the stored pen.
 */
#pragma once
// One-pixel lines into a bitmap for every colour operator: Line (integer ends, smoothed), LineF
// (fractional ends, anti-aliased) and the pen-position forms.

#include "draw/MBitmap.h"
#include "raster/MColorOperators.h"
#include "raster/MLineWalks.h"

template <class P>
void MBitmap::LineT(MVector2DT<int> a, MVector2DT<int> b, P const& op) {
  if (palletized_) return;
  mraster::WalkLine(clipRect_, a, b, [&](int x, int y, unsigned k) { mraster::ProcessShape(GetItem(x, y), op, k); });
}

template <MColorOp::Enum Op>
void MBitmap::Line(MVector2DT<int> a, MVector2DT<int> b, MColorOpT<Op> const& op) {
  LineT(a, b, op);
}

template <MColorOp::Enum C, MAlphaOp::Enum A>
void MBitmap::Line(MVector2DT<int> a, MVector2DT<int> b, MCompoundProcessor<C, A> const& op) {
  LineT(a, b, op);
}

template <class P>
void MBitmap::LineToT(MVector2DT<int> const& to, P const& op) {
  // A zero-length step paints nothing, not even the pixel under the pen.
  if (pen == to) return;
  LineT(pen, to, op);
  // The pen moves even when LineT returned early on a palettised bitmap, so after LineTo (5, 3)
  // the next segment starts at (5, 3) either way.
  pen = to;
}

template <MColorOp::Enum Op>
void MBitmap::LineTo(MVector2DT<int> const& to, MColorOpT<Op> const& op) {
  LineToT(to, op);
}

template <MColorOp::Enum C, MAlphaOp::Enum A>
void MBitmap::LineTo(MVector2DT<int> const& to, MCompoundProcessor<C, A> const& op) {
  LineToT(to, op);
}

template <MColorOp::Enum Op>
void MBitmap::LineF(MVector2DT<double> a, MVector2DT<double> b, MColorOpT<Op> const& op) {
  if (palletized_) return;
  mraster::WalkLineF(clipRect_, a, b, [&](int x, int y, unsigned k) { mraster::ProcessShape(GetItem(x, y), op, k); });
}

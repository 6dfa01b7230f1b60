#pragma once

#include "core/MList.h"

// An ordered list of vertices (MVector2DT<int> or MVector2DT<double>): the outline of a polygon
// or the vertices of a polyline, held by value with the growth rules of MList. Drawing code reads
// the count and the contiguous points.
template <class P>
class MPolygonT : public MStaticList<P> {};

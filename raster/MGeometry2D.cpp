#include "raster/MGeometry2D.h"

#include <cstdint>
#include <utility>

namespace {

enum : int { Left = 1, Right = 2, Above = 4, Below = 8 };

template <class T>
int OutCode(MRectT<T> const& r, MVector2DT<T> const& p) {
  int c = 0;
  if (p.x < r.left) c |= Left;
  if (p.x > r.right) c |= Right;
  if (p.y < r.top) c |= Above;
  if (p.y > r.bottom) c |= Below;
  return c;
}

// The steps shared by both forms after the emptiness test, with differences, products and
// quotients in W: 128-bit integers for the integer form (any ends clip correctly; the quotient
// is a fraction of a difference, so the result lies between the two ends), double for the other,
// each formula evaluated as written: the product, the quotient, then the sum or difference.
template <class T, class W>
bool Clip(MRectT<T> const& r, MVector2DT<T>& p1, MVector2DT<T>& p2) {
  auto along = [](W a, W b, W c, W e) { return T(a + (b * c) / e); };
  auto back = [](W a, W b, W c, W e) { return T(a - (b * c) / e); };
  if (p1.x > p2.x) std::swap(p1, p2);
  int c1 = OutCode(r, p1), c2 = OutCode(r, p2);
  if (c1 & c2) return false;
  int c = c1 | c2;
  if (c & Left) {
    p1.y = along(W(p1.y), W(p2.y) - W(p1.y), W(r.left) - W(p1.x), W(p2.x) - W(p1.x));
    p1.x = r.left;
  }
  if (c & Right) {
    p2.y = back(W(p2.y), W(p2.y) - W(p1.y), W(p2.x) - W(r.right), W(p2.x) - W(p1.x));
    p2.x = r.right;
  }
  c1 = OutCode(r, p1);
  c2 = OutCode(r, p2);
  if (c1 & c2) return false;
  c = c1 | c2;
  if (c & Above) {
    if (p1.y < r.top) {
      p1.x = along(W(p1.x), W(p2.x) - W(p1.x), W(r.top) - W(p1.y), W(p2.y) - W(p1.y));
      p1.y = r.top;
    } else {
      p2.x = along(W(p2.x), W(p2.x) - W(p1.x), W(r.top) - W(p2.y), W(p2.y) - W(p1.y));
      p2.y = r.top;
    }
  }
  if (c & Below) {
    if (p1.y > r.bottom) {
      p1.x = back(W(p1.x), W(p2.x) - W(p1.x), W(p1.y) - W(r.bottom), W(p2.y) - W(p1.y));
      p1.y = r.bottom;
    } else {
      p2.x = back(W(p2.x), W(p2.x) - W(p1.x), W(p2.y) - W(r.bottom), W(p2.y) - W(p1.y));
      p2.y = r.bottom;
    }
  }
  return true;
}

}  // namespace

bool MGeometry2D::ClipLine(MRectT<int> const& rect, MVector2DT<int>& p1, MVector2DT<int>& p2) {
  if (rect.IsEmpty()) return false;
  return Clip<int, __int128>(rect, p1, p2);
}

bool MGeometry2D::ClipLine(MRectT<double> const& rect, MVector2DT<double>& p1, MVector2DT<double>& p2) {
  if (rect.left + 1e-20 >= rect.right || rect.top + 1e-20 >= rect.bottom) return false;
  return Clip<double, double>(rect, p1, p2);
}

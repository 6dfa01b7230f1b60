#pragma once

#include <memory>
#include <vector>

#include "core/MVector2DT.h"

// Cuts a closed outline into triangles that fill what the drawer into bitmaps fills: the nonzero
// winding rule (a self-intersecting star has its centre filled), integer points on pixel centres,
// and the pixels whose centres lie on the outline included. GL fills a centre on the outline only
// on left and top edges, so the filled region is first taken apart into its boundary contours,
// each pushed outward by a small fraction of a pixel (FillGrowth), and the grown contours are then
// cut into triangles. Both steps run through the GLU tessellator.
//
// The outline is closed implicitly (the last point joins the first). An outline without area, or
// with a point that is not finite, gives no triangles. Reused from call to call; one per thread.
class MOpenGLTessellator {
public:
  // How far the region grows outward, in pixels: above GL's sub-pixel precision, far below a pixel.
  static constexpr double FillGrowth = 1.0 / 64;

  MOpenGLTessellator();
  ~MOpenGLTessellator();
  MOpenGLTessellator(MOpenGLTessellator const&) = delete;
  MOpenGLTessellator& operator=(MOpenGLTessellator const&) = delete;

  // The outline to fill, set before Fill.
  std::vector<MVector2DT<double>> outline;

  // Three vertices per triangle; valid until the next call.
  std::vector<MVector2DT<float>> const& Fill();

  struct State;

private:
  std::unique_ptr<State> state_;
};

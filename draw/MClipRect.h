#pragma once

#include "core/MRectT.h"

class MDrawer;

// Narrows a drawer's clip rectangle for one scope and gives the remembered clip back at its end.
// Set with an empty result marks the guard empty and leaves the drawer's clip as it is; callers
// skip their drawing while Empty is set. The drawer is borrowed and must outlive the guard.
class MClipRect {
public:
  explicit MClipRect(MDrawer& drawer);
  MClipRect(MClipRect const&) = delete;
  MClipRect& operator=(MClipRect const&) = delete;
  ~MClipRect();

  // The new clip is rect, or rect intersected with the remembered clip when intersect is non-zero.
  void Set(MRectT<int> const& rect, char intersect);

  MDrawer* Drawer;
  MRectT<int> SavedClip;
  bool Empty = false;
  bool Restore = false;
};

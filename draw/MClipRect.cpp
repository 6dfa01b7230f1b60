/*
 * Reads the drawer's clip once at construction; each Set starts from that saved clip, not from an
 * earlier Set, and only a non-empty result arms the restore.
 */
#include "draw/MClipRect.h"

#include <algorithm>

#include "draw/MDrawer.h"

MClipRect::MClipRect(MDrawer& drawer) : Drawer(&drawer), SavedClip(drawer.GetClipRect()) {}

MClipRect::~MClipRect() {
  if (Restore) Drawer->SetClipRect(SavedClip);
}

void MClipRect::Set(MRectT<int> const& rect, char intersect) {
  MRectT<int> r = rect;
  if (intersect) {
    r = r.Intersection(SavedClip);
  }
  if (r.right >= r.left && r.bottom >= r.top) {
    Empty = false;
    Restore = true;
    Drawer->SetClipRect(r);
  } else {
    Empty = true;
  }
}

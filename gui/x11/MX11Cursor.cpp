// MWindowSystemX11: cursors (the X cursors of MCursors and the standard kinds) and the pointer.
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "draw/MBitmap.h"
#include "gui/MControl.h"
#include "gui/MCursor.h"
#include "gui/x11/MWindowSystemX11.h"
#include "gui/x11/MX11Window.h"

// Xlib comes last: its macros must not reach our headers.
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/cursorfont.h>

// The X cursor made from an MCursor's picture (0 when it has none or the server cannot make it),
// attached to the MCursor and freed with it. The window system forgets its cursors when it ends
// first, so a late MCursor frees nothing on a closed display.
class MX11PlatformCursor : public MObject {
public:
  MX11PlatformCursor(MWindowSystemX11& system, MCursor& cursor) : system_(&system) {
    system.platformCursors_.push_back(this);
    Display* display = static_cast<Display*>(system.GetDisplay());
    MBitmap const* bitmap = cursor.Bitmap;
    if (!display || !bitmap || !bitmap->GetPixels() || bitmap->GetWidth() < 1 || bitmap->GetHeight() < 1) return;
    int const w = bitmap->GetWidth(), h = bitmap->GetHeight();
    XcursorImage* image = XcursorImageCreate(w, h);
    if (!image) return;
    // The server refuses a hot spot outside the picture.
    image->xhot = static_cast<XcursorDim>(std::clamp<int>(cursor.HotSpotX, 0, w - 1));
    image->yhot = static_cast<XcursorDim>(std::clamp<int>(cursor.HotSpotY, 0, h - 1));
    for (int y = 0; y < h; ++y) {
      MColor const* row = bitmap->GetRow(y);
      for (int x = 0; x < w; ++x) {
        MColor const c = row[x];
        // Xcursor images are premultiplied ARGB.
        auto premultiply = [&](unsigned v) { return (v * c.alpha + 127u) / 255u; };
        image->pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)] =
            (XcursorPixel(c.alpha) << 24) | (premultiply(c.red) << 16) | (premultiply(c.green) << 8) |
            premultiply(c.blue);
      }
    }
    cursor_ = XcursorImageLoadCursor(display, image);
    XcursorImageDestroy(image);
  }
  ~MX11PlatformCursor() override {
    if (!system_) return;
    auto& list = system_->platformCursors_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (cursor_) XFreeCursor(static_cast<Display*>(system_->GetDisplay()), cursor_);
  }
  MX11PlatformCursor(MX11PlatformCursor const&) = delete;
  MX11PlatformCursor& operator=(MX11PlatformCursor const&) = delete;

  unsigned long Get() const { return cursor_; }
  // The display is closing: the server frees the cursor with the connection.
  void Forget() {
    system_ = nullptr;
    cursor_ = 0;
  }

private:
  MWindowSystemX11* system_;
  Cursor cursor_ = 0;
};

namespace {

// The shapes of the standard kinds: a cursor theme name and the cursor font glyph that stands in
// where no theme has it. Kinds without a shape of their own show the arrow (shape 0).
struct Shape {
  char const* theme;
  unsigned glyph;
};

constexpr Shape Shapes[] = {
    {"left_ptr", XC_left_ptr},
    {"crosshair", XC_crosshair},
    {"xterm", XC_xterm},
    {"hand2", XC_hand2},
    // The closed hand: the cursor font has none, its nearest is the four-way arrow.
    {"grabbing", XC_fleur},
    {"sb_h_double_arrow", XC_sb_h_double_arrow},
    {"sb_v_double_arrow", XC_sb_v_double_arrow},
};

int ShapeOfKind(int kind) {
  switch (kind) {
    case MStdCursor::Cross:
      return 1;
    case MStdCursor::IBeam:
      return 2;
    case MStdCursor::Link:
      return 3;
    case MStdCursor::No:
      return 4;
    case MStdCursor::Size:
    case MStdCursor::ArrowLR:
      return 5;
    case MStdCursor::ArrowUD:
      return 6;
    default:
      return 0;
  }
}

}  // namespace

unsigned long MWindowSystemX11::StandardCursor(int kind) {
  Display* display = static_cast<Display*>(display_);
  if (!display || kind < 0 || kind > MStdCursor::Hollow) return 0;
  int const index = ShapeOfKind(kind);
  static_assert(std::size(Shapes) <= std::size(decltype(standardCursors_){}));
  unsigned long& made = standardCursors_[index];
  if (!made) {
    made = XcursorLibraryLoadCursor(display, Shapes[index].theme);
    if (!made) made = XCreateFontCursor(display, Shapes[index].glyph);
  }
  return made;
}

void MWindowSystemX11::DefineCursor(unsigned long view, unsigned long cursor) {
  Display* display = static_cast<Display*>(display_);
  if (!display || !view) return;
  if (!cursor) cursor = StandardCursor(MStdCursor::Arrow);
  XDefineCursor(display, view, cursor);
  XFlush(display);
}

void MWindowSystemX11::ReleaseCursors() {
  Display* display = static_cast<Display*>(display_);
  for (unsigned long& cursor : standardCursors_) {
    if (cursor && display) XFreeCursor(display, cursor);
    cursor = 0;
  }
  for (MX11PlatformCursor* cursor : platformCursors_) cursor->Forget();
  platformCursors_.clear();
}

void MWindowSystemX11::SetMouseCursor(MControl& control, MCursor& cursor, MStdCursor::Enum kind) {
  MControl& window = control.Window ? *control.Window : control;
  MX11Window* object = GetWindowObject(window);
  if (!object) return;
  auto* platform = static_cast<MX11PlatformCursor*>(cursor.Attachments.GetObject(CursorKey));
  if (!platform) {
    platform = new MX11PlatformCursor(*this, cursor);
    cursor.Attachments.SetOwned(CursorKey, platform);
  }
  if (platform->Get()) {
    object->SetCursor(platform->Get());
    return;
  }
  if (kind < 0 || kind > MStdCursor::Hollow) return;
  object->SetCursor(StandardCursor(kind));
}

void MWindowSystemX11::GetMouseCursorPos(MVector2DT<int>& position) {
  position = MVector2DT<int>();
  Display* display = static_cast<Display*>(display_);
  if (!display) return;
  if (pointerView_) {
    position = pointerOnScreen_;
    return;
  }
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned mask = 0;
  if (XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &mask))
    position = MVector2DT<int>(rootX, rootY);
}

void MWindowSystemX11::GetWindowMouseCursorPos(MControl& control, MVector2DT<int>& position) {
  position = MVector2DT<int>();
  Display* display = static_cast<Display*>(display_);
  MX11Window* object = GetWindowObject(control);
  if (!display || !object || !object->view) return;
  if (pointerView_ && pointerView_ == object->view) {
    position = pointerInView_;
    return;
  }
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned mask = 0;
  if (!XQueryPointer(display, object->view, &root, &child, &rootX, &rootY, &x, &y, &mask)) return;
  // Far outside the window the figures mean nothing.
  if (x < -10000 || x > 10000) return;
  position = MVector2DT<int>(x, y);
}

// The pointer belongs to the user: it is never moved.
bool MWindowSystemX11::SetWindowMouseCursorPos(MControl&, MVector2DT<int>) { return false; }

unsigned char MWindowSystemX11::GetButtons() {
  Display* display = static_cast<Display*>(display_);
  if (!display) return 0;
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned mask = 0;
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &mask);
  return MX11ModifiersToButtons(MX11PressedButtons(mask), mask, -1);
}

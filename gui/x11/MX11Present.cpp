// MWindowSystemX11: painting a window on the CPU and presenting its bitmap (XShm or XImage).
#include "gui/x11/MWindowSystemX11.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "gui/MControl.h"
#include "kernels/simd/Sse2.h"

#include "gui/x11/MX11Record.h"

using mx11::AsDisplay;
using mx11::lastXError;

namespace {

// The size of the bands a shared-memory present is sent in.
constexpr std::size_t kMx11PresentBandBytes = 256 * 1024;

// One row of window pixels (bytes red, green, blue, alpha) into the usual 24-bit visual's words
// 0x00RRGGBB: red and blue trade places and alpha is dropped. Written out in SSE2, since -O2 leaves
// the plain loop scalar and this loop is most of a present's time.
void mx11PresentRowXrgb(MColor const* src, std::uint32_t* dst, int count) {
  int x = 0;
  __m128i const redBlue = _mm_set1_epi32(0x00FF00FF), green = _mm_set1_epi32(0x0000FF00);
  for (; x + 4 <= count; x += 4) {
    __m128i const v = mksimd::loadi(src + x);
    __m128i rb = _mm_and_si128(v, redBlue);
    // Swapping the 16-bit halves of each word moves red to bits 16-23 and blue to bits 0-7.
    rb = _mm_shufflehi_epi16(_mm_shufflelo_epi16(rb, 0xB1), 0xB1);
    mksimd::storei(dst + x, _mm_or_si128(rb, _mm_and_si128(v, green)));
  }
  for (; x < count; ++x) {
    MColor const c = src[x];
    dst[x] = (std::uint32_t(c.red) << 16) | (std::uint32_t(c.green) << 8) | std::uint32_t(c.blue);
  }
}

}  // namespace

MBitmap* MWindowSystemX11::GetWindowBitmap(MControl& control) {
  Record* record = GetRecord(control);
  return record ? &record->Bitmap : nullptr;
}

void MWindowSystemX11::PaintWindow(MControl& control, MRectT<int> rect) {
  Record* record = GetRecord(control);
  if (!record || !record->view) return;
  if (record->context) {
    // The GPU path: the asked rectangle joins the dirty region, which is painted into the drawer.
    control.InvalidateControl(rect);
    PresentOpenGL(control, record->Size, PaintDispatch, &control);
    return;
  }
  // A new bitmap needs an image of its size.
  if (record->PaintBitmap(control, rect)) record->ReleaseImage();
  Present(*record, rect);
}

void MWindowSystemX11::Present(Record& record, MRectT<int> rect) {
  Display* display = record.display;
  int const w = record.Bitmap.GetWidth(), h = record.Bitmap.GetHeight();
  rect = MRectT<int>(std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, w - 1),
                     std::min(rect.bottom, h - 1));
  if (rect.right < rect.left || rect.bottom < rect.top || !record.visual) return;
  if (record.image && record.imageShared != useShm_) record.ReleaseImage();
  if (!record.image && useShm_) {
    record.image = XShmCreateImage(display, record.visual, unsigned(record.depth), ZPixmap, nullptr, &record.shm,
                                   unsigned(w), unsigned(h));
    if (record.image) {
      record.shm.shmid =
          shmget(IPC_PRIVATE, std::size_t(record.image->bytes_per_line) * std::size_t(h), IPC_CREAT | 0600);
      void* address = record.shm.shmid >= 0 ? shmat(record.shm.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
      bool attached = false;
      if (address != reinterpret_cast<void*>(-1)) {
        record.shm.shmaddr = record.image->data = static_cast<char*>(address);
        record.shm.readOnly = False;
        lastXError[0] = 0;
        attached = XShmAttach(display, &record.shm) && (XSync(display, False), lastXError[0] == 0);
      }
      // The segment goes away with its last user.
      if (record.shm.shmid >= 0) shmctl(record.shm.shmid, IPC_RMID, nullptr);
      if (attached) {
        record.imageShared = true;
      } else {
        // The server cannot reach our memory (a remote display): plain images from now on.
        if (address != reinterpret_cast<void*>(-1)) shmdt(address);
        record.image->data = nullptr;
        XDestroyImage(record.image);
        record.image = nullptr;
        record.shm = XShmSegmentInfo{};
        shmAvailable_ = useShm_ = false;
      }
    }
  }
  if (!record.image) {
    record.image = XCreateImage(display, record.visual, unsigned(record.depth), ZPixmap, 0, nullptr, unsigned(w),
                                unsigned(h), 32, 0);
    if (!record.image) return;
    record.image->data = static_cast<char*>(std::malloc(std::size_t(record.image->bytes_per_line) * std::size_t(h)));
    if (!record.image->data) {
      XDestroyImage(record.image);
      record.image = nullptr;
      return;
    }
  }
  XImage* image = record.image;
  // The alpha of the window bitmap is dropped.
  auto shift = [](unsigned long mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
      mask >>= 1;
      ++s;
    }
    return s;
  };
  auto bits = [](unsigned long mask, int s) {
    int n = 0;
    for (mask >>= s; mask & 1; mask >>= 1) ++n;
    return n;
  };
  int const rs = shift(image->red_mask), gs = shift(image->green_mask), bs = shift(image->blue_mask);
  int const rb = bits(image->red_mask, rs), gb = bits(image->green_mask, gs), bb = bits(image->blue_mask, bs);
  bool const fast = image->bits_per_pixel == 32 && rb == 8 && gb == 8 && bb == 8 &&
                    image->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
  auto convertRows = [&](int top, int bottom) {
    for (int y = top; y <= bottom; ++y) {
      MColor const* src = record.Bitmap.GetRow(y);
      if (fast && rs == 16 && gs == 8 && bs == 0) {
        auto* row = reinterpret_cast<std::uint32_t*>(image->data + std::size_t(y) * std::size_t(image->bytes_per_line));
        mx11PresentRowXrgb(src + rect.left, row + rect.left, rect.right - rect.left + 1);
      } else if (fast) {
        auto* row = reinterpret_cast<std::uint32_t*>(image->data + std::size_t(y) * std::size_t(image->bytes_per_line));
        for (int x = rect.left; x <= rect.right; ++x) {
          MColor const c = src[x];
          row[x] = (std::uint32_t(c.red) << rs) | (std::uint32_t(c.green) << gs) | (std::uint32_t(c.blue) << bs);
        }
      } else {
        for (int x = rect.left; x <= rect.right; ++x) {
          MColor const c = src[x];
          unsigned long const pixel = ((unsigned long)(c.red >> (8 - std::min(rb, 8))) << rs) |
                                      ((unsigned long)(c.green >> (8 - std::min(gb, 8))) << gs) |
                                      ((unsigned long)(c.blue >> (8 - std::min(bb, 8))) << bs);
          XPutPixel(image, x, y, pixel);
        }
      }
    }
  };
  unsigned const rw = unsigned(rect.right - rect.left + 1);
  if (record.imageShared) {
    // The server copies out of shared memory in bands while the next band is converted, so its
    // work and ours overlap instead of following one another.
    int const band = std::max(16, int(kMx11PresentBandBytes / (std::size_t(rw) * 4)));
    for (int top = rect.top; top <= rect.bottom; top += band) {
      int const bottom = std::min(rect.bottom, top + band - 1);
      convertRows(top, bottom);
      XShmPutImage(display, record.view, record.gc, image, rect.left, top, rect.left, top, rw,
                   unsigned(bottom - top + 1), False);
      XFlush(display);
    }
    return;
  }
  convertRows(rect.top, rect.bottom);
  XPutImage(display, record.view, record.gc, image, rect.left, rect.top, rect.left, rect.top, rw,
            unsigned(rect.bottom - rect.top + 1));
  XFlush(display);
}

MWindowStates* MWindowSystemX11::GetWindowStates(MControl& control) { return GetRecord(control); }

MDrawer* MWindowSystemX11::GetOwnDrawer(MControl& control) { return OpenGLDrawerOf(control); }

bool MWindowSystemX11::GetOwnScreenshot(MControl& control, MBitmap& bitmap) {
  return OpenGLScreenshot(control, bitmap);
}

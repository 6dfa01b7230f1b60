#include "gui/MBitmapReserve.h"

#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>

#include "draw/MBitmap.h"

namespace {

struct Reserve {
  std::mutex lock;
  std::deque<std::unique_ptr<MBitmap>> kept;  // oldest first
  std::size_t bytes = 0;
};

// Made once and never destroyed: controls of static lifetime give their bitmaps back after
// the other statics are gone.
Reserve& TheReserve() {
  static Reserve* const reserve = new Reserve;
  return *reserve;
}

std::size_t BytesOf(MBitmap const& bitmap) {
  return std::size_t(bitmap.GetWidth()) * std::size_t(bitmap.GetHeight()) * 4;
}

bool Keepable(MBitmap& bitmap) {
  return !bitmap.IsEmpty() && !bitmap.IsPalletized() && !bitmap.GetTexture(0) && !bitmap.GetTexture(1) &&
         BytesOf(bitmap) <= MBitmapReserve::MaxBytes;
}

// Hands bitmap (empty) a kept block of the size; false when there is none.
bool TakeKept(MBitmap& bitmap, MVector2DT<int> size) {
  if (size.x <= 0 || size.y <= 0) return false;
  std::unique_ptr<MBitmap> found;
  {
    Reserve& reserve = TheReserve();
    std::lock_guard<std::mutex> guard(reserve.lock);
    for (auto it = reserve.kept.rbegin(); it != reserve.kept.rend(); ++it) {
      if ((*it)->GetWidth() == size.x && (*it)->GetHeight() == size.y) {
        found = std::move(*it);
        reserve.kept.erase(std::next(it).base());
        reserve.bytes -= BytesOf(*found);
        break;
      }
    }
  }
  if (!found) return false;
  bitmap.Attach(*found);
  found->Init();
  return true;
}

}  // namespace

void MBitmapReserve::Create(MBitmap& bitmap, MVector2DT<int> size) {
  if (size.x == bitmap.GetWidth() && size.y == bitmap.GetHeight() && !bitmap.IsEmpty() && !bitmap.IsPalletized())
    return;
  Keep(bitmap);
  if (!TakeKept(bitmap, size)) {
    bitmap.Create(size);
    return;
  }
  // As Create: every byte 255.
  std::memset(static_cast<void*>(bitmap.GetPixels()), 255, BytesOf(bitmap));
}

void MBitmapReserve::CreateFilled(MBitmap& bitmap, MVector2DT<int> size, MColor colour) {
  Keep(bitmap);
  if (!TakeKept(bitmap, size)) bitmap.Create(size);
  if (!bitmap.IsEmpty()) bitmap.FillRectangleFast(MRectT<int>(0, 0, size.x - 1, size.y - 1), colour);
}

void MBitmapReserve::Keep(MBitmap& bitmap) noexcept {
  // Keeping is a saving, not a duty: controls give their bitmaps back from their destructors, so
  // a block whose record cannot be made (out of memory) is freed instead.
  std::unique_ptr<MBitmap> kept(Keepable(bitmap) ? new (std::nothrow) MBitmap : nullptr);
  if (!kept) {
    bitmap.Clear();
    return;
  }
  kept->Attach(bitmap);
  bitmap.Init();
  std::size_t const bytes = BytesOf(*kept);
  Reserve& reserve = TheReserve();
  {
    std::lock_guard<std::mutex> guard(reserve.lock);
    try {
      reserve.kept.push_back(std::move(kept));
    } catch (std::bad_alloc const&) {
      return;
    }
    reserve.bytes += bytes;
  }
  // The oldest blocks past the bound are freed one at a time outside the lock.
  for (;;) {
    std::unique_ptr<MBitmap> dropped;
    std::lock_guard<std::mutex> guard(reserve.lock);
    if (reserve.bytes <= MaxBytes) return;
    reserve.bytes -= BytesOf(*reserve.kept.front());
    dropped = std::move(reserve.kept.front());
    reserve.kept.pop_front();
  }
}

std::size_t MBitmapReserve::GetKeptBytes() {
  Reserve& reserve = TheReserve();
  std::lock_guard<std::mutex> guard(reserve.lock);
  return reserve.bytes;
}

void MBitmapReserve::Release() {
  std::deque<std::unique_ptr<MBitmap>> dropped;
  Reserve& reserve = TheReserve();
  std::lock_guard<std::mutex> guard(reserve.lock);
  dropped.swap(reserve.kept);
  reserve.bytes = 0;
}

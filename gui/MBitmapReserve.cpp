#include "gui/MBitmapReserve.h"

#include <cstring>
#include <deque>
#include <memory>
#include <mutex>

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

void MBitmapReserve::Keep(MBitmap& bitmap) {
  if (!Keepable(bitmap)) {
    bitmap.Clear();
    return;
  }
  auto kept = std::make_unique<MBitmap>();
  kept->Attach(bitmap);
  bitmap.Init();
  std::size_t const bytes = BytesOf(*kept);
  std::deque<std::unique_ptr<MBitmap>> dropped;  // freed outside the lock
  Reserve& reserve = TheReserve();
  std::lock_guard<std::mutex> guard(reserve.lock);
  reserve.kept.push_back(std::move(kept));
  reserve.bytes += bytes;
  while (reserve.bytes > MaxBytes) {
    reserve.bytes -= BytesOf(*reserve.kept.front());
    dropped.push_back(std::move(reserve.kept.front()));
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

#pragma once

#include <cstddef>

#include "core/MVector2DT.h"
#include "draw/MColor.h"

class MBitmap;

// Pixel blocks of the bitmaps the paint road lets go (a control's when it is hidden or
// destroyed, a window's when its record goes), kept for the next bitmap of the same size: a
// window opened again, such as a menu, then paints into memory already mapped instead of having
// the system map and clear fresh pages for each of its controls. Holds at most MaxBytes, letting
// the oldest go first. Any thread.
class MBitmapReserve {
public:
  static constexpr std::size_t MaxBytes = std::size_t(32) << 20;

  // The same image as bitmap.Create(size) (white and opaque, nothing done when bitmap is already
  // true colour of that size), made with a kept block of that size when there is one; the block
  // bitmap held before is kept in its turn.
  static void Create(MBitmap& bitmap, MVector2DT<int> size);
  // A new image of the size with every pixel colour, made as Create does but cleared once: the
  // block bitmap held before, whatever its size, is kept first.
  static void CreateFilled(MBitmap& bitmap, MVector2DT<int> size, MColor colour);
  // Keeps bitmap's block (a true-colour one without textures, else it is freed) and leaves
  // bitmap empty. Allocates nothing that could fail: a block it cannot keep is freed.
  static void Keep(MBitmap& bitmap) noexcept;
  // The bytes kept now.
  static std::size_t GetKeptBytes();
  // Frees every kept block.
  static void Release();
};

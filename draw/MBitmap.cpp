// MBitmap: the pixel block's life (create, copy, hand over, free).
#include "draw/MBitmap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/MMemory.h"
#include "draw/MAlphaMask.h"
#include "draw/opengl/MOpenGLTexture.h"

MBitmap::MBitmap(MVector2DT<int> size) { Create(size); }

// The base part starts fresh, so the copy has no attachments or textures of the source.
MBitmap::MBitmap(MBitmap const& other) : MBaseBitmap() { Duplicate(other); }

MBitmap& MBitmap::operator=(MBitmap const& other) {
  // Clearing first would lose the pixels of a self-assignment.
  if (this != &other) {
    Clear();
    Duplicate(other);
  }
  return *this;
}

MBitmap::~MBitmap() { Clear(); }

// Size and clip rectangle stay as they are; Clear resets them through Init afterwards.
void MBitmap::FreeBlock() {
  std::free(block_);
  block_ = nullptr;
}

void MBitmap::AllocateBlock(std::size_t bytes) {
  // Blocks that a 32-bit count cannot express fail as they always did, rather than becoming
  // multi-gigabyte allocations.
  if (bytes >= (std::uint64_t(1) << 32)) MThrowOutOfMemory();
  // The block is released with std::free, so it must come from a matching allocator.
  block_ = static_cast<unsigned char*>(MAllocateOrThrow(bytes));
}

// Counts only the pixels or indices: 10x10 gives 400 bytes in true colour and 100 when palletized.
// The palette header is not included, so Duplicate adds it.
std::size_t MBitmap::ElementBytes() const { return std::size_t(width_) * std::size_t(height_) * (palletized_ ? 1 : 4); }

// Forgets the block and the textures without freeing them. Clear therefore releases both first;
// the other order would leak them.
void MBitmap::Init() {
  block_ = nullptr;
  palletized_ = false;
  textures_[0] = textures_[1] = nullptr;
  width_ = height_ = 0;
  clipRect_ = {0, 0, -1, -1};
}

void MBitmap::Clear() {
  DeleteTextures();
  FreeBlock();
  Init();
}

void MBitmap::Create(MVector2DT<int> size) {
  // A true-colour image that already has this size keeps its block and its pixels. Callers cannot
  // count on a white image after Create.
  if (size.x == width_ && size.y == height_ && !palletized_) return;
  Clear();
  if (size.x <= 0 || size.y <= 0) return;
  const std::size_t bytes = std::size_t(size.x) * std::size_t(size.y) * 4;
  AllocateBlock(bytes);
  // Every channel becomes 255, so a new image is opaque white.
  std::memset(block_, 255, bytes);
  // The size is set after the allocation, so a throw leaves the image empty as Clear made it.
  width_ = size.x;
  height_ = size.y;
  clipRect_ = {0, 0, width_ - 1, height_ - 1};
}

void MBitmap::CreatePalletized(MVector2DT<int> size, MPalette const& palette) {
  if (size.x == width_ && size.y == height_ && palletized_) return;
  Clear();
  if (size.x < 1 || size.y < 1) return;
  // The block holds the palette header first and then one index byte per pixel.
  AllocateBlock(std::size_t(size.x) * std::size_t(size.y) + PaletteBlockHeader);
  palletized_ = true;
  std::memcpy(block_, palette.entries, sizeof palette.entries);
  // Zeroes what remains of the header after the entries, so copies made by Duplicate carry defined
  // bytes there.
  std::memset(block_ + sizeof palette.entries, 0, PaletteBlockHeader - sizeof palette.entries);
  width_ = size.x;
  height_ = size.y;
  clipRect_ = {0, 0, width_ - 1, height_ - 1};
}

void MBitmap::Duplicate(MBitmap const& other) {
  if (this == &other) return;
  // Callers hand an empty image; anything else would leak its block.
  Clear();
  if (other.IsEmpty()) return;
  // For a palletized image the header is copied along with the indices, so the copy has its own
  // palette.
  const std::size_t bytes = other.ElementBytes() + (other.palletized_ ? PaletteBlockHeader : 0);
  AllocateBlock(bytes);
  std::memcpy(block_, other.block_, bytes);
  width_ = other.width_;
  height_ = other.height_;
  palletized_ = other.palletized_;
  // The copy can be drawn on as a whole, even when the source has a narrowed clip rectangle.
  clipRect_ = {0, 0, width_ - 1, height_ - 1};
}

void MBitmap::Attach(MBitmap& other) {
  if (this == &other) return;
  if (textures_[0] != other.textures_[0]) delete textures_[0];
  textures_[0] = other.textures_[0];
  width_ = other.width_;
  height_ = other.height_;
  palletized_ = other.palletized_;
  block_ = other.block_;
  clipRect_ = {0, 0, width_ - 1, height_ - 1};
}

void MBitmap::CreateAlphaMask(MAlphaMask& mask) const {
  // Create discards what the mask held, so an empty image leaves an empty mask.
  mask.Create(GetSize());
  if (!block_) return;
  const std::size_t n = std::size_t(width_) * std::size_t(height_);
  unsigned char* coverage = mask.GetCoverage();
  if (palletized_) {
    MColor const* palette = GetPalette();
    unsigned char const* indices = GetIndices();
    // The index only selects a palette entry; the coverage is the alpha of that entry.
    for (std::size_t i = 0; i < n; ++i) coverage[i] = palette[indices[i]].alpha;
  } else {
    MColor const* pixels = GetPixels();
    for (std::size_t i = 0; i < n; ++i) coverage[i] = pixels[i].alpha;
  }
}

#pragma once

#include <memory>
#include <vector>

#include "core/MVector2DT.h"
#include "draw/MBaseBitmap.h"
#include "draw/MColor.h"
#include "raster/MColorOperators.h"

class MBitmap;
class MStream;

// An 8-bit coverage image: one byte per pixel, 0 nothing to 255 full, rows from the top (byte
// (x, y) is element y * width + x). Glyphs, icon shapes and small marks live in masks; they are
// painted through a colour by the mask blits or as the cached colour image of GetBitmap.
//
// The mask owns its coverage block, its span list (built on demand by DetectLineList) and its
// cached colour image; Create and Load replace the block, Clear and the destructor free it. The
// drawing operations add coverage (MAlphaOp::Add) and never set the changed flag. Not copyable;
// one thread at a time.
class MAlphaMask : public MBaseBitmap {
public:
  // One maximal run of non-zero coverage in a row, columns inclusive.
  struct MAlphaMaskLine {
    int y;
    int left;
    int right;
    bool operator==(MAlphaMaskLine const&) const = default;
  };

  MAlphaMask() = default;
  MAlphaMask(MAlphaMask const&) = delete;
  MAlphaMask& operator=(MAlphaMask const&) = delete;
  ~MAlphaMask() override;

  // Clears, then makes a mask of the size whose coverage the caller writes. A width or height
  // below 1 leaves the mask empty; a block of 2^32 bytes or more throws "Out of memory.".
  void Create(MVector2DT<int> size);
  // Frees the coverage, the span list, the cached image and the textures; the mask is empty.
  void Clear();
  // Every coverage byte becomes value; the span list and the cached image are dropped.
  void Fill(unsigned char value);
  // Rebuilds the span list from the coverage, rows from the top, runs from the left.
  void DetectLineList();
  // The span list, or null before the first DetectLineList (and after Fill, Clear, Create).
  std::vector<MAlphaMaskLine> const* GetLineList() const { return lines_.get(); }
  // The mask as a true-colour image: (red, green, blue, ((alpha + 1) * coverage) >> 8) per pixel.
  // Cached per colour; the mask owns the image until the next rebuild, Fill, Clear or its end.
  MBitmap* GetBitmap(MColor color);
  // dest becomes this mask turned 90 degrees clockwise (size (height, width)).
  void GetRotatedR(MAlphaMask& dest) const;

  // Reads the "MASK" format: tag, width, height, two reserved words (little-endian 32-bit), then
  // width * height coverage bytes. A wrong tag or a negative side throws "Alphamask stream content
  // is invalid."; a short stream throws the stream's read error.
  void Load(MStream& stream);
  // The same from the caller's memory, read in place.
  void Load(void* data, int size);

  unsigned char* GetCoverage() { return coverage_; }
  unsigned char const* GetCoverage() const { return coverage_; }
  unsigned char& GetItem(int x, int y) { return coverage_[std::size_t(y) * std::size_t(width_) + std::size_t(x)]; }
  unsigned char GetItem(int x, int y) const { return coverage_[std::size_t(y) * std::size_t(width_) + std::size_t(x)]; }

  // Anti-aliased drawing that adds coverage, clipped to the clip rectangle. LineToF draws from the
  // pen to target and moves the pen there (nothing when they are within 1e-20); LineF walks the
  // segment in unit steps and spreads each step over four pixels; FillCircle adds a disc.
  template <MAlphaOp::Enum A>
  void LineToF(MVector2DT<double> target, MAlphaOpT<A> const& op);
  template <MAlphaOp::Enum A>
  void LineF(MVector2DT<double> a, MVector2DT<double> b, MAlphaOpT<A> const& op);
  template <MAlphaOp::Enum A>
  void FillCircle(MVector2DT<int> centre, int radius, MAlphaOpT<A> const& op);

  // Pen of LineToF; a caller sets it before the first LineToF of a path.
  MVector2DT<double> penF;

private:
  // Adds (weight * (amount + 1)) >> 8 to the byte at (x, y) when it lies in the clip rectangle.
  void AddCoverage(int x, int y, unsigned weight, unsigned amount);
  void DropDerived();

  std::unique_ptr<MBitmap> cachedBitmap_;
  MColor cachedColor_{255, 255, 255, 255};
  unsigned char* coverage_ = nullptr;
  std::unique_ptr<std::vector<MAlphaMaskLine>> lines_;
};

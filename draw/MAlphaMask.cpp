/*
 * Manages one block of coverage bytes together with the span list and colour image derived from
 * it. Create starts with Clear, and Load checks the header before it goes through Create, so a
 * rejected header leaves the old mask in place. Lines and discs come from the shared raster
 * walkers, which hand back pixels and weights that are added here with saturation at 255. The span
 * list and the colour image describe the coverage as it was when they were built.
 */
#include "draw/MAlphaMask.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/MAssert.h"
#include "core/MError.h"
#include "core/MException.h"
#include "core/MMemory.h"
#include "draw/MBitmap.h"
#include "io/MMemoryStream.h"
#include "io/MStream.h"
#include "raster/MLineWalks.h"
#include "raster/MRoundShapes.h"

namespace {

// Assembled byte by byte, so the result does not depend on the byte order of the machine: 00 01 00
// 00 gives 256.
std::int32_t LittleEndian32(unsigned char const* b) {
  return std::int32_t(std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                      std::uint32_t(b[3]) << 24);
}

[[noreturn]] void ThrowInvalidMask() { MThrow(0, "Alphamask stream content is invalid."); }

}  // namespace

MAlphaMask::~MAlphaMask() { Clear(); }

void MAlphaMask::DropDerived() {
  lines_.reset();
  cachedBitmap_.reset();
}

void MAlphaMask::Clear() {
  std::free(coverage_);
  coverage_ = nullptr;
  DropDerived();
  DeleteTextures();
  width_ = height_ = 0;
  // The edges are inclusive, so a right and bottom of -1 contain no pixel, and AddCoverage then
  // returns before it touches the null block.
  clipRect_ = {0, 0, -1, -1};
}

void MAlphaMask::Create(MVector2DT<int> size) {
  Clear();
  if (size.x <= 0 || size.y <= 0) return;
  // The product of two ints can overflow 32 bits, so it is taken in 64. A mask of 65536x65536 is
  // exactly 2^32 bytes and throws.
  const std::uint64_t bytes = std::uint64_t(size.x) * std::uint64_t(size.y);
  if (bytes >= (std::uint64_t(1) << 32)) MThrowOutOfMemory();
  // The size is stored only after the allocation has succeeded; a throw leaves the mask empty and
  // consistent.
  coverage_ = static_cast<unsigned char*>(MAllocateOrThrow(std::size_t(bytes)));
  width_ = size.x;
  height_ = size.y;
  clipRect_ = {0, 0, width_ - 1, height_ - 1};
}

void MAlphaMask::Fill(unsigned char value) {
  if (coverage_) std::memset(coverage_, value, std::size_t(width_) * std::size_t(height_));
  DropDerived();
}

void MAlphaMask::DetectLineList() {
  // A mask without coverage gets an empty list, which differs from the null of a list never built.
  lines_ = std::make_unique<std::vector<MAlphaMaskLine>>();
  for (int y = 0; y < height_; ++y) {
    unsigned char const* row = coverage_ + std::size_t(y) * std::size_t(width_);
    for (int x = 0; x < width_; ++x) {
      if (!row[x]) continue;
      // The inner loop moves x to the last covered column of the run. A row 0 5 9 0 3 gives the
      // runs 1 to 2 and 4 to 4.
      int const first = x;
      while (x + 1 < width_ && row[x + 1]) ++x;
      lines_->push_back({y, first, x});
    }
  }
}

MBitmap* MAlphaMask::GetBitmap(MColor color) {
  if (cachedBitmap_ && cachedColor_ == color) return cachedBitmap_.get();
  auto image = std::make_unique<MBitmap>(GetSize());
  const std::size_t n = std::size_t(width_) * std::size_t(height_);
  MColor* pixels = image->GetPixels();
  // Adding 1 to alpha makes 255 keep the coverage unchanged, while alpha 0 still gives 0. Alpha
  // 128 with coverage 200 gives 25800 >> 8, which is 100.
  for (std::size_t i = 0; i < n; ++i)
    pixels[i] = MColor(color.red, color.green, color.blue,
                       static_cast<unsigned char>(((color.alpha + 1u) * coverage_[i]) >> 8));
  // The old image goes only once the new one is complete. Pointers handed out for the earlier
  // colour end here.
  cachedBitmap_ = std::move(image);
  cachedColor_ = color;
  return cachedBitmap_.get();
}

void MAlphaMask::GetRotatedR(MAlphaMask& dest) const {
  // Create on dest frees its block first, which would destroy the source.
  M_ASSERT(&dest != this, "a mask cannot be rotated into itself");
  int const w = width_, h = height_;
  dest.Create({h, w});
  // The top row becomes the right column: in a mask 3 wide and 2 high, pixel (0, 0) lands on (1,
  // 0).
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) dest.GetItem(h - 1 - y, x) = GetItem(x, y);
}

void MAlphaMask::Load(MStream& stream) {
  unsigned char header[4];
  MReadExactly(stream, header, 4);
  if (std::memcmp(header, "MASK", 4) != 0) ThrowInvalidMask();
  std::int32_t fields[4];
  // All four words are read, though only the first two are used, so that the stream stands at the
  // first coverage byte.
  for (std::int32_t& f : fields) {
    MReadExactly(stream, header, 4);
    f = LittleEndian32(header);
  }
  int const w = fields[0], h = fields[1];
  // A negative side leaves nothing sound to walk over (two negative sides even multiply to a
  // positive count).
  if (w < 0 || h < 0) ThrowInvalidMask();
  const std::uint64_t count = std::uint64_t(w) * std::uint64_t(h);
  // A forged size must not cause a large allocation when the stream can say it is too short.
  long long const remaining = stream.GetRemainingSize();
  // A negative remaining size skips this test; a short stream then fails in MReadExactly.
  if (remaining >= 0 && std::uint64_t(remaining) < count) MStream::ThrowOperatorError();
  Create({w, h});
  unsigned char* p = coverage_;
  // With a side of 0, Create leaves no block and nothing is read. Pieces stay at 2^30 bytes or
  // less because the read length is an int.
  for (std::uint64_t left = coverage_ ? count : 0; left > 0;) {
    int const piece = int(std::min<std::uint64_t>(left, 1u << 30));
    MReadExactly(stream, p, piece);
    p += piece;
    left -= std::uint64_t(piece);
  }
}

void MAlphaMask::Load(void* data, int size) {
  MMemoryStream stream;
  stream.Attach(data, size);
  Load(stream);
}

void MAlphaMask::AddCoverage(int x, int y, unsigned weight, unsigned amount) {
  if (x < clipRect_.left || x > clipRect_.right || y < clipRect_.top || y > clipRect_.bottom) return;
  unsigned char& c = GetItem(x, y);
  // Weight 128 with amount 127 adds 16384 >> 8, which is 64; on a byte of 200 the sum 264 stops at
  // 255 instead of wrapping.
  c = static_cast<unsigned char>(std::min(255u, c + ((weight * (amount + 1)) >> 8)));
}

template <MAlphaOp::Enum A>
void MAlphaMask::LineToF(MVector2DT<double> target, MAlphaOpT<A> const& op) {
  if (std::fabs(target.x - penF.x) < 1e-20 && std::fabs(target.y - penF.y) < 1e-20) return;
  LineF(penF, target, op);
  penF = target;
}

template <MAlphaOp::Enum A>
void MAlphaMask::LineF(MVector2DT<double> a, MVector2DT<double> b, MAlphaOpT<A> const& op) {
  static_assert(A == MAlphaOp::Add, "masks only add coverage");
  mraster::WalkLineF(clipRect_, a, b, [&](int x, int y, unsigned weight) { AddCoverage(x, y, weight, op.value); });
}

namespace {

// Coverage added by the disc's visits.
struct AddVisitor {
  // There is no clip test in the visitor; it relies on VisitFillCircle, which receives the clip
  // rectangle, to visit only pixels inside it.
  MAlphaMask& mask;
  unsigned amount;
  void Pixel(int x, int y, unsigned weight) {
    unsigned char& c = mask.GetItem(x, y);
    c = static_cast<unsigned char>(std::min(255u, c + ((weight * (amount + 1)) >> 8)));
  }
  void Run(int y, int x0, int x1) {
    // Weight 255 adds exactly the amount for values up to 255: an amount of 100 gives 25755 >> 8,
    // which is 100.
    for (int x = x0; x <= x1; ++x) Pixel(x, y, 255);
  }
};

}  // namespace

template <MAlphaOp::Enum A>
void MAlphaMask::FillCircle(MVector2DT<int> centre, int radius, MAlphaOpT<A> const& op) {
  static_assert(A == MAlphaOp::Add, "masks only add coverage");
  AddVisitor v{*this, op.value};
  mraster::VisitFillCircle(clipRect_, centre, radius, v);
}

// The template bodies are visible only in this source file, so callers elsewhere link against
// these instantiations.
template void MAlphaMask::LineToF<MAlphaOp::Add>(MVector2DT<double>, MAlphaOpT<MAlphaOp::Add> const&);
template void MAlphaMask::LineF<MAlphaOp::Add>(MVector2DT<double>, MVector2DT<double>, MAlphaOpT<MAlphaOp::Add> const&);
template void MAlphaMask::FillCircle<MAlphaOp::Add>(MVector2DT<int>, int, MAlphaOpT<MAlphaOp::Add> const&);

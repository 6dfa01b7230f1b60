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
#include "raster/MGeometry2D.h"

namespace {

int TruncToInt(double f) {
  if (!(f > double(INT_MIN))) return f != f ? 0 : INT_MIN;
  if (f >= 2147483648.0) return INT_MAX;
  return int(f);
}

std::int32_t LittleEndian32(unsigned char const* b) {
  return std::int32_t(std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                      std::uint32_t(b[3]) << 24);
}

[[noreturn]] void ThrowInvalidMask() { MThrow(0, "Alphamask stream content is invalid."); }

// Bytes left in the stream, or -1 when it cannot tell.
long long Remaining(MStream& stream) {
  try {
    return stream.GetSize() - stream.GetPosition();
  } catch (MException const& e) {
    if (e.code != 1) throw;  // only "not implemented" means it cannot tell
    return -1;
  }
}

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
  clipRect_ = {0, 0, -1, -1};
}

void MAlphaMask::Create(MVector2DT<int> size) {
  Clear();
  if (size.x <= 0 || size.y <= 0) return;
  const std::uint64_t bytes = std::uint64_t(size.x) * std::uint64_t(size.y);
  if (bytes >= (std::uint64_t(1) << 32)) MThrowOutOfMemory();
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
  lines_ = std::make_unique<std::vector<MAlphaMaskLine>>();
  for (int y = 0; y < height_; ++y) {
    unsigned char const* row = coverage_ + std::size_t(y) * std::size_t(width_);
    for (int x = 0; x < width_; ++x) {
      if (!row[x]) continue;
      const int first = x;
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
  for (std::size_t i = 0; i < n; ++i)
    pixels[i] = MColor(color.red, color.green, color.blue,
                       static_cast<unsigned char>(((color.alpha + 1u) * coverage_[i]) >> 8));
  cachedBitmap_ = std::move(image);
  cachedColor_ = color;
  return cachedBitmap_.get();
}

void MAlphaMask::GetRotatedR(MAlphaMask& dest) const {
  M_ASSERT(&dest != this, "a mask cannot be rotated into itself");
  const int w = width_, h = height_;
  dest.Create({h, w});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) dest.GetItem(h - 1 - y, x) = GetItem(x, y);
}

void MAlphaMask::Load(MStream& stream) {
  unsigned char header[4];
  MReadExactly(stream, header, 4);
  if (std::memcmp(header, "MASK", 4) != 0) ThrowInvalidMask();
  std::int32_t fields[4];
  for (std::int32_t& f : fields) {
    MReadExactly(stream, header, 4);
    f = LittleEndian32(header);
  }
  const int w = fields[0], h = fields[1];
  // A negative side leaves nothing sound to walk over (two negative sides even multiply to a
  // positive count).
  if (w < 0 || h < 0) ThrowInvalidMask();
  const std::uint64_t count = std::uint64_t(w) * std::uint64_t(h);
  // A forged size must not cause a large allocation when the stream can say it is too short.
  const long long remaining = Remaining(stream);
  if (remaining >= 0 && std::uint64_t(remaining) < count) MStream::ThrowOperatorError();
  Create({w, h});
  unsigned char* p = coverage_;
  for (std::uint64_t left = coverage_ ? count : 0; left > 0;) {
    const int piece = int(std::min<std::uint64_t>(left, 1u << 30));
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
  c = static_cast<unsigned char>(std::min(255u, c + ((weight * (amount + 1)) >> 8)));
}

void MAlphaMask::Splat(MVector2DT<double> p, unsigned amount) {
  const int ix = TruncToInt(p.x), iy = TruncToInt(p.y);
  const unsigned fx = unsigned(TruncToInt((p.x - ix) * 255.0)) & 255u;
  const unsigned fy = unsigned(TruncToInt((p.y - iy) * 255.0)) & 255u;
  const unsigned weights[4] = {((fx + 1) * fy) >> 8, ((fx + 1) * (255 - fy)) >> 8, (fy * (256 - fx)) >> 8,
                               ((256 - fx) * (255 - fy)) >> 8};
  const int dx[4] = {1, 1, 0, 0}, dy[4] = {1, 0, 1, 0};
  for (int i = 0; i < 4; ++i)
    if (weights[i] & 255u) AddCoverage(ix + dx[i], iy + dy[i], weights[i], amount);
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
  const MRectT<double> clip(clipRect_.left, clipRect_.top, clipRect_.right, clipRect_.bottom);
  if (!MGeometry2D::ClipLine(clip, a, b)) return;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len = std::sqrt(dx * dx + dy * dy);
  MVector2DT<double> u(1.0, 0.0);
  if (len != 0.0) {
    const double inv = 1.0 / len;
    u = {dx * inv, dy * inv};
  }
  const double tiny = double(1.2e-38f);
  if (std::fabs(u.x) >= 0.001) {
    const double end = b.x + tiny;
    if (end < a.x) return;
    MVector2DT<double> p = a;
    do {
      Splat(p, op.value);
      p.x += u.x;
      p.y += u.y;
    } while (p.x <= end);
  } else {
    // Nearly vertical: from the upper end down, so both directions cover the same pixels.
    MVector2DT<double> p = a, v = u;
    double last = b.y;
    if (b.y < a.y) {
      p = b;
      v = {-u.x, -u.y};
      last = a.y;
    }
    const double end = last + tiny;
    if (end < p.y) return;
    do {
      Splat(p, op.value);
      p.x += v.x;
      p.y += v.y;
    } while (p.y <= end);
  }
}

template <MAlphaOp::Enum A>
void MAlphaMask::FillCircle(MVector2DT<int> centre, int radius, MAlphaOpT<A> const& op) {
  static_assert(A == MAlphaOp::Add, "masks only add coverage");
  const long long cx = centre.x, cy = centre.y, r = radius;
  if (cx + r < clipRect_.left || cx - r > clipRect_.right || cy + r < clipRect_.top || cy - r > clipRect_.bottom)
    return;
  const long long firstRow = std::max(-r, clipRect_.top - cy), lastRow = std::min(r, clipRect_.bottom - cy);
  auto edge = [r](long long dx, long long dy) -> unsigned {
    const float c = float(r) - std::sqrt(float(dx * dx + dy * dy)) + 1.0f;
    if (c > 1.0f) return 255;
    if (c < 0.0f) return 0;
    return unsigned(c * 255.0f);
  };
  for (long long dy = firstRow; dy <= lastRow; ++dy) {
    const double fromCentre = double(std::llabs(dy)) - 0.5;
    const double square = double(r) * double(r) - fromCentre * fromCentre;
    // A row beyond the radius (only radius 0 has one) has no half-width: nothing to draw.
    if (square < 0.0) continue;
    const long long hw = (long long)(std::sqrt(float(square)) + 0.5f);
    const long long first = std::max(-hw, clipRect_.left - cx), last = std::min(hw, clipRect_.right - cx);
    if (last < first) continue;
    const int y = int(cy + dy);
    const bool edgeRow = (dy == firstRow && dy < 0) || dy == lastRow;
    for (long long dx = first; dx <= last; ++dx) {
      const bool edgePixel = edgeRow || dx == first || dx == last;
      AddCoverage(int(cx + dx), y, edgePixel ? edge(dx, dy) : 255u, op.value);
    }
  }
}

template void MAlphaMask::LineToF<MAlphaOp::Add>(MVector2DT<double>, MAlphaOpT<MAlphaOp::Add> const&);
template void MAlphaMask::LineF<MAlphaOp::Add>(MVector2DT<double>, MVector2DT<double>, MAlphaOpT<MAlphaOp::Add> const&);
template void MAlphaMask::FillCircle<MAlphaOp::Add>(MVector2DT<int>, int, MAlphaOpT<MAlphaOp::Add> const&);

// Image decoding from memory: MBitmap::LoadPNG against bare libpng and libspng (2048 x 2048 RGBA),
// LoadJPG against bare libjpeg (4000 x 3000, both writing the four-byte RGBX pixels an image holds) and
// LoadTGA against stb_image (2048 x 2048 run-length 32-bit). The fixtures are encoded once at start. Every
// decode, ours and the baselines', writes into a newly allocated image, as a loader must (stb_image
// allocates its own). Ratios print baseline time / our time.
#include <benchmark/benchmark.h>
#include <spng.h>
#include <stb/stb_image.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "bench/BenchRatio.h"
#include "draw/MBitmap.h"
#include "io/MMemoryStream.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A style-like picture: smooth gradients with a little noise.
MBitmap Picture(int w, int h) {
  MBitmap b({w, h});
  // A fixed seed gives the same picture, and so the same work, in each run of the program.
  std::uint32_t seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      // The top three bits of the generator, 0 to 7, are the noise; its low bits repeat in short
      // cycles and would show as a pattern.
      int const n = int(seed >> 29);
      // The masks wrap the sums: at x = 2047 with n = 7, 255 + 7 = 262 becomes 6. Alpha rises from
      // left to right, 127 at x = 1024 of 2048.
      b.GetItem(x, y) = MColor((x / 8 + n) & 255, (y / 8 + n) & 255, ((x + y) / 16) & 255, (x * 255 / w) & 255);
    }
  return b;
}

Bytes PngFixture() {
  MMemoryStream s;
  Picture(2048, 2048).SavePNG(s);
  auto const* p = reinterpret_cast<unsigned char const*>(s.GetBuffer().GetBytes());
  return Bytes(p, p + s.GetSize());
}

Bytes JpegFixture() {
  int const w = 4000, h = 3000;
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  // Set before jpeg_create_compress, which may already report errors through it. The standard
  // handler ends the process on a fatal error, so no call below is checked.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  // Null and zero make jpeg_mem_dest allocate the buffer itself and let it grow; it then belongs
  // to this function, which frees it below.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // Needs the input colour space set above, and resets the quality, so jpeg_set_quality has to
  // follow it.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  Bytes row(w * 3);
  std::uint32_t seed = 1;
  // jpeg_write_scanlines advances next_scanline, which is both the loop counter and the y of the
  // pattern.
  while (c.next_scanline < c.image_height) {
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      // The casts wrap at 256: at x = 3999 with noise 7, 249 + 7 gives 0.
      row[x * 3] = (unsigned char)(x / 16 + (seed >> 29));
      row[x * 3 + 1] = (unsigned char)(c.next_scanline / 12);
      row[x * 3 + 2] = (unsigned char)((x + c.next_scanline) / 24);
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  // Only after jpeg_finish_compress are buffer and size final. The bytes are copied out because
  // jpeg_destroy_compress does not free the buffer.
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&c);
  std::free(buffer);
  return out;
}

// Run-length 32-bit, bottom-up: runs of 1 to 40 equal pixels and raw stretches.
Bytes TgaFixture() {
  int const w = 2048, h = 2048;
  // The 18-byte TGA header: type 10 is run-length true colour, width and height are little-endian
  // (2048 is 0, 8), then 32 bits a pixel. The last byte gives 8 alpha bits and leaves the top-down
  // bit clear.
  Bytes out = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, w & 255, w >> 8, h & 255, h >> 8, 32, 8};
  std::uint32_t seed = 7;
  long left = long(w) * h;
  while (left > 0) {
    seed = seed * 1664525u + 1013904223u;
    int n = 1 + int((seed >> 16) % 40);
    // Cuts the last packet so that the pixel counts add up to exactly w * h. Packets may cross row
    // ends.
    if (n > left) n = int(left);
    // Multiplier and increment are both odd, so the lowest bit flips at each step: raw and run
    // packets alternate, starting with a raw one.
    bool const run = (seed & 1) != 0;
    // The high bit marks a run and the low seven hold the count less one: a run of 40 is 0xA7,
    // three raw pixels are 0x02. A run is followed by one pixel, a raw packet by n.
    out.push_back((unsigned char)((run ? 0x80 : 0) | (n - 1)));
    for (int i = 0; i < (run ? 1 : n); ++i)
      for (int k = 0; k < 4; ++k) out.push_back((unsigned char)((seed >> (k * 5)) + i));
    left -= n;
  }
  return out;
}

// Encoded on the first call and then shared by the PNG cases. They call it before their timed
// loop, so encoding is not measured.
Bytes const& Png() {
  static Bytes b = PngFixture();
  return b;
}
Bytes const& Jpeg() {
  static Bytes b = JpegFixture();
  return b;
}
Bytes const& Tga() {
  static Bytes b = TgaFixture();
  return b;
}

// The shared body of our three cases; load selects the format. Each iteration attaches a fresh
// stream, so reading starts at the first byte again. The fixture is shared with the baselines, so
// a loader must not write to it.
void Ours(benchmark::State& state, Bytes const& file, void (MBitmap::*load)(MStream&)) {
  MBitmap image;
  for (auto _ : state) {
    MMemoryStream s;
    s.Attach(const_cast<unsigned char*>(file.data()), int(file.size()));
    (image.*load)(s);
    benchmark::DoNotOptimize(image.GetPixels());
  }
}

void PngOurs(benchmark::State& s) { Ours(s, Png(), &MBitmap::LoadPNG); }
void JpegOurs(benchmark::State& s) { Ours(s, Jpeg(), &MBitmap::LoadJPG); }
void TgaOurs(benchmark::State& s) { Ours(s, Tga(), &MBitmap::LoadTGA); }

// Read position in a fixture. libpng keeps a pointer to it, so it must live as long as the read
// struct.
struct Cursor {
  unsigned char const* p;
  std::size_t left;
};

void CursorRead(png_structp png, png_bytep data, png_size_t n) {
  auto* c = static_cast<Cursor*>(png_get_io_ptr(png));
  // libpng expects exactly n bytes or an error. png_error does not return: it jumps to the setjmp
  // in PngLibpng, so the copy below never passes the end.
  if (n > c->left) png_error(png, "short");
  std::memcpy(data, c->p, n);
  c->p += n;
  c->left -= n;
}

void PngLibpng(benchmark::State& state) {
  Bytes const& file = Png();
  std::vector<png_bytep> rows;
  for (auto _ : state) {
    Cursor c{file.data(), file.size()};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) std::abort();
    png_set_read_fn(png, &c, CursorRead);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    png_read_update_info(png, info);
    // Four bytes a pixel relies on the fixture being 8-bit RGBA, as no conversion is requested.
    // The cast comes first so that the product is computed in size_t; here it is 16 MiB.
    auto* pixels = static_cast<unsigned char*>(std::malloc(std::size_t(w) * h * 4));
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = pixels + std::size_t(y) * w * 4;
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    benchmark::DoNotOptimize(pixels);
    std::free(pixels);
  }
}

void PngSpng(benchmark::State& state) {
  Bytes const& file = Png();
  for (auto _ : state) {
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, file.data(), file.size());
    std::size_t size = 0;
    // spng returns non-zero on failure. The size must be asked for the same format as the decode
    // below, since it sets the length of the buffer.
    if (spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size)) std::abort();
    auto* pixels = static_cast<unsigned char*>(std::malloc(size));
    if (spng_decode_image(ctx, pixels, size, SPNG_FMT_RGBA8, 0)) std::abort();
    spng_ctx_free(ctx);
    benchmark::DoNotOptimize(pixels);
    std::free(pixels);
  }
}

// libjpeg-turbo's four-byte output: the form the image holds, so both sides write the same bytes.
void JpegLibjpeg(benchmark::State& state) {
  Bytes const& file = Jpeg();
  for (auto _ : state) {
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, file.data(), (unsigned long)file.size());
    jpeg_read_header(&d, TRUE);
    // Must stand between jpeg_read_header, which sets a default output colour space, and
    // jpeg_start_decompress, which fixes the output size and component count used below.
    d.out_color_space = JCS_EXT_RGBX;
    jpeg_start_decompress(&d);
    // 4000 pixels of 4 bytes make 16,000 bytes a row and 48,000,000 for the image.
    const std::size_t stride = std::size_t(d.output_width) * d.output_components;
    auto* pixels = static_cast<unsigned char*>(std::malloc(stride * d.output_height));
    // jpeg_read_scanlines advances output_scanline, so the row pointer is worked out anew each
    // time. All rows must be read before jpeg_finish_decompress, which otherwise raises an error.
    while (d.output_scanline < d.output_height) {
      JSAMPROW row = pixels + stride * d.output_scanline;
      jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    benchmark::DoNotOptimize(pixels);
    std::free(pixels);
  }
}

void TgaStb(benchmark::State& state) {
  Bytes const& file = Tga();
  for (auto _ : state) {
    int w = 0, h = 0, n = 0;
    // The final 4 asks for four channels whatever the file holds; n receives the file's own count.
    unsigned char* p = stbi_load_from_memory(file.data(), int(file.size()), &w, &h, &n, 4);
    if (!p) std::abort();
    benchmark::DoNotOptimize(p);
    stbi_image_free(p);
  }
}

}  // namespace

// The middle part of each name is the contender, and the baselines' spellings must match the list
// given to benchratio::Main. The size at the end is plain text, not an argument.
BENCHMARK(PngOurs)->Name("PNG/ours/2048")->Unit(benchmark::kMillisecond);
BENCHMARK(PngLibpng)->Name("PNG/libpng/2048")->Unit(benchmark::kMillisecond);
BENCHMARK(PngSpng)->Name("PNG/spng/2048")->Unit(benchmark::kMillisecond);
BENCHMARK(JpegOurs)->Name("JPEG/ours/4000x3000")->Unit(benchmark::kMillisecond);
BENCHMARK(JpegLibjpeg)->Name("JPEG/libjpeg/4000x3000")->Unit(benchmark::kMillisecond);
BENCHMARK(TgaOurs)->Name("TGA/ours/2048")->Unit(benchmark::kMillisecond);
BENCHMARK(TgaStb)->Name("TGA/stb/2048")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return benchratio::Main(argc, argv, {"libpng", "spng", "libjpeg", "stb"}); }

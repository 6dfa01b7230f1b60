// PNG, JPEG and TGA reading and PNG writing, and folder icons. Fixtures are made here: PNG and
// JPEG through libpng and libjpeg themselves, TGA byte by byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include "core/MException.h"
#include "draw/MBitmap.h"
#include "io/MFile.h"
#include "io/MMemoryStream.h"
#include "tests/io/IOTestSupport.h"
#include "tests/support/MBitmapTestUtil.h"
#include "tests/support/MChildProcess.h"
#include "tests/support/MJpegTestUtil.h"
#include "tests/support/MTempFolder.h"

namespace {

using namespace mdtest;
using Bytes = std::vector<unsigned char>;

// ---- fixtures

struct PngSpec {
  int width = 1, height = 1, depth = 8, colorType = PNG_COLOR_TYPE_RGB;
  bool interlaced = false;
  Bytes rows;                      // packed rows, top first
  std::vector<png_color> palette;  // colour type 3
  Bytes trnsAlphas;                // colour type 3
  int trnsGrey = -1;               // colour type 0: a transparency key
};

void AppendBytes(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

Bytes MakePng(PngSpec const& s) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "fixture";
    return {};
  }
  png_set_write_fn(png, &out, AppendBytes, nullptr);
  png_set_IHDR(png, info, png_uint_32(s.width), png_uint_32(s.height), s.depth, s.colorType,
               s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), int(s.palette.size()));
  if (!s.trnsAlphas.empty()) png_set_tRNS(png, info, s.trnsAlphas.data(), int(s.trnsAlphas.size()), nullptr);
  if (s.trnsGrey >= 0) {
    png_color_16 key{};
    key.gray = png_uint_16(s.trnsGrey);
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  png_write_info(png, info);
  const std::size_t rowBytes = s.rows.size() / std::size_t(s.height);
  std::vector<png_bytep> rows;
  for (int y = 0; y < s.height; ++y) rows.push_back(const_cast<png_bytep>(s.rows.data() + y * rowBytes));
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A memory stream holding the bytes, at position 0.
struct StreamOf : MMemoryStream {
  explicit StreamOf(Bytes const& bytes) {
    if (!bytes.empty()) Write(bytes.data(), int(bytes.size()));
    Seek(0, MStream::Begin);
  }
};

Bytes BytesOf(MMemoryStream const& s) {
  auto const* p = reinterpret_cast<unsigned char const*>(s.GetBuffer().GetBytes());
  return Bytes(p, p + s.GetSize());
}

bool Contains(Bytes const& haystack, std::string const& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

MBitmap LoadPng(Bytes const& bytes) {
  MBitmap b;
  StreamOf s(bytes);
  b.LoadPNG(s);
  return b;
}

// TGA header: id length, map type, image type, map length, map entry bits, width, height, depth,
// descriptor.
Bytes TgaHeader(int idLength, int mapType, int imageType, int mapLength, int mapBits, int w, int h, int depth,
                int descriptor) {
  return Bytes{(unsigned char)idLength,
               (unsigned char)mapType,
               (unsigned char)imageType,
               0,
               0,
               (unsigned char)(mapLength & 0xFF),
               (unsigned char)(mapLength >> 8),
               (unsigned char)mapBits,
               0,
               0,
               0,
               0,
               (unsigned char)(w & 0xFF),
               (unsigned char)(w >> 8),
               (unsigned char)(h & 0xFF),
               (unsigned char)(h >> 8),
               (unsigned char)depth,
               (unsigned char)descriptor};
}

Bytes Cat(Bytes a, Bytes const& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

MBitmap LoadTga(Bytes const& bytes) {
  MBitmap b;
  StreamOf s(bytes);
  b.LoadTGA(s);
  return b;
}

// ---- PNG

TEST(MBitmapFiles, PngTrueColourFormsLoadAsFourBytePixels) {
  PngSpec rgb;
  rgb.rows = {10, 20, 30};
  PngSpec rgba;
  rgba.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  rgba.rows = {10, 20, 30, 40};
  PngSpec rgb16;  // 16-bit samples: the high bytes remain
  rgb16.depth = 16;
  rgb16.rows = {10, 1, 20, 2, 30, 3};
  PngSpec greyAlpha;
  greyAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
  greyAlpha.rows = {90, 40};
  struct Case {
    char const* name;
    PngSpec spec;
    MColor expected;
  } cases[] = {{"rgb", rgb, MColor(10, 20, 30, 255)},
               {"rgba", rgba, MColor(10, 20, 30, 40)},
               {"rgb16", rgb16, MColor(10, 20, 30, 255)},
               {"grey+alpha", greyAlpha, MColor(90, 90, 90, 40)}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    MBitmap b = LoadPng(MakePng(c.spec));
    ASSERT_FALSE(b.IsPalletized());
    ASSERT_EQ(b.GetSize(), (MVector2DT<int>{1, 1}));
    EXPECT_EQ(b.GetItem(0, 0), c.expected);
    EXPECT_EQ(b.GetClipRect(), (MRectT<int>{0, 0, 0, 0}));
  }
}

TEST(MBitmapFiles, PngGreyLoadsPalettisedWithTheGreyRamp) {
  PngSpec grey8;
  grey8.colorType = PNG_COLOR_TYPE_GRAY;
  grey8.width = 2;
  grey8.rows = {7, 200};
  PngSpec grey4 = grey8;
  grey4.depth = 4;
  grey4.rows = {0x3F};  // levels 3 and 15 widen to 0x33 and 0xFF
  PngSpec grey4Key = grey4;
  grey4Key.trnsGrey = 3;  // ignored: no alpha sample appears
  PngSpec grey16 = grey8;
  grey16.depth = 16;
  grey16.rows = {7, 0, 200, 0};
  struct Case {
    char const* name;
    PngSpec spec;
    unsigned char first, second;
  } cases[] = {{"8-bit", grey8, 7, 200},
               {"4-bit", grey4, 0x33, 0xFF},
               {"4-bit keyed", grey4Key, 0x33, 0xFF},
               {"16-bit", grey16, 7, 200}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    MBitmap b = LoadPng(MakePng(c.spec));
    ASSERT_TRUE(b.IsPalletized());
    EXPECT_EQ(b.GetIndices()[0], c.first);
    EXPECT_EQ(b.GetIndices()[1], c.second);
    for (int i : {0, 7, 128, 255}) EXPECT_EQ(b.GetPalette()[i], MColor(i, i, i, 255));
  }
}

TEST(MBitmapFiles, PngPaletteTakesAlphasOnlyForItsTransparencyValues) {
  PngSpec s;
  s.colorType = PNG_COLOR_TYPE_PALETTE;
  s.depth = 2;
  s.width = 4;
  s.rows = {0x1B};  // indices 0 1 2 3, unpacked to a byte each
  s.palette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
  s.trnsAlphas = {0, 100, 200};
  MBitmap b = LoadPng(MakePng(s));
  ASSERT_TRUE(b.IsPalletized());
  EXPECT_EQ(std::vector<int>(b.GetIndices(), b.GetIndices() + 4), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(b.GetPalette()[0], MColor(1, 2, 3, 0));
  EXPECT_EQ(b.GetPalette()[2], MColor(7, 8, 9, 200));
  EXPECT_EQ(b.GetPalette()[3], MColor(10, 11, 12, 255));
  EXPECT_EQ(b.GetPalette()[4], MColor(255, 255, 255, 255));
}

TEST(MBitmapFiles, PngInterlacedLoadsLikeItsPlainForm) {
  for (int type : {PNG_COLOR_TYPE_RGB_ALPHA, PNG_COLOR_TYPE_GRAY}) {
    PngSpec s;
    s.colorType = type;
    s.width = 13;
    s.height = 11;
    int const channels = type == PNG_COLOR_TYPE_GRAY ? 1 : 4;
    for (int i = 0; i < s.width * s.height * channels; ++i) s.rows.push_back((unsigned char)(i * 31 + 5));
    MBitmap plain = LoadPng(MakePng(s));
    s.interlaced = true;
    MBitmap interlaced = LoadPng(MakePng(s));
    ASSERT_EQ(interlaced.GetSize(), plain.GetSize());
    if (channels == 1)
      EXPECT_EQ(0, std::memcmp(plain.GetIndices(), interlaced.GetIndices(), 13 * 11));
    else
      EXPECT_TRUE(SamePixels(plain, interlaced));
  }
}

TEST(MBitmapFiles, PngSaveWritesTheDocumentedForms) {
  MBitmap colour = MakeBitmap(2, 1, {MColor(1, 2, 3, 4), MColor(5, 6, 7, 255)});
  MMemoryStream out;
  colour.SavePNG(out);
  Bytes png = BytesOf(out);
  ASSERT_GT(png.size(), 29u);
  EXPECT_EQ(png[24], 8);  // depth
  EXPECT_EQ(png[25], 6);  // RGB with alpha
  EXPECT_EQ(png[28], 0);  // no interlace
  EXPECT_TRUE(SamePixels(LoadPng(png), colour));

  MPalette palette;
  for (int i = 0; i < 256; ++i) palette.entries[i] = MColor(i, 255 - i, 3, 255);
  MBitmap indexed;
  indexed.CreatePalletized({3, 2}, palette);
  for (int i = 0; i < 6; ++i) indexed.GetIndices()[i] = (unsigned char)(i * 40);
  MMemoryStream opaque;
  indexed.SavePNG(opaque);
  png = BytesOf(opaque);
  EXPECT_EQ(png[25], 3);
  EXPECT_TRUE(Contains(png, std::string("\0\0\x03\0PLTE", 8)));  // 256 entries
  EXPECT_FALSE(Contains(png, "tRNS"));

  indexed.GetPalette()[200].alpha = 254;
  MMemoryStream translucent;
  indexed.SavePNG(translucent);
  png = BytesOf(translucent);
  EXPECT_TRUE(Contains(png, std::string("\0\0\x01\0tRNS", 8)));  // all 256 alphas
  MBitmap back = LoadPng(png);
  ASSERT_TRUE(back.IsPalletized());
  EXPECT_EQ(0, std::memcmp(back.GetIndices(), indexed.GetIndices(), 6));
  EXPECT_EQ(0, std::memcmp(back.GetPalette(), indexed.GetPalette(), 256 * 4));
}

TEST(MBitmapFiles, PngFailures) {
  MMemoryStream out;
  ExpectMException([&] { MBitmap().SavePNG(out); }, "Empty image cannot be saved to PNG.", 0);

  PngSpec s;
  s.width = 40;
  s.height = 40;
  s.rows.assign(40 * 40 * 3, 0);
  for (std::size_t i = 0; i < s.rows.size(); ++i) s.rows[i] = (unsigned char)(i * 13);
  Bytes png = MakePng(s);
  png.resize(png.size() / 2);
  MBitmap b = MakeBitmap(1, 1, {MColor(1, 1, 1, 1)});
  ExpectMException([&] { b = LoadPng(png); }, "Error loading a PNG file.", 0);
  ExpectMException([&] { LoadPng(Bytes{1, 2, 3}); }, "Error loading a PNG file.", 0);

  // A header claiming 20000 x 20000 pixels is refused before anything is allocated.
  Bytes header = MakePng(PngSpec{1, 1, 8, PNG_COLOR_TYPE_RGB, false, {1, 2, 3}, {}, {}, -1});
  Bytes big = header;
  big[16] = 0, big[17] = 0, big[18] = 0x4E, big[19] = 0x20;
  big[20] = 0, big[21] = 0, big[22] = 0x4E, big[23] = 0x20;
  const uLong crc = png_uint_32(crc32(crc32(0, nullptr, 0), big.data() + 12, 17));
  big[29] = (unsigned char)(crc >> 24), big[30] = (unsigned char)(crc >> 16), big[31] = (unsigned char)(crc >> 8),
  big[32] = (unsigned char)crc;
  ExpectMException([&] { LoadPng(big); }, "Error loading a PNG file.", 0);
}

TEST(MBitmapFiles, PngPathsGoThroughTheFileStream) {
  MTempFolder dir;
  MBitmap b = MakeBitmap(1, 2, {MColor(9, 8, 7, 6), MColor(1, 2, 3, 4)});
  b.SavePNG(dir.M("x.png"));
  MBitmap back;
  back.LoadPNG(dir.M("x.png"));
  EXPECT_TRUE(SamePixels(back, b));
  EXPECT_THROW(back.LoadPNG(dir.M("missing.png")), MException);
}

// ---- JPEG

TEST(MBitmapFiles, JpegLoadsOpaqueRgb) {
  for (bool grey : {false, true}) {
    SCOPED_TRACE(grey ? "grey" : "colour");
    Bytes jpg = MakeJpeg(33, 17, grey);
    MBitmap b;
    StreamOf s(jpg);
    b.LoadJPG(s);
    ASSERT_EQ(b.GetSize(), (MVector2DT<int>{33, 17}));
    ASSERT_FALSE(b.IsPalletized());
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < 33; ++x) {
        MColor c = b.GetItem(x, y);
        ASSERT_EQ(c.alpha, 255);
        if (grey) {
          ASSERT_TRUE(c.red == c.green && c.green == c.blue);
        }
      }
  }
}

TEST(MBitmapFiles, JpegCutInTheScanStillLoads) {
  Bytes jpg = MakeJpeg(64, 64, false);
  jpg.resize(jpg.size() * 2 / 3);
  MBitmap b;
  StreamOf s(jpg);
  b.LoadJPG(s);
  EXPECT_EQ(b.GetSize(), (MVector2DT<int>{64, 64}));
}

TEST(MBitmapFiles, JpegFailures) {
  MBitmap b;
  MMemoryStream empty;
  ExpectMException([&] { b.LoadJPG(empty); }, "Error loading JPEG file - Empty input file", 0);
  StreamOf junk(Bytes(100, 0x42));
  EXPECT_THROW(b.LoadJPG(junk), MException);
  EXPECT_TRUE(b.IsEmpty());
}

// ---- TGA

TEST(MBitmapFiles, TgaRowOrderFollowsTheDescriptor) {
  const Bytes pixels = {1, 2, 3, 4, 5, 6};  // two 24-bit pixels, one per row
  MBitmap bottomUp = LoadTga(Cat(TgaHeader(0, 0, 2, 0, 0, 1, 2, 24, 0x00), pixels));
  EXPECT_EQ(bottomUp.GetItem(0, 1), MColor(3, 2, 1, 255));
  EXPECT_EQ(bottomUp.GetItem(0, 0), MColor(6, 5, 4, 255));
  MBitmap topDown = LoadTga(Cat(TgaHeader(0, 0, 2, 0, 0, 1, 2, 24, 0x20), pixels));
  EXPECT_EQ(topDown.GetItem(0, 0), MColor(3, 2, 1, 255));
  EXPECT_EQ(topDown.GetClipRect(), (MRectT<int>{0, 0, 0, 1}));
}

TEST(MBitmapFiles, TgaPixelForms) {
  struct Case {
    char const* name;
    Bytes file;
    std::vector<MColor> expected;
  } cases[] = {
      {"run packet", Cat(TgaHeader(0, 0, 10, 0, 0, 4, 1, 24, 0x20), {0x83, 1, 2, 3}),
       std::vector<MColor>(4, MColor(3, 2, 1))},
      {"raw and run packets cut at the end",
       Cat(TgaHeader(0, 0, 11, 0, 0, 3, 1, 8, 0x20), {0x00, 9, 0x85, 7}),
       {MColor(9, 9, 9), MColor(7, 7, 7), MColor(7, 7, 7)}},
      {"16-bit",
       Cat(TgaHeader(0, 0, 2, 0, 0, 2, 1, 16, 0x20), {0xFF, 0x7F, 0xFF, 0xFF}),
       {MColor(248, 248, 248, 0), MColor(248, 248, 248, 128)}},
      {"32-bit", Cat(TgaHeader(0, 0, 2, 0, 0, 1, 1, 32, 0x20), {1, 2, 3, 4}), {MColor(3, 2, 1, 4)}},
      {"image id skipped",
       Cat(Cat(TgaHeader(200, 0, 2, 0, 0, 1, 1, 8, 0x20), Bytes(200, 0xEE)), {42}),
       {MColor(42, 42, 42)}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    MBitmap b = LoadTga(c.file);
    EXPECT_EQ(Pixels(b), c.expected);
  }
}

TEST(MBitmapFiles, TgaColourMappedLoadsPalettised) {
  // Two 32-bit entries, then run-length indices.
  Bytes file = Cat(TgaHeader(0, 1, 9, 2, 32, 3, 1, 8, 0x20), {10, 20, 30, 40, 50, 60, 70, 80, 0x81, 1, 0x00, 0});
  MBitmap b = LoadTga(file);
  ASSERT_TRUE(b.IsPalletized());
  EXPECT_EQ(b.GetPalette()[0], MColor(30, 20, 10, 40));
  EXPECT_EQ(b.GetPalette()[1], MColor(70, 60, 50, 80));
  EXPECT_EQ(b.GetPalette()[2], MColor(255, 255, 255, 255));
  EXPECT_EQ(std::vector<int>(b.GetIndices(), b.GetIndices() + 3), (std::vector<int>{1, 1, 0}));
}

TEST(MBitmapFiles, TgaFailures) {
  struct Case {
    char const* name;
    Bytes file;
    char const* message;
    int code;
  } cases[] = {
      {"short header", Bytes(17, 0), "Invalid file contents. No TGA header present.", 256},
      {"16-bit colour map", TgaHeader(0, 1, 1, 2, 16, 1, 1, 8, 0), "Invalid file contents. Invalid TGA header.", 256},
      {"long colour map", TgaHeader(0, 1, 1, 257, 24, 1, 1, 8, 0), "Invalid file contents. Invalid TGA header.", 256},
      {"28-bit colour map", TgaHeader(0, 1, 1, 2, 28, 1, 1, 8, 0), "Invalid file contents. Invalid TGA header.", 256},
      {"15-bit pixels", TgaHeader(0, 0, 2, 0, 0, 1, 1, 15, 0), "Invalid file contents. Invalid TGA header.", 256},
      {"too many pixels", TgaHeader(0, 0, 2, 0, 0, 32767, 32767, 8, 0), "Invalid file contents. Invalid TGA header.",
       256},
      {"short pixels", Cat(TgaHeader(0, 0, 2, 0, 0, 2, 2, 24, 0), {1, 2, 3}),
       "Could not read required data from stream.", 256},
      {"short run", Cat(TgaHeader(0, 0, 10, 0, 0, 2, 2, 24, 0), {0x83, 1}), "Could not read required data from stream.",
       256},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectMException([&] { LoadTga(c.file); }, c.message, c.code);
  }
  EXPECT_TRUE(LoadTga(TgaHeader(0, 0, 2, 0, 0, 0, 5, 24, 0)).IsEmpty());
}

TEST(MBitmapFiles, TgaLeavesTheStreamAfterItsPixels) {
  Bytes file = Cat(TgaHeader(0, 0, 2, 0, 0, 1, 1, 8, 0x20), {5, 0xAB, 0xCD});
  StreamOf s(file);
  MBitmap b;
  b.LoadTGA(s);
  EXPECT_EQ(s.GetPosition(), 19);
}

// ---- hostile sizes

// A PNG chunk's CRC, after its type and data were changed.
void FixPngCrc(Bytes& png, std::size_t chunkStart) {
  std::size_t const length = std::size_t(png[chunkStart]) << 24 | std::size_t(png[chunkStart + 1]) << 16 |
                             std::size_t(png[chunkStart + 2]) << 8 | png[chunkStart + 3];
  uLong const crc = crc32(crc32(0, nullptr, 0), png.data() + chunkStart + 4, uInt(length + 4));
  for (int i = 0; i < 4; ++i) png[chunkStart + 8 + length + std::size_t(i)] = (unsigned char)(crc >> (24 - 8 * i));
}

Bytes PngClaiming(int width, int height, int rowsGiven) {
  PngSpec s;
  s.width = width;
  s.height = rowsGiven;
  s.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  s.rows.assign(std::size_t(width) * std::size_t(rowsGiven) * 4, 0x55);
  Bytes png = MakePng(s);
  for (int i = 0; i < 4; ++i) png[20 + std::size_t(i)] = (unsigned char)(height >> (24 - 8 * i));
  FixPngCrc(png, 8);
  return png;
}

Bytes JpegClaiming(int width, int height) {
  Bytes jpg = MakeJpeg(16, 16, false);
  for (std::size_t i = 2; i + 8 < jpg.size(); ++i)
    if (jpg[i] == 0xFF && jpg[i + 1] == 0xC0) {
      jpg[i + 5] = (unsigned char)(height >> 8), jpg[i + 6] = (unsigned char)height;
      jpg[i + 7] = (unsigned char)(width >> 8), jpg[i + 8] = (unsigned char)width;
      break;
    }
  return jpg;
}

// The error a load ends with, or "loaded".
template <class Load>
std::string ErrorOf(Bytes const& file, Load load) {
  try {
    MBitmap b;
    StreamOf s(file);
    load(b, s);
    return "loaded";
  } catch (MException const& e) {
    return Narrow(e.message);
  }
}

TEST(MBitmapFiles, FilesThatClaimMoreThanTheyHoldCostWhatTheyHold) {
  auto const png = [](MBitmap& b, MStream& s) { b.LoadPNG(s); };
  auto const jpg = [](MBitmap& b, MStream& s) { b.LoadJPG(s); };
  auto const tga = [](MBitmap& b, MStream& s) { b.LoadTGA(s); };
  // Each image in full would need 256 MiB or more; the loads run with 48 MiB to spare.
  auto const check = [&]() -> std::string {
    struct Case {
      char const* name;
      std::string error;
      char const* expected;
    } const cases[] = {
        {"PNG past the pixel cap", ErrorOf(PngClaiming(8193, 8192, 1), png), "Error loading a PNG file."},
        {"PNG at the cap, cut after 8 rows", ErrorOf(PngClaiming(8192, 8192, 8), png), "Error loading a PNG file."},
        {"JPEG past the pixel cap", ErrorOf(JpegClaiming(16000, 16000), jpg),
         "Error loading JPEG file - Image too large"},
        {"JPEG just past the pixel cap", ErrorOf(JpegClaiming(8193, 8192), jpg),
         "Error loading JPEG file - Image too large"},
        {"TGA past the pixel cap", ErrorOf(TgaHeader(0, 0, 2, 0, 0, 8193, 8192, 32, 0), tga),
         "Invalid file contents. Invalid TGA header."},
        {"TGA at the cap, cut after a row",
         ErrorOf(Cat(TgaHeader(0, 0, 2, 0, 0, 8192, 8192, 32, 0), Bytes(40000, 7)), tga),
         "Could not read required data from stream."},
        {"run-length TGA at the cap, cut",
         ErrorOf(Cat(TgaHeader(0, 0, 10, 0, 0, 8192, 8192, 8, 0), Bytes(900, 0xFF)), tga),
         "Could not read required data from stream."},
    };
    std::string failures;
    for (Case const& c : cases)
      if (c.error != c.expected) failures += std::string(c.name) + ": " + c.error + "\n";
    return failures;
  };
  EXPECT_EQ(MAddressSpaceCapWorks ? MRunWithAddressSpaceCap(std::size_t(48) << 20, check) : check(), "");
}

// ---- folder icons

class FolderIcon : public ::testing::Test {
protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.At("a/b"));
    MakeBitmap(1, 1, {MColor(1, 1, 1, 255)}).SavePNG(dir.M("a/.directoryicon"));
  }
  MBitmap IconOf(std::string const& folder) {
    MBitmap b = MakeBitmap(1, 1, {MColor(9, 9, 9, 9)});
    MFile::GetFileIcon(dir.M(folder), b, 0);
    return b;
  }
  MTempFolder dir;
};

TEST_F(FolderIcon, TheNearestLoadableIconWins) {
  EXPECT_EQ(Pixels(IconOf("a/b")), (std::vector<MColor>{MColor(1, 1, 1, 255)}));
  MakeBitmap(1, 1, {MColor(2, 2, 2, 255)}).SavePNG(dir.M("a/b/.directoryicon"));
  EXPECT_EQ(Pixels(IconOf("a/b")), (std::vector<MColor>{MColor(2, 2, 2, 255)}));
  dir.WriteFile("a/b/.directoryicon", "not a png");
  EXPECT_EQ(Pixels(IconOf("a/b")), (std::vector<MColor>{MColor(1, 1, 1, 255)}));
}

TEST_F(FolderIcon, AFileLeavesTheBitmapUnchanged) {
  dir.WriteFile("a/b/file.txt", "x");
  EXPECT_EQ(Pixels(IconOf("a/b/file.txt")), (std::vector<MColor>{MColor(9, 9, 9, 9)}));
}

TEST_F(FolderIcon, OversizedIconsAreRefusedBeforeDecoding) {
  struct Case {
    char const* name;
    std::function<void(MString const&)> write;
    bool loads;
  };
  auto picture = [](int w, int h) {
    return [w, h](MString const& path) {
      MBitmap b;
      b.Create(MVector2DT<int>(w, h));
      b.SavePNG(path);
    };
  };
  std::vector<Case> const cases = {
      {"1024 x 1024", picture(1024, 1024), true},
      {"1025 wide", picture(1025, 1), false},
      {"1025 high", picture(1, 1025), false},
      {"a small picture in a file over 1 MiB",
       [this](MString const& path) {
         MakeBitmap(1, 1, {MColor(2, 2, 2, 255)}).SavePNG(path);
         std::ofstream(dir.At("a/b/.directoryicon"), std::ios::binary | std::ios::app) << std::string((1 << 20) + 1, '\0');
       },
       false},
  };
  for (Case const& c : cases) {
    c.write(dir.M("a/b/.directoryicon"));
    MBitmap const icon = IconOf("a/b");
    // A refused icon goes on with the parent's.
    EXPECT_EQ(icon.GetWidth() == 1 && Pixels(icon) == std::vector<MColor>{MColor(1, 1, 1, 255)}, !c.loads) << c.name;
  }
}

TEST_F(FolderIcon, AFifoIconIsSkippedWithoutBlocking) {
  ASSERT_EQ(mkfifo(dir.At("a/b/.directoryicon").c_str(), 0600), 0);
  EXPECT_EQ(Pixels(IconOf("a/b")), (std::vector<MColor>{MColor(1, 1, 1, 255)}));
}

}  // namespace

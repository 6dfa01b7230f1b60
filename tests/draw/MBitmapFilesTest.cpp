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

// The write callback libpng calls with each piece of output. Its io pointer is the Bytes object
// that MakePng registers, so the file grows in memory.
void AppendBytes(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

// Encodes the spec in the order libpng needs: header, palette and transparency must be set before
// png_write_info emits them, and the rows follow. Any unset option leaves its chunk out.
Bytes MakePng(PngSpec const& s) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point. The test is then marked as failed and
  // the caller gets an empty file.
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
  // The row length is derived from the data, so rows must hold exactly height packed rows of equal
  // size. Two 4-bit pixels in one row, for example, make a row of 1 byte.
  const std::size_t rowBytes = s.rows.size() / std::size_t(s.height);
  std::vector<png_bytep> rows;
  // libpng takes pointers to non-const rows, though writing only reads them.
  for (int y = 0; y < s.height; ++y) rows.push_back(const_cast<png_bytep>(s.rows.data() + y * rowBytes));
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A memory stream holding the bytes, at position 0.
struct StreamOf : MMemoryStream {
  // Writing leaves the position at the end, so the stream is rewound for the loader to start at
  // the first byte.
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

// A PNG chunk's CRC, after its type and data were changed.
void FixPngCrc(Bytes& png, std::size_t chunkStart) {
  // A chunk is a big-endian length, four type bytes, the data and the CRC. The length must already
  // be right, because it decides where the CRC goes.
  std::size_t const length = std::size_t(png[chunkStart]) << 24 | std::size_t(png[chunkStart + 1]) << 16 |
                             std::size_t(png[chunkStart + 2]) << 8 | png[chunkStart + 3];
  // The CRC covers the type and the data but not the length field. For a 13-byte header chunk that
  // is 17 bytes, starting 4 bytes into the chunk.
  uLong const crc = crc32(crc32(0, nullptr, 0), png.data() + chunkStart + 4, uInt(length + 4));
  for (int i = 0; i < 4; ++i) png[chunkStart + 8 + length + std::size_t(i)] = (unsigned char)(crc >> (24 - 8 * i));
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
  // The header is 18 bytes, and its two-byte fields are stored low byte first. The fields written
  // as zero are the index of the first map entry and the image origin.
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

// The first count bytes.
Bytes Head(Bytes a, std::size_t count) {
  // The count must not exceed the size, or resize would pad the result with zeros instead of
  // cutting it.
  a.resize(count);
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
  // The single grey sample is repeated in red, green and blue, and the alpha is kept.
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
    // The clip rectangle includes its last column and row, so a 1 x 1 image has 0, 0, 0, 0.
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
    // Index and grey level are the same number, so the palette must be the full ramp at every
    // depth, also for levels the image does not use.
    for (int i : {0, 7, 128, 255}) EXPECT_EQ(b.GetPalette()[i], MColor(i, i, i, 255));
  }
}

TEST(MBitmapFiles, PngPaletteTakesAlphasOnlyForItsTransparencyValues) {
  PngSpec s;
  s.colorType = PNG_COLOR_TYPE_PALETTE;
  s.depth = 2;
  s.width = 4;
  // 0x1B is 00 01 10 11 in binary, four 2-bit indices in one byte.
  s.rows = {0x1B};  // indices 0 1 2 3, unpacked to a byte each
  s.palette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
  s.trnsAlphas = {0, 100, 200};
  MBitmap b = LoadPng(MakePng(s));
  ASSERT_TRUE(b.IsPalletized());
  EXPECT_EQ(std::vector<int>(b.GetIndices(), b.GetIndices() + 4), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(b.GetPalette()[0], MColor(1, 2, 3, 0));
  EXPECT_EQ(b.GetPalette()[2], MColor(7, 8, 9, 200));
  // Entry 3 has a colour but no alpha in the three-value list, so it is opaque. Entry 4 lies
  // beyond the file's palette and keeps opaque white.
  EXPECT_EQ(b.GetPalette()[3], MColor(10, 11, 12, 255));
  EXPECT_EQ(b.GetPalette()[4], MColor(255, 255, 255, 255));
}

TEST(MBitmapFiles, PngInterlacedLoadsLikeItsPlainForm) {
  for (int type : {PNG_COLOR_TYPE_RGB_ALPHA, PNG_COLOR_TYPE_GRAY}) {
    PngSpec s;
    s.colorType = type;
    // Neither side is a multiple of 8, so the interlace passes end in incomplete blocks at the
    // right and bottom edges.
    s.width = 13;
    s.height = 11;
    int const channels = type == PNG_COLOR_TYPE_GRAY ? 1 : 4;
    // Since 31 is odd and the grey image has just 143 pixels, each grey pixel gets a value of its
    // own, and a pixel put in the wrong place shows up.
    for (int i = 0; i < s.width * s.height * channels; ++i) s.rows.push_back((unsigned char)(i * 31 + 5));
    MBitmap plain = LoadPng(MakePng(s));
    s.interlaced = true;
    MBitmap interlaced = LoadPng(MakePng(s));
    ASSERT_EQ(interlaced.GetSize(), plain.GetSize());
    // The grey image loads palettised, so its indices are compared. The other form is compared by
    // colour.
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
  // The header data starts at offset 16, after the signature and the chunk's length and type.
  // Width and height take 8 bytes, which puts depth at 24, colour type at 25 and interlace at 28.
  ASSERT_GT(png.size(), 29u);
  EXPECT_EQ(png[24], 8);  // depth
  EXPECT_EQ(png[25], 6);  // RGB with alpha
  EXPECT_EQ(png[28], 0);  // no interlace
  EXPECT_TRUE(SamePixels(LoadPng(png), colour));

  MPalette palette;
  for (int i = 0; i < 256; ++i) palette.entries[i] = MColor(i, 255 - i, 3, 255);
  MBitmap indexed;
  indexed.CreatePalletized({3, 2}, palette);
  // The indices run 0, 40, ... 200, so entry 200, which becomes translucent below, is really used
  // by the last pixel.
  for (int i = 0; i < 6; ++i) indexed.GetIndices()[i] = (unsigned char)(i * 40);
  MMemoryStream opaque;
  indexed.SavePNG(opaque);
  png = BytesOf(opaque);
  EXPECT_EQ(png[25], 3);
  // The length field 0x300 is 768, three bytes for each of 256 entries. The explicit count of 8 is
  // needed because the string contains zero bytes.
  EXPECT_TRUE(Contains(png, std::string("\0\0\x03\0PLTE", 8)));  // 256 entries
  EXPECT_FALSE(Contains(png, "tRNS"));

  // A single alpha below 255 is enough to make the writer add the transparency chunk, here 0x100
  // bytes long.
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
  // Varying samples keep the rows from compressing to almost nothing, so half the file really
  // lacks image data.
  for (std::size_t i = 0; i < s.rows.size(); ++i) s.rows[i] = (unsigned char)(i * 13);
  Bytes png = MakePng(s);
  png.resize(png.size() / 2);
  MBitmap b = MakeBitmap(1, 1, {MColor(1, 1, 1, 1)});
  ExpectMException([&] { b = LoadPng(png); }, "Error loading a PNG file.", 0);
  ExpectMException([&] { LoadPng(Bytes{1, 2, 3}); }, "Error loading a PNG file.", 0);

  // A header claiming 20000 x 20000 pixels is refused before anything is allocated.
  Bytes header = MakePng(PngSpec{1, 1, 8, PNG_COLOR_TYPE_RGB, false, {1, 2, 3}, {}, {}, -1});
  Bytes big = header;
  // 0x4E20 is 20000, written big-endian over the width and then the height.
  big[16] = 0, big[17] = 0, big[18] = 0x4E, big[19] = 0x20;
  big[20] = 0, big[21] = 0, big[22] = 0x4E, big[23] = 0x20;
  // The header's CRC is made to match the new size, over 4 type bytes and 13 data bytes. Otherwise
  // the damaged check sum alone could explain the refusal.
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

// The offset of the first chunk of the type.
std::size_t PngChunk(Bytes const& png, char const* type) {
  // Chunks start after the 8-byte signature. Each step skips the data and the 12 bytes of length,
  // type and CRC around it.
  for (std::size_t at = 8; at + 8 <= png.size();) {
    std::size_t const length =
        std::size_t(png[at]) << 24 | std::size_t(png[at + 1]) << 16 | std::size_t(png[at + 2]) << 8 | png[at + 3];
    if (std::memcmp(png.data() + at + 4, type, 4) == 0) return at;
    at += length + 12;
  }
  ADD_FAILURE() << "no " << type << " chunk";
  return 0;
}

TEST(MBitmapFiles, PngCutBeforeItsLastRowIsRefused) {
  for (bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "plain");
    PngSpec s;
    s.width = 40;
    s.height = 40;
    s.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    s.interlaced = interlaced;
    // The multiplication scatters the values so that they compress poorly. The cuts below need a
    // good amount of image data to remove.
    for (unsigned i = 0; i < 40 * 40 * 4; ++i) s.rows.push_back((unsigned char)((i * 2654435761u) >> 13));
    Bytes const png = MakePng(s);
    std::size_t const idat = PngChunk(png, "IDAT"), iend = PngChunk(png, "IEND");
    // The end chunk carries no data and takes 12 bytes, so it must be the last thing in the file
    // for the offsets below to hold.
    ASSERT_EQ(iend + 12, png.size());
    std::size_t const data = iend - idat - 12;  // one chunk of image data
    // The distance between the two chunks equals the first chunk's length only if there is a
    // single image data chunk. Comparing the low two bytes of its length confirms that.
    ASSERT_EQ(std::size_t(png[idat + 2]) << 8 | png[idat + 3], data);
    ASSERT_GT(data, 100u);
    // The image data halved and its chunk closed properly, the end chunk after it.
    Bytes closed = Head(png, idat + 8 + data / 2);
    std::size_t const half = closed.size() - idat - 8;
    // The length field has to name the shortened data, because FixPngCrc reads it to find how far
    // the CRC reaches and where it is stored.
    for (int i = 0; i < 4; ++i) closed[idat + std::size_t(i)] = (unsigned char)(half >> (24 - 8 * i));
    // Makes room for the four CRC bytes that FixPngCrc then fills in.
    closed.resize(closed.size() + 4);
    FixPngCrc(closed, idat);
    closed.insert(closed.end(), png.begin() + std::ptrdiff_t(iend), png.end());
    // Three cases lose compressed data. The last one keeps all of it and lacks just the chunk's
    // own four CRC bytes, and must be refused too.
    struct Case {
      char const* name;
      Bytes file;
    } const cases[] = {
        {"after the header", Head(png, idat)},
        {"in the image data", Head(png, idat + 8 + data / 2)},
        {"image data cut, chunk closed", closed},
        {"before the image data's check sum", Head(png, iend - 4)},
    };
    for (Case const& c : cases) {
      SCOPED_TRACE(c.name);
      MBitmap b;
      ExpectMException([&] { b = LoadPng(c.file); }, "Error loading a PNG file.", 0);
      // LoadPng throws before the assignment happens, so nothing of a partly decoded image reaches
      // the caller.
      EXPECT_TRUE(b.IsEmpty());
    }
    // All the image data without the end chunk is the whole image.
    EXPECT_TRUE(SamePixels(LoadPng(Head(png, iend)), LoadPng(png)));
  }
}

// ---- JPEG

TEST(MBitmapFiles, JpegLoadsOpaqueRgb) {
  for (bool grey : {false, true}) {
    SCOPED_TRACE(grey ? "grey" : "colour");
    // 33 x 17 is not a multiple of the 8-pixel block size, so the padding of the last blocks must
    // be dropped.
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
        // Grey JPEG data is expanded to equal red, green and blue, unlike grey PNG data, which
        // stays palettised.
        if (grey) {
          ASSERT_TRUE(c.red == c.green && c.green == c.blue);
        }
      }
  }
}

MBitmap LoadJpeg(Bytes const& bytes) {
  MBitmap b;
  StreamOf s(bytes);
  b.LoadJPG(s);
  return b;
}

// Where the data of the first scan starts.
std::size_t FirstScanData(Bytes const& jpg) {
  // The walk starts after the two-byte start marker. A segment is two marker bytes and a
  // big-endian length that counts itself but not the marker, so the next one begins at at + 2 +
  // length.
  for (std::size_t at = 2; at + 4 <= jpg.size() && jpg[at] == 0xFF;) {
    std::size_t const next = at + 2 + (std::size_t(jpg[at + 2]) << 8 | jpg[at + 3]);
    // 0xDA marks a scan header. Its length covers the header alone, so next is the first byte of
    // compressed data.
    if (jpg[at + 1] == 0xDA) return next;
    at = next;
  }
  ADD_FAILURE() << "no scan";
  return 0;
}

// Whether a file cut to its first `size` bytes ends inside the data of a scan rather than between
// scans (where a progressive image is whole, only coarser).
bool EndsInScanData(Bytes const& jpg, std::size_t size) {
  std::size_t at = 2;
  // Stops at the end marker 0xD9. A progressive file has several scans, so the walk goes on past
  // each of them.
  while (at + 4 <= jpg.size() && jpg[at] == 0xFF && jpg[at + 1] != 0xD9) {
    std::size_t next = at + 2 + (std::size_t(jpg[at + 2]) << 8 | jpg[at + 3]);
    if (jpg[at + 1] == 0xDA) {
      std::size_t const data = next;
      // The data runs to the first marker other than a stuffed zero or a restart marker.
      while (next + 1 < jpg.size() &&
             !(jpg[next] == 0xFF && jpg[next + 1] != 0 && (jpg[next + 1] < 0xD0 || jpg[next + 1] > 0xD7)))
        ++next;
      // A cut exactly at next keeps the whole scan, so it counts as lying between scans and the
      // comparison there is strict.
      if (size >= data && size < next) return true;
    }
    // After a scan, next stands on the marker that ended its data. After other segments it is
    // simply the next header.
    at = next;
  }
  return false;
}

struct JpegFormCase {
  char const* name;
  JpegForm form;
};

// Options that are not named keep their defaults, so each row differs from the baseline only in
// what it lists. The tests below run over all of these codings.
JpegFormCase const kJpegForms[] = {
    {"baseline", {}},
    {"grey", {.grey = true}},
    {"progressive", {.progressive = true}},
    {"restart markers", {.restartRows = 1}},
    {"arithmetic", {.arithmetic = true}},
    {"arithmetic progressive", {.progressive = true, .arithmetic = true}},
};

TEST(MBitmapFiles, JpegCutBeforeItsLastRowIsRefused) {
  for (JpegFormCase const& f : kJpegForms) {
    SCOPED_TRACE(f.name);
    // Wide enough that the last row of blocks of a colour image holds over 4000 bytes.
    Bytes const jpg = MakeJpeg(512, 32, f.form);
    std::size_t const scan = FirstScanData(jpg);
    std::vector<std::pair<std::string, std::size_t>> cuts = {
        {"after the scan header", scan}, {"in the first rows", scan + 16}, {"half way", jpg.size() / 2}};
    // These cuts count from the end of the file, including the two bytes of the end marker. The
    // short distances reach the very last blocks, where an undetected loss would be smallest.
    for (std::size_t missing : {10, 40, 150, 600, 1500, 4000})
      cuts.push_back({std::to_string(missing) + " bytes short", jpg.size() - missing});
    // An arithmetic decoder reads a few bytes past its data by design: a scan that lacks only its
    // last bytes cannot be told from a complete one.
    if (!f.form.arithmetic) cuts.push_back({"one scan byte short", jpg.size() - 3});
    for (auto const& [name, size] : cuts) {
      SCOPED_TRACE(name);
      // Guards the cuts themselves: one that fell between two progressive scans would leave a
      // complete, coarser image, and the load would rightly succeed.
      ASSERT_TRUE(EndsInScanData(jpg, size)) << "the fixture's scans moved; choose other cuts";
      Bytes cut = Head(jpg, size);
      MBitmap b;
      // The file simply stops here, so the error is about the file's end. The closed variants
      // below meet a marker first and get the message about the data segment.
      ExpectMException([&] { b = LoadJpeg(cut); }, "Error loading JPEG file - Premature end of JPEG file", 0);
      EXPECT_TRUE(b.IsEmpty());
      // libjpeg's arithmetic decoder reads zeros once it meets a marker and gives no warning, so
      // the closed variants are tried for the other codings only.
      if (f.form.arithmetic) continue;
      // Closed with an end marker, or broken off by a comment, the scan still lacks its data.
      for (Bytes const& close : {Bytes{0xFF, 0xD9}, Bytes{0xFF, 0xFE, 0, 3, 'x', 0xFF, 0xD9}})
        ExpectMException([&] { b = LoadJpeg(Cat(cut, close)); },
                         "Error loading JPEG file - Corrupt JPEG data: premature end of data segment", 0);
    }
  }
}

TEST(MBitmapFiles, JpegDamageMendedAtARestartMarkerStillLoads) {
  Bytes const jpg = MakeJpeg(64, 64, {.restartRows = 1});
  std::size_t const scan = FirstScanData(jpg);
  // Finds the first restart marker. Within compressed data an 0xFF byte is followed by a stuffed
  // zero, so 0xFF 0xD0 cannot be image data.
  std::size_t restart = scan;
  while (restart + 1 < jpg.size() && !(jpg[restart] == 0xFF && jpg[restart + 1] == 0xD0)) ++restart;
  ASSERT_GT(restart, scan + 20);
  // The first row of blocks loses most of its data; libjpeg fills it in and resumes at RST0.
  Bytes damaged = jpg;
  // Ten bytes of the scan stay and the rest goes, up to but not including the marker. The decoder
  // needs that marker to find its place again.
  damaged.erase(damaged.begin() + std::ptrdiff_t(scan + 10), damaged.begin() + std::ptrdiff_t(restart));
  MBitmap const whole = LoadJpeg(jpg);
  MBitmap const mended = LoadJpeg(damaged);
  ASSERT_EQ(mended.GetSize(), whole.GetSize());
  // The comparison starts below the damaged first row of blocks. From there on the pixels must be
  // exactly those of the undamaged file.
  for (int y = 24; y < 64; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(mended.GetItem(x, y), whole.GetItem(x, y)) << x << ", " << y;
}

TEST(MBitmapFiles, JpegWithAllItsScanDataLoadsWhateverFollows) {
  // None of these bytes is 0xFF, so the decoder cannot take them for a marker.
  Bytes const garbage = {1, 2, 3, 0x42, 0x80, 0xFE, 7};
  for (JpegFormCase const& f : kJpegForms)
    for (MVector2DT<int> const size : {MVector2DT<int>(64, 64), MVector2DT<int>(512, 32)}) {
      SCOPED_TRACE(f.name);
      SCOPED_TRACE(size.x);
      Bytes const jpg = MakeJpeg(size.x, size.y, f.form);
      MBitmap const whole = LoadJpeg(jpg);
      // The end marker is the last two bytes, so this removes the marker and no scan data.
      Bytes const withoutEnd = Head(jpg, jpg.size() - 2);
      struct Case {
        char const* name;
        Bytes file;
      } const cases[] = {
          {"without the end marker", withoutEnd},
          {"bytes after the end marker", Cat(jpg, garbage)},
          {"bytes in place of the end marker", Cat(withoutEnd, garbage)},
      };
      for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(SamePixels(LoadJpeg(c.file), whole));
      }
    }
}

TEST(MBitmapFiles, JpegFailures) {
  MBitmap b;
  MMemoryStream empty;
  ExpectMException([&] { b.LoadJPG(empty); }, "Error loading JPEG file - Empty input file", 0);
  // The bytes do not begin with a start marker. Only the exception type is checked here, not its
  // text.
  StreamOf junk(Bytes(100, 0x42));
  EXPECT_THROW(b.LoadJPG(junk), MException);
  EXPECT_TRUE(b.IsEmpty());
}

// ---- TGA

TEST(MBitmapFiles, TgaRowOrderFollowsTheDescriptor) {
  const Bytes pixels = {1, 2, 3, 4, 5, 6};  // two 24-bit pixels, one per row
  // With descriptor bit 0x20 clear the first stored row is the bottom one, so bytes 1, 2, 3 land
  // in row 1. They are stored blue, green, red and read back as 3, 2, 1.
  MBitmap bottomUp = LoadTga(Cat(TgaHeader(0, 0, 2, 0, 0, 1, 2, 24, 0x00), pixels));
  EXPECT_EQ(bottomUp.GetItem(0, 1), MColor(3, 2, 1, 255));
  EXPECT_EQ(bottomUp.GetItem(0, 0), MColor(6, 5, 4, 255));
  MBitmap topDown = LoadTga(Cat(TgaHeader(0, 0, 2, 0, 0, 1, 2, 24, 0x20), pixels));
  EXPECT_EQ(topDown.GetItem(0, 0), MColor(3, 2, 1, 255));
  EXPECT_EQ(topDown.GetClipRect(), (MRectT<int>{0, 0, 0, 1}));
}

TEST(MBitmapFiles, TgaPixelForms) {
  // In a run-length packet the top bit marks a run and the low seven bits hold the count less one:
  // 0x83 is a run of 4. The run 0x85 claims 6 pixels where 2 are left, and is cut there. A 16-bit
  // pixel has five bits per colour, so 31 becomes 31 * 8 = 248, and its top bit gives alpha 128.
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
  // Map entries are stored blue, green, red, alpha, so 10, 20, 30, 40 reads as 30, 20, 10, 40.
  // Entries the file does not give are opaque white.
  EXPECT_EQ(b.GetPalette()[0], MColor(30, 20, 10, 40));
  EXPECT_EQ(b.GetPalette()[1], MColor(70, 60, 50, 80));
  EXPECT_EQ(b.GetPalette()[2], MColor(255, 255, 255, 255));
  // 0x81, 1 is a run of two pixels with index 1, and 0x00, 0 is one raw pixel with index 0.
  EXPECT_EQ(std::vector<int>(b.GetIndices(), b.GetIndices() + 3), (std::vector<int>{1, 1, 0}));
}

TEST(MBitmapFiles, TgaFailures) {
  // The header takes 18 bytes, so 17 are one too few. The cases after it have a full header with
  // one unusable field, and the last two pass the header check and run out of pixel data: 2 x 2
  // pixels of 3 bytes need 12, and 3 are given.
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
  // A width of zero is not an error; it gives an empty bitmap.
  EXPECT_TRUE(LoadTga(TgaHeader(0, 0, 2, 0, 0, 0, 5, 24, 0)).IsEmpty());
}

TEST(MBitmapFiles, TgaLeavesTheStreamAfterItsPixels) {
  Bytes file = Cat(TgaHeader(0, 0, 2, 0, 0, 1, 1, 8, 0x20), {5, 0xAB, 0xCD});
  StreamOf s(file);
  MBitmap b;
  b.LoadTGA(s);
  // The 18 header bytes and one pixel are consumed. The two bytes after them must stay unread, so
  // that a caller can go on with whatever follows the image.
  EXPECT_EQ(s.GetPosition(), 19);
}

// ---- hostile sizes

Bytes PngClaiming(int width, int height, int rowsGiven) {
  PngSpec s;
  s.width = width;
  // The image is encoded with the rows really given. The claimed height is then written over the
  // header at offset 20 and the header chunk, which starts at 8, gets a matching CRC.
  s.height = rowsGiven;
  s.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  // Identical bytes compress very well, so the file stays small even at a width of 8192.
  s.rows.assign(std::size_t(width) * std::size_t(rowsGiven) * 4, 0x55);
  Bytes png = MakePng(s);
  for (int i = 0; i < 4; ++i) png[20 + std::size_t(i)] = (unsigned char)(height >> (24 - 8 * i));
  FixPngCrc(png, 8);
  return png;
}

Bytes JpegClaiming(int width, int height) {
  Bytes jpg = MakeJpeg(16, 16, false);
  // Looks for the baseline frame header 0xFF 0xC0. Height is at 5 and width at 7 from the marker,
  // after the marker, the length and the precision byte. The scan data stays that of the 16 x 16
  // image.
  for (std::size_t i = 2; i + 8 < jpg.size(); ++i)
    if (jpg[i] == 0xFF && jpg[i + 1] == 0xC0) {
      jpg[i + 5] = (unsigned char)(height >> 8), jpg[i + 6] = (unsigned char)height;
      jpg[i + 7] = (unsigned char)(width >> 8), jpg[i + 8] = (unsigned char)width;
      break;
    }
  return jpg;
}

// SOI, DQT, a frame header of 8192 x 8192 grey pixels, DHT, the scan header and nothing more:
// 156 bytes. The frame marker chooses the coding.
Bytes JpegHeaderOnly(unsigned char frameMarker) {
  Bytes jpg = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
  jpg.insert(jpg.end(), 64, 16);
  // 0x2000 is 8192, given once for the height and once for the width.
  jpg.insert(jpg.end(), {0xFF, frameMarker, 0x00, 0x0B, 8, 0x20, 0x00, 0x20, 0x00, 1, 1, 0x11, 0});
  // Huffman tables of 12 codes each: class and number, codes of each length 1 to 16, values.
  jpg.insert(jpg.end(), {0xFF, 0xC4, 0x00, 0x3C});
  jpg.insert(jpg.end(), {0x00, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0});
  jpg.insert(jpg.end(), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  jpg.insert(jpg.end(), {0x10, 0, 2, 1, 3, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  jpg.insert(jpg.end(), {1, 2, 3, 0, 4, 0x11, 5, 0x12, 0x21, 0x31, 0x41, 6});
  jpg.insert(jpg.end(), {0xFF, 0xDA, 0x00, 0x08, 1, 1, 0x00, 0, 63, 0});
  // Confirms the hand-made segments add up: a byte too many or too few would shift a later header
  // and cause a different error from the one expected.
  EXPECT_EQ(jpg.size(), 156u);
  return jpg;
}

// The error a load ends with, or "loaded".
template <class Load>
std::string ErrorOf(Bytes const& file, Load load) {
  // Only MException is turned into text. Any other exception leaves this function, so running out
  // of memory in another form would not pass for an expected message.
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
    // The loads run while this array is being built. It therefore has to be inside the lambda,
    // where the memory limit applies, and not outside it. 8192 x 8192 pixels at 4 bytes are 256
    // MiB, and one more column is already past the cap.
    struct Case {
      char const* name;
      std::string error;
      char const* expected;
    } const cases[] = {
        {"PNG past the pixel cap", ErrorOf(PngClaiming(8193, 8192, 1), png), "Error loading a PNG file."},
        {"PNG at the cap, cut after 8 rows", ErrorOf(PngClaiming(8192, 8192, 8), png), "Error loading a PNG file."},
        {"PNG at the cap, header only", ErrorOf(Head(PngClaiming(8192, 8192, 1), 33), png),
         "Error loading a PNG file."},
        {"JPEG past the pixel cap", ErrorOf(JpegClaiming(16000, 16000), jpg),
         "Error loading JPEG file - Image too large"},
        {"JPEG just past the pixel cap", ErrorOf(JpegClaiming(8193, 8192), jpg),
         "Error loading JPEG file - Image too large"},
        {"JPEG at the cap, header only", ErrorOf(JpegHeaderOnly(0xC0), jpg),
         "Error loading JPEG file - Premature end of JPEG file"},
        {"arithmetic JPEG at the cap, header only", ErrorOf(JpegHeaderOnly(0xC9), jpg),
         "Error loading JPEG file - Premature end of JPEG file"},
        {"JPEG at the cap, data for one row of blocks", ErrorOf(JpegClaiming(8192, 8192), jpg),
         "Error loading JPEG file - Corrupt JPEG data: premature end of data segment"},
        {"TGA past the pixel cap", ErrorOf(TgaHeader(0, 0, 2, 0, 0, 8193, 8192, 32, 0), tga),
         "Invalid file contents. Invalid TGA header."},
        {"TGA at the cap, cut after a row",
         ErrorOf(Cat(TgaHeader(0, 0, 2, 0, 0, 8192, 8192, 32, 0), Bytes(40000, 7)), tga),
         "Could not read required data from stream."},
        {"run-length TGA at the cap, cut",
         ErrorOf(Cat(TgaHeader(0, 0, 10, 0, 0, 8192, 8192, 8, 0), Bytes(900, 0xFF)), tga),
         "Could not read required data from stream."},
    };
    // Mismatches are gathered in a string instead of being reported one by one, so the caller can
    // compare a single result with the empty string whichever way the lambda is run.
    std::string failures;
    for (Case const& c : cases)
      if (c.error != c.expected) failures += std::string(c.name) + ": " + c.error + "\n";
    return failures;
  };
  // 48 << 20 bytes is 48 MiB. Where the limit does not work the lambda runs directly, and the test
  // then checks the error messages but not the memory used.
  EXPECT_EQ(MAddressSpaceCapWorks ? MRunWithAddressSpaceCap(std::size_t(48) << 20, check) : check(), "");
}

// ---- folder icons

class FolderIcon : public ::testing::Test {
protected:
  // Only the outer folder a gets an icon, so a lookup for a/b has to climb to its parent until a
  // test puts an icon into b.
  void SetUp() override {
    std::filesystem::create_directories(dir.At("a/b"));
    MakeBitmap(1, 1, {MColor(1, 1, 1, 255)}).SavePNG(dir.M("a/.directoryicon"));
  }
  // The bitmap starts with the colour 9, 9, 9, 9, which no icon here uses, so a lookup that leaves
  // it alone can be recognised.
  MBitmap IconOf(std::string const& folder) {
    MBitmap b = MakeBitmap(1, 1, {MColor(9, 9, 9, 9)});
    MFile::GetFileIcon(dir.M(folder), b, 0);
    return b;
  }
  // googletest builds a new fixture object for each test, so icons written by one test are not
  // found by another.
  MTempFolder dir;
};

TEST_F(FolderIcon, TheNearestLoadableIconWins) {
  EXPECT_EQ(Pixels(IconOf("a/b")), (std::vector<MColor>{MColor(1, 1, 1, 255)}));
  MakeBitmap(1, 1, {MColor(2, 2, 2, 255)}).SavePNG(dir.M("a/b/.directoryicon"));
  EXPECT_EQ(Pixels(IconOf("a/b")), (std::vector<MColor>{MColor(2, 2, 2, 255)}));
  // An icon file that exists but cannot be decoded counts as absent, and the lookup goes on to the
  // parent's.
  dir.WriteFile("a/b/.directoryicon", "not a png");
  EXPECT_EQ(Pixels(IconOf("a/b")), (std::vector<MColor>{MColor(1, 1, 1, 255)}));
}

TEST_F(FolderIcon, AFileLeavesTheBitmapUnchanged) {
  // The parent folder a has a loadable icon, yet it must not be used for the path of a file.
  dir.WriteFile("a/b/file.txt", "x");
  EXPECT_EQ(Pixels(IconOf("a/b/file.txt")), (std::vector<MColor>{MColor(9, 9, 9, 9)}));
}

TEST_F(FolderIcon, OversizedIconsAreRefusedBeforeDecoding) {
  struct Case {
    char const* name;
    std::function<void(MString const&)> write;
    bool loads;
  };
  // Returns a writer that captures the size by value, so it stays valid after this call has ended.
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
         // Zeros appended after the end chunk leave a picture of one pixel that is still readable,
         // so only the file's size of over 1 MiB can be the reason to refuse it. The temporary
         // stream is closed at the end of this statement, before the lookup.
         std::ofstream(dir.At("a/b/.directoryicon"), std::ios::binary | std::ios::app) << std::string((1 << 20) + 1, '\0');
       },
       false},
  };
  for (Case const& c : cases) {
    // Each case overwrites the icon of the one before, so the order of the cases does not matter.
    c.write(dir.M("a/b/.directoryicon"));
    MBitmap const icon = IconOf("a/b");
    // A refused icon goes on with the parent's.
    EXPECT_EQ(icon.GetWidth() == 1 && Pixels(icon) == std::vector<MColor>{MColor(1, 1, 1, 255)}, !c.loads) << c.name;
  }
}

TEST_F(FolderIcon, AFifoIconIsSkippedWithoutBlocking) {
  // Opening a FIFO for reading normally waits for a writer, and there is none here. The lookup has
  // to pass over it without such an open, or this test would hang.
  ASSERT_EQ(mkfifo(dir.At("a/b/.directoryicon").c_str(), 0600), 0);
  EXPECT_EQ(Pixels(IconOf("a/b")), (std::vector<MColor>{MColor(1, 1, 1, 255)}));
}

}  // namespace

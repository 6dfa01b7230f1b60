// Image files of MBitmap: PNG through libpng, JPEG through libjpeg, TGA decoded here.
//
// libpng and libjpeg report errors by long-jumping. No C++ exception may cross their frames and no
// object with a destructor may live in a frame they jump over: the callbacks catch what the stream
// throws, keep it, and raise the library's error outside the catch; the setjmp functions hold only
// trivial locals; the exception is thrown once control is back in our own frame.

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>

// jpeglib.h needs size_t and FILE declared first; jerror.h lists its codes by jpeglib.h's
// configuration (the arithmetic decoder's among them).
#include <jpeglib.h>

#include <jerror.h>
#include <png.h>

#include "core/MAssert.h"
#include "core/MError.h"
#include "core/MException.h"
#include "core/MMemory.h"
#include "core/MScopeGuard.h"
#include "draw/MBitmap.h"
#include "io/MFileStream.h"
#include "io/MStream.h"

static_assert(sizeof(MColor) == 4, "pixels are stored as red, green, blue, alpha bytes");

namespace {

// Above this many pixels (8192 x 8192, far beyond any artwork the program shows) an image is
// refused before anything is allocated.
constexpr std::uint64_t kMaxPixels = std::uint64_t(1) << 26;

bool TooLarge(std::uint64_t width, std::uint64_t height) { return width * height > kMaxPixels; }

// The block of an image being decoded: a header (the palette of a palettised image), then rows
// that are allocated as the decoder reaches them. A file that claims a large image and then ends
// or breaks costs memory for what it delivered, not for what its header claimed. Growing moves
// the block, so pointers from an earlier call are void after the next.
class RowBlock {
public:
  RowBlock(std::size_t header, int width, int elementBytes, int height)
      : header_(header), rowBytes_(std::size_t(width) * std::size_t(elementBytes)), width_(width), height_(height) {
    block_ = static_cast<unsigned char*>(MAllocateOrThrow(header_));
  }
  ~RowBlock() { std::free(block_); }
  RowBlock(RowBlock const&) = delete;
  RowBlock& operator=(RowBlock const&) = delete;

  unsigned char* Header() { return block_; }
  // The first element, with rows 0 to y in place.
  unsigned char* Elements(int y) {
    if (y >= rows_) Grow(y + 1);
    return block_ + header_;
  }
  unsigned char* Row(int y) { return Elements(y) + std::size_t(y) * rowBytes_; }
  // The first element, with every row that holds one of the first count elements in place.
  unsigned char* Covering(std::size_t count) {
    return Elements(count == 0 ? 0 : int((count - 1) / std::size_t(width_)));
  }
  // Hands the block over once every row was written.
  unsigned char* Release() {
    M_ASSERT(rows_ == height_, "an image block handed over before its last row");
    unsigned char* const block = block_;
    block_ = nullptr;
    return block;
  }

private:
  void Grow(int needed) {
    // Doubling keeps the copying linear in the final size; small steps would not.
    int const step = int(std::max<std::size_t>(1, std::size_t(65536) / std::max<std::size_t>(rowBytes_, 1)));
    int const rows = std::min(height_, std::max({needed, 2 * rows_, step}));
    block_ = static_cast<unsigned char*>(MReallocateOrThrow(block_, header_ + std::size_t(rows) * rowBytes_));
    rows_ = rows;
  }

  unsigned char* block_ = nullptr;
  std::size_t header_;
  std::size_t rowBytes_;
  int width_;
  int height_;
  int rows_ = 0;
};

// The header of a palettised block: the 256 entries, then zeros.
void WritePaletteHeader(unsigned char* header, MPalette const& palette) {
  std::memcpy(header, palette.entries, sizeof palette.entries);
  std::memset(header + sizeof palette.entries, 0, MBitmap::PaletteBlockHeader - sizeof palette.entries);
}

// ---------------------------------------------------------------------------------------------
// PNG

struct PngContext {
  MStream* stream = nullptr;
  std::optional<RowBlock> rows;  // here, not in the frame libpng jumps over
  MVector2DT<int> size;
  bool palettised = false;
  std::exception_ptr streamError;  // what the stream threw inside a callback
  bool paletteError = false;
};

PngContext& ContextOf(png_structp png) { return *static_cast<PngContext*>(png_get_io_ptr(png)); }

// Quiet handlers: hostile files would otherwise fill standard error.
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep data, png_size_t length) {
  PngContext& context = ContextOf(png);
  bool failed = false;
  try {
    failed = png_size_t(context.stream->Read(data, int(length))) != length;
  } catch (...) {
    context.streamError = std::current_exception();
    failed = true;
  }
  if (failed) png_error(png, "read error");
}

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  PngContext& context = ContextOf(png);
  bool failed = false;
  try {
    context.stream->Write(data, int(length));
  } catch (...) {
    context.streamError = std::current_exception();
    failed = true;
  }
  if (failed) png_error(png, "write error");
}

void PngFlush(png_structp png) {
  PngContext& context = ContextOf(png);
  bool failed = false;
  try {
    context.stream->Flush();
  } catch (...) {
    context.streamError = std::current_exception();
    failed = true;
  }
  if (failed) png_error(png, "write error");
}

// Decodes into context.rows; false after a libpng error. Exceptions of the block (out of memory)
// leave normally: libpng is not on the stack then.
bool DecodePng(png_structp png, png_infop info, PngContext& context) {
  if (setjmp(png_jmpbuf(png))) return false;

  png_set_user_limits(png, png_uint_32(kMaxPixels), png_uint_32(kMaxPixels));
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
  if (TooLarge(width, height)) return false;

  bool const hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (depth == 16) png_set_strip_16(png);
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
      // Widening only: with a transparency key png_set_expand would add an alpha sample.
      if (depth < 8) {
        if (hasTrns)
          png_set_expand_gray_1_2_4_to_8(png);
        else
          png_set_expand(png);
      }
      break;
    case PNG_COLOR_TYPE_PALETTE:
      if (depth < 8) png_set_packing(png);
      break;
    case PNG_COLOR_TYPE_RGB:
      png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      png_set_gray_to_rgb(png);
      break;
    default:
      break;
  }
  int const passes = interlace != PNG_INTERLACE_NONE ? png_set_interlace_handling(png) : 1;
  png_read_update_info(png, info);

  bool const palettised = colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_PALETTE;
  const std::size_t rowBytes = palettised ? std::size_t(width) : std::size_t(width) * 4;
  if (png_get_rowbytes(png, info) != rowBytes) return false;

  context.size = MVector2DT<int>{int(width), int(height)};
  context.palettised = palettised;
  context.rows.emplace(palettised ? MBitmap::PaletteBlockHeader : 0, int(width), palettised ? 1 : 4, int(height));
  if (palettised) {
    MPalette palette;
    std::fill(palette.entries, palette.entries + 256, MColor(255, 255, 255, 255));
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
      png_colorp entries = nullptr;
      int count = 0;
      png_get_PLTE(png, info, &entries, &count);
      if (count > 256) {
        context.paletteError = true;
        return false;
      }
      for (int i = 0; i < count; ++i)
        palette.entries[i] = MColor(entries[i].red, entries[i].green, entries[i].blue, 255);
      png_bytep alphas = nullptr;
      int alphaCount = 0;
      if (png_get_tRNS(png, info, &alphas, &alphaCount, nullptr) == PNG_INFO_tRNS && alphas)
        for (int i = 0; i < alphaCount && i < 256; ++i) palette.entries[i].alpha = alphas[i];
    } else {
      for (int i = 0; i < 256; ++i) palette.entries[i] = MColor(i, i, i, 255);
    }
    WritePaletteHeader(context.rows->Header(), palette);
  }

  // Rows go straight into the block: the interlace passes fill in the same rows one after another.
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y) {
      png_bytep row = context.rows->Row(int(y));
      png_read_rows(png, &row, nullptr, 1);
    }
  return true;
}

bool EncodePng(png_structp png, png_infop info, MBitmap const& bitmap) {
  if (setjmp(png_jmpbuf(png))) return false;

  bool const palettised = bitmap.IsPalletized();
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, png_uint_32(bitmap.GetWidth()), png_uint_32(bitmap.GetHeight()), 8,
               palettised ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (palettised) {
    png_color colors[256];
    png_byte alphas[256];
    bool opaque = true;
    MColor const* palette = bitmap.GetPalette();
    for (int i = 0; i < 256; ++i) {
      colors[i] = {palette[i].red, palette[i].green, palette[i].blue};
      alphas[i] = palette[i].alpha;
      opaque = opaque && alphas[i] == 255;
    }
    png_set_PLTE(png, info, colors, 256);
    if (!opaque) png_set_tRNS(png, info, alphas, 256, nullptr);
  }
  png_write_info(png, info);
  const std::size_t rowBytes = std::size_t(bitmap.GetWidth()) * (palettised ? 1 : 4);
  unsigned char const* first =
      palettised ? bitmap.GetIndices() : reinterpret_cast<unsigned char const*>(bitmap.GetPixels());
  for (int y = 0; y < bitmap.GetHeight(); ++y) png_write_row(png, first + std::size_t(y) * rowBytes);
  png_write_end(png, nullptr);
  return true;
}

struct PngReadGuard {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngReadGuard() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

struct PngWriteGuard {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngWriteGuard() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

// ---------------------------------------------------------------------------------------------
// JPEG

constexpr int kJpegBufferSize = 4096;

struct JpegError {
  jpeg_error_mgr manager;  // first: libjpeg hands back a pointer to it
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

struct JpegSource {
  jpeg_source_mgr manager;  // first: libjpeg hands back a pointer to it
  MStream* stream;
  JOCTET* buffer;
  bool atStart;
  bool ended;  // the stream ran dry; an end marker or zero bytes stand in for the rest
  int zeros;   // zero bytes handed to an arithmetic decoder after the end
  std::exception_ptr* streamError;
};

void JpegErrorExit(j_common_ptr info) {
  JpegError* error = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, error->message);
  std::longjmp(error->jump, 1);
}

// libjpeg decodes on from made-up data after these warnings. Unless a restart marker lets it
// resume, they mean that the scan's data stopped before its last row: the file was cut (an end
// marker stands in for the rest) or the scan was broken off by another marker. The load stops
// here rather than deliver, and allocate, rows that were never in the file. Other warnings (bytes
// after the last scan, damage mended at the next restart marker) keep quiet.
void JpegEmitMessage(j_common_ptr info, int level) {
  if (level >= 0 || !info->is_decompressor) return;
  auto const decompress = reinterpret_cast<j_decompress_ptr>(info);
  int const code = info->err->msg_code;
  if (code != JWRN_HIT_MARKER && code != JWRN_MUST_RESYNC && code != JWRN_ARITH_BAD_CODE) return;
  int const marker = decompress->unread_marker;
  if (decompress->restart_interval != 0 && (marker == 0 || (marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7))) return;
  if (reinterpret_cast<JpegSource const*>(decompress->src)->ended) info->err->msg_code = JWRN_JPEG_EOF;
  (*info->err->error_exit)(info);
}

// An arithmetic decoder reads zeros past the end of its data by design and warns of nothing: an
// encoder leaves off a scan's final zero bytes and the marker after the scan stands in for them.
// So a cut shows only as the stream running dry inside a scan: before its last row of blocks, or
// in that row when the decoder, fed zero bytes one by one (they decode as the marker's would),
// takes more of them than a complete scan lacking only its end marker does (its two bytes of
// look-ahead and the odd zero byte its encoder left off); a cut one takes about as many as were
// cut. (A file that lacks its end marker and codes its last rows in almost no bits may be taken
// for cut; a cut of a few bytes, or one whose rest happens to decode from zeros in a few bytes,
// passes. A Huffman decoder's read-ahead may reach the end several rows early in a narrow image;
// its warnings above are exact.)
constexpr int kArithmeticTailZeros = 4;

bool InArithmeticScan(j_decompress_ptr info) {
  return info->arith_code && info->input_scan_number > 0 && info->input_iMCU_row < info->total_iMCU_rows;
}

void JpegInitSource(j_decompress_ptr info) { reinterpret_cast<JpegSource*>(info->src)->atStart = true; }

boolean JpegFillBuffer(j_decompress_ptr info) {
  JpegSource* source = reinterpret_cast<JpegSource*>(info->src);
  int count = 0;
  bool failed = false;
  try {
    count = source->stream->Read(source->buffer, kJpegBufferSize);
  } catch (...) {
    *source->streamError = std::current_exception();
    failed = true;
  }
  if (failed) ERREXIT(info, JERR_FILE_READ);
  if (count <= 0) {
    if (source->atStart) ERREXIT(info, JERR_INPUT_EMPTY);
    source->ended = true;
    WARNMS(info, JWRN_JPEG_EOF);
    if (InArithmeticScan(info)) {
      // One byte at a time, so that each one the decoder takes is counted.
      if (info->input_iMCU_row + 1 < info->total_iMCU_rows || ++source->zeros > kArithmeticTailZeros)
        ERREXIT(info, JWRN_JPEG_EOF);
      source->buffer[0] = 0;
      count = 1;
    } else {
      // An end-of-image marker lets libjpeg finish a file whose end marker alone is missing; a
      // cut Huffman scan then shows in the warnings above.
      source->buffer[0] = 0xFF;
      source->buffer[1] = JPEG_EOI;
      count = 2;
    }
  }
  source->manager.next_input_byte = source->buffer;
  source->manager.bytes_in_buffer = std::size_t(count);
  source->atStart = false;
  return TRUE;
}

void JpegSkip(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* source = info->src;
  while (count > long(source->bytes_in_buffer)) {
    count -= long(source->bytes_in_buffer);
    (*source->fill_input_buffer)(info);
  }
  source->next_input_byte += count;
  source->bytes_in_buffer -= std::size_t(count);
}

void JpegTerm(j_decompress_ptr) {}

enum class JpegResult { Done, LibraryError, TooLarge, NotRgb };

// start(size) is told the size, row(y) gives the memory of row y; every row is then written.
template <class Start, class Row>
JpegResult DecodeJpeg(jpeg_decompress_struct& info, JpegError& error, MStream& stream, std::exception_ptr& streamError,
                      Start const& start, Row const& row) {
  if (setjmp(error.jump)) return JpegResult::LibraryError;

  jpeg_create_decompress(&info);
  JpegSource* source = static_cast<JpegSource*>(
      (*info.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&info), JPOOL_PERMANENT, sizeof(JpegSource)));
  source->buffer = static_cast<JOCTET*>(
      (*info.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&info), JPOOL_PERMANENT, kJpegBufferSize));
  source->stream = &stream;
  source->atStart = true;
  source->ended = false;
  source->zeros = 0;
  source->streamError = &streamError;
  source->manager.init_source = JpegInitSource;
  source->manager.fill_input_buffer = JpegFillBuffer;
  source->manager.skip_input_data = JpegSkip;
  source->manager.resync_to_restart = jpeg_resync_to_restart;
  source->manager.term_source = JpegTerm;
  source->manager.bytes_in_buffer = 0;
  source->manager.next_input_byte = nullptr;
  info.src = &source->manager;

  jpeg_read_header(&info, TRUE);
  if (TooLarge(info.image_width, info.image_height)) return JpegResult::TooLarge;
  // Four bytes a pixel with a 255 filler: rows are decoded straight into the image. Greyscale
  // converts; CMYK cannot and fails in jpeg_start_decompress.
  info.out_color_space = JCS_EXT_RGBX;
  jpeg_start_decompress(&info);
  if (info.output_components != 4 || TooLarge(info.output_width, info.output_height)) return JpegResult::NotRgb;

  start(MVector2DT<int>{int(info.output_width), int(info.output_height)});
  while (info.output_scanline < info.output_height) {
    JSAMPROW target = row(int(info.output_scanline));
    jpeg_read_scanlines(&info, &target, 1);
  }
  jpeg_finish_decompress(&info);
  return JpegResult::Done;
}

// ---------------------------------------------------------------------------------------------
// TGA

// Buffered reading of the pixel data; what was read ahead is given back to the stream at the end.
class TgaReader {
public:
  explicit TgaReader(MStream& stream) : stream_(stream) {}

  // Pointer to the next count bytes (count <= 4); a short stream throws the stream's read error.
  unsigned char const* Take(int count) {
    if (end_ - pos_ < count) Refill(count);
    unsigned char const* bytes = buffer_ + pos_;
    pos_ += count;
    return bytes;
  }

  // Copies count bytes into target.
  void Copy(unsigned char* target, std::size_t count) {
    while (count > 0) {
      if (pos_ == end_) Refill(1);
      const std::size_t n = std::min(count, std::size_t(end_ - pos_));
      std::memcpy(target, buffer_ + pos_, n);
      pos_ += int(n);
      target += n;
      count -= n;
    }
  }

  // Seeks back over the bytes read ahead and not used.
  void GiveBack() {
    if (end_ > pos_) stream_.Seek(-(long long)(end_ - pos_), MStream::Current);
    pos_ = end_ = 0;
  }

private:
  void Refill(int count) {
    std::memmove(buffer_, buffer_ + pos_, std::size_t(end_ - pos_));
    end_ -= pos_;
    pos_ = 0;
    while (end_ < count) {
      int const n = stream_.Read(buffer_ + end_, int(sizeof buffer_) - end_);
      if (n <= 0) MStream::ThrowOperatorError();
      end_ += n;
    }
  }

  MStream& stream_;
  unsigned char buffer_[16384];
  int pos_ = 0;
  int end_ = 0;
};

MColor TgaPixel(unsigned char const* p, int depth) {
  switch (depth) {
    case 32:
      return MColor(p[2], p[1], p[0], p[3]);
    case 24:
      return MColor(p[2], p[1], p[0], 255);
    case 16: {
      unsigned const v = unsigned(p[0]) | unsigned(p[1]) << 8;
      return MColor(((v >> 10) & 0x1F) << 3, ((v >> 5) & 0x1F) << 3, (v & 0x1F) << 3, (v & 0x8000) ? 128 : 0);
    }
    default:
      return MColor(p[0], p[0], p[0], 255);
  }
}

// Fills count elements of elementBytes each from run-length packets; convert turns one stored
// value into an element.
template <class Element, class Convert>
void ReadTgaPackets(TgaReader& reader, RowBlock& rows, std::size_t count, int valueBytes, Convert convert) {
  std::size_t done = 0;
  while (done < count) {
    unsigned const header = *reader.Take(1);
    std::size_t n = (header & 0x7F) + 1;
    if (n > count - done) n = count - done;
    Element* const out = reinterpret_cast<Element*>(rows.Covering(done + n));
    if (header & 0x80) {
      const Element value = convert(reader.Take(valueBytes));
      for (std::size_t i = 0; i < n; ++i) out[done + i] = value;
    } else {
      for (std::size_t i = 0; i < n; ++i) out[done + i] = convert(reader.Take(valueBytes));
    }
    done += n;
  }
}

}  // namespace

void MBitmap::LoadPNG(MString const& path) {
  MFileStream stream(path, MSet<unsigned char>(OpenRead));
  LoadPNG(stream);
}

void MBitmap::LoadPNG(MStream& stream) {
  Clear();
  PngContext context;
  context.stream = &stream;
  PngReadGuard guard;
  guard.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!guard.png) MThrow(0, "Could not initialize libpng.");
  guard.info = png_create_info_struct(guard.png);
  if (!guard.info) MThrow(0, "Could not initialize libpng info structure.");
  png_set_read_fn(guard.png, &context, PngRead);
  if (DecodePng(guard.png, guard.info, context)) {
    AdoptBlock(context.rows->Release(), context.size, context.palettised);
    return;
  }
  if (context.streamError) std::rethrow_exception(context.streamError);
  if (context.paletteError) MThrow(0, "Error loading PNG palette.");
  MThrow(0, "Error loading a PNG file.");
}

void MBitmap::SavePNG(MString const& path) {
  MFileStream stream(path, MSet<unsigned char>(OpenWrite | OpenCreate));
  SavePNG(stream);
}

void MBitmap::SavePNG(MStream& stream) {
  if (GetWidth() < 1 || GetHeight() < 1 || IsEmpty()) MThrow(0, "Empty image cannot be saved to PNG.");
  PngContext context;
  context.stream = &stream;
  PngWriteGuard guard;
  guard.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!guard.png) MThrow(0, "Could not initialize libpng.");
  guard.info = png_create_info_struct(guard.png);
  if (!guard.info) MThrow(0, "Could not initialize libpng info structure.");
  png_set_write_fn(guard.png, &context, PngWrite, PngFlush);
  if (EncodePng(guard.png, guard.info, *this)) return;
  if (context.streamError) std::rethrow_exception(context.streamError);
  MThrow(0, "Error loading a PNG file.");
}

void MBitmap::AdoptBlock(unsigned char* block, MVector2DT<int> size, bool palletized) {
  Clear();
  block_ = block;
  palletized_ = palletized;
  width_ = size.x;
  height_ = size.y;
  clipRect_ = {0, 0, width_ - 1, height_ - 1};
}

void MBitmap::LoadJPG(MStream& stream) {
  Clear();
  jpeg_decompress_struct info{};
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegErrorExit;
  error.manager.emit_message = JpegEmitMessage;
  std::exception_ptr streamError;
  JpegResult result = JpegResult::LibraryError;
  // Rows that were never decoded hold no defined pixels: a failed load leaves the image empty.
  std::optional<RowBlock> rows;
  MVector2DT<int> size;
  {
    MScopeGuard destroy([&] { jpeg_destroy_decompress(&info); });
    result = DecodeJpeg(
        info, error, stream, streamError,
        [&](MVector2DT<int> decoded) {
          size = decoded;
          rows.emplace(0, size.x, 4, size.y);
        },
        [&](int y) { return reinterpret_cast<JSAMPROW>(rows->Row(y)); });
  }
  switch (result) {
    case JpegResult::Done:
      AdoptBlock(rows->Release(), size, false);
      return;
    case JpegResult::LibraryError:
      if (streamError) std::rethrow_exception(streamError);
      MThrow(0, "Error loading JPEG file - {0}", MString(static_cast<char*>(error.message)));
    case JpegResult::TooLarge:
      MThrow(0, "Error loading JPEG file - {0}", MString("Image too large"));
    case JpegResult::NotRgb:
      MThrow(0, "Error loading JPEG file - {0}", MString("Unsupported color space"));
  }
}

void MBitmap::LoadTGA(MStream& stream) {
  Clear();
  unsigned char header[18];
  if (stream.Read(header, 18) < 18) MThrowInvalidContents("No TGA header present.");
  int const idLength = header[0];
  bool const mapped = header[1] != 0;
  bool const runLength = (header[2] & 8) != 0;
  int const mapLength = std::int16_t(header[5] | header[6] << 8);
  int const mapEntryBits = std::int8_t(header[7]);
  int const width = std::int16_t(header[12] | header[13] << 8);
  int const height = std::int16_t(header[14] | header[15] << 8);
  int const depth = header[16];
  bool const topDown = (header[17] & 0x20) != 0;

  if (idLength > 0) stream.Seek(idLength, MStream::Current);
  // Colour maps of other entry sizes and other pixel depths cannot be read: their bytes would be
  // misread as pixels.
  if (mapped && (mapLength > 256 || mapLength < 0 || (mapEntryBits != 24 && mapEntryBits != 32)))
    MThrowInvalidContents("Invalid TGA header.");
  if (width < 1 || height < 1) return;
  if (!mapped && depth != 32 && depth != 24 && depth != 16 && depth != 8) MThrowInvalidContents("Invalid TGA header.");
  if (TooLarge(std::uint64_t(width), std::uint64_t(height))) MThrowInvalidContents("Invalid TGA header.");

  TgaReader reader(stream);
  const std::size_t count = std::size_t(width) * std::size_t(height);
  RowBlock rows(mapped ? PaletteBlockHeader : 0, width, mapped ? 1 : 4, height);
  if (mapped) {
    MPalette palette;
    std::fill(palette.entries, palette.entries + 256, MColor(255, 255, 255, 255));
    int const entryBytes = mapEntryBits / 8;
    for (int i = 0; i < mapLength; ++i) palette.entries[i] = TgaPixel(reader.Take(entryBytes), mapEntryBits);
    WritePaletteHeader(rows.Header(), palette);
    if (runLength) {
      ReadTgaPackets<unsigned char>(reader, rows, count, 1, [](unsigned char const* p) { return *p; });
    } else {
      for (int y = 0; y < height; ++y) reader.Copy(rows.Row(y), std::size_t(width));
    }
  } else {
    int const bytes = depth / 8;
    if (runLength) {
      ReadTgaPackets<MColor>(reader, rows, count, bytes,
                             [depth](unsigned char const* p) { return TgaPixel(p, depth); });
    } else {
      for (int y = 0; y < height; ++y) {
        MColor* const pixels = reinterpret_cast<MColor*>(rows.Row(y));
        if (depth == 32) {
          reader.Copy(reinterpret_cast<unsigned char*>(pixels), std::size_t(width) * 4);
          for (int x = 0; x < width; ++x) std::swap(pixels[x].red, pixels[x].blue);
        } else {
          for (int x = 0; x < width; ++x) pixels[x] = TgaPixel(reader.Take(bytes), depth);
        }
      }
    }
  }
  reader.GiveBack();
  AdoptBlock(rows.Release(), {width, height}, mapped);
  if (!topDown) MirrorY();
}

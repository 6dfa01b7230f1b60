#pragma once

// JPEG fixtures made with libjpeg itself (the suite links JPEG::JPEG).
#include <jpeglib.h>

#include <cstdlib>
#include <vector>

namespace mdtest {

// How a fixture is coded.
struct JpegForm {
  bool grey = false;
  bool progressive = false;
  int restartRows = 0;  // a restart marker after every that many rows of blocks; 0: none
  bool arithmetic = false;
};

// A JPEG of the size and form with a diagonal ramp in every channel.
inline std::vector<unsigned char> MakeJpeg(int width, int height, JpegForm const& form) {
  bool const grey = form.grey;
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = JDIMENSION(width);
  c.image_height = JDIMENSION(height);
  c.input_components = grey ? 1 : 3;
  c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  if (form.progressive) jpeg_simple_progression(&c);
  c.restart_in_rows = form.restartRows;
  c.arith_code = form.arithmetic ? TRUE : FALSE;
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(std::size_t(width) * std::size_t(c.input_components));
  while (c.next_scanline < c.image_height) {
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = (unsigned char)((i * 7 + c.next_scanline * 3) & 0xFF);
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<unsigned char> out(buffer, buffer + size);
  jpeg_destroy_compress(&c);
  std::free(buffer);
  return out;
}

inline std::vector<unsigned char> MakeJpeg(int width, int height, bool grey) {
  return MakeJpeg(width, height, JpegForm{.grey = grey});
}

}  // namespace mdtest

#pragma once

class MBitmap;

// Contrast and brightness of red, green and blue, in 1/255 steps: each channel v becomes
// clamp((v - 127) * contrast / 255 + brightness + 127, 0, 255), the division truncating toward
// zero; alpha stays. Contrast 255 with brightness 0 changes nothing. Only pixels inside the clip
// rectangle are touched; a palettised image is left alone.
struct MContrastBrightness {
  int contrast = 255;
  int brightness = 0;

  void Process(MBitmap& bitmap) const;
};

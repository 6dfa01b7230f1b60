#pragma once

#include "audio/MAudioBuffer.h"
#include "draw/MColor.h"

class MBitmap;

// Draws the waveform of samples from..to (inclusive, kept inside the buffer by the caller) of
// every channel of the audio into the bitmap, over what is there, then softens it (Blur 0.2).
// Amplitudes run from maxValue at the top (or left, when vertical) to minValue after the
// transform. Fewer sample steps than pixels along time draw lines; more draw one span per pixel
// across the minimum and maximum of its samples. A one-channel buffer draws in black; otherwise
// even channels take evenColour and odd ones oddColour. A NaN sample counts as 0 on a line; a
// column whose minimum or maximum comes out NaN from the vector kernel is scanned again with NaNs
// as 0 (a NaN the kernel passes over leaves the column as the kernel saw it). Throws "Bitmap is
// not initialized." for a bitmap without pixels; an empty buffer draws nothing.
void CreateBitmap(MAudioBuffer const& audio, MBitmap& bitmap, char vertical, int from, int to, float minValue,
                  float maxValue, MColor oddColour, MColor evenColour,
                  MAudioBuffer::BitmapTransformation::Enum transform);

#pragma once

#include <string>
#include <string_view>

// The program's built-in resource library: a plain-header library whose one resource "mstyle" is
// the default style file. The committed source holds it packed (zlib, then base64) to keep the
// repository small; the first call unpacks it once and the bytes stay for the program's life.
struct MBuiltInBytes {
  char const* bytes;
  int size;
};
MBuiltInBytes MBuiltInResources();

// Points the module's built-in resource buffer at the unpacked library.
void MUseBuiltInResources();

// The bytes a packed text stands for (base64 of a zlib stream). Throws "Built-in resources are
// damaged." for text that is not base64 or data that do not inflate to `size` bytes.
std::string MUnpackBuiltInResources(std::string_view text, int size);

// The generated data (styles/MBuiltInResourcesData.cpp).
extern char const MBuiltInPackedText[];
extern int const MBuiltInPackedLength;
extern int const MBuiltInUnpackedSize;

// The style wizard's demonstration window: XML in a zlib stream, for MXmlItem::LoadCompressed.
extern unsigned char const StyleWizardWindow[];
extern int const StyleWizardWindowSize;

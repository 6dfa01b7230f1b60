/*
 * Keeps one process-wide FreeType handle; repeated starts or closes do nothing.
 */
#include "io/MFontLibrary.h"

#include <ft2build.h>
#include FT_FREETYPE_H

void* MFontLibrary::Library = nullptr;
bool MFontLibrary::Initialized = false;
void (*MFontLibrary::BeforeClose)() = nullptr;

void MFontLibrary::Start() {
  if (Initialized) return;
  FT_Library library = nullptr;
  // A failed start leaves both statics unchanged, so a later call retries.
  if (FT_Init_FreeType(&library) != 0) return;
  Library = library;
  Initialized = true;
}

void MFontLibrary::Close() {
  if (!Initialized) return;
  Initialized = false;
  // Must precede FT_Done_FreeType, which also destroys any faces still open.
  if (BeforeClose) BeforeClose();
  FT_Done_FreeType(static_cast<FT_Library>(Library));
  Library = nullptr;
}

#pragma once

// The FreeType library of the font code, started with the application module and ended when the
// module is destroyed. Library is the FT_Library handle, kept opaque so that no FreeType header
// reaches the users of this one. Main thread only.
struct MFontLibrary {
  static void* Library;
  static bool Initialized;

  // Starts FreeType unless it runs; Initialized tells whether it does.
  static void Start();
  // When running: clears Initialized, runs BeforeClose and ends FreeType.
  static void Close();

  // The font code's own end step (it empties the system font list), installed by the font code
  // because io/ cannot reach it; null until then.
  static void (*BeforeClose)();
};

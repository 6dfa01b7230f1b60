#pragma once

// The FreeType library of the font code, started with the application module and ended when the
// module is destroyed. Library is the FT_Library handle, kept opaque so that no FreeType header
// reaches the users of this one. Main thread only.
struct MFontLibrary {
  static void* Library;
  static bool Initialized;

  // Starts FreeType unless it runs; Initialized tells whether it does.
  static void Start();
  // When running: clears Initialized and ends FreeType.
  static void Close();
};

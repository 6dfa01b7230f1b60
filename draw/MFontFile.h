#pragma once
// Font files for FreeType. Fonts are read from folders and caches that users can write while the
// program may run as root: only a regular file is opened, without blocking (a FIFO at a font's
// path would hang the open), and FreeType reads the face from that descriptor rather than
// opening the path a second time.

#include "core/MString.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

// A read descriptor of the regular file at path, or -1 for anything else (missing, a FIFO, a
// device, a folder). With followLink false a symbolic link at the last step is refused too.
int MOpenFontFile(MString const& path, bool followLink);

// A face read from the descriptor's file, which is mapped for as long as the face lives; the
// descriptor itself is closed at once. Answers FreeType's error code (0 on success).
int MOpenFontFace(FT_LibraryRec_* library, int fd, FT_FaceRec_** face);
// A face of the regular file at path (links followed), whose mapping is kept for the process and
// shared by the faces read from it while the path names the same unchanged file: each font file
// is opened once, however many fonts use it. FT_Err_Cannot_Open_Resource when the file does not
// open; otherwise as MOpenFontFace.
int MOpenKeptFontFace(FT_LibraryRec_* library, MString const& path, FT_FaceRec_** face);

#pragma once

#include "core/MList.h"
#include "core/MObject.h"
#include "core/MRectT.h"

class MAlphaMask;
class MBaseBitmap;
class MBitmap;
class MDrawerOpenGL;

// The GPU copy of a bitmap, a rectangle of one, or an alpha mask. Textures are cached on the image
// (MBaseBitmap's texture slot 0; every context here shares one object space): the slot holds the
// image's descriptor, which is the whole-image texture once uploaded and owns a list of rectangle
// textures sorted by rectangle. The image's changed flag is the only link: the next lookup after
// a change resets the descriptor (its rectangle textures are deleted), and the textures are
// uploaded again as they are drawn. The image deletes its textures with itself.
//
// Sizes: with non-power-of-two textures a bitmap is uploaded at its own size; otherwise (or when
// that upload fails, which switches them off for the program) at the next powers of two, either
// resampled to fill the texture (stretch 1, what repeating patterns need) or placed top-left with
// its last column and row replicated into the rest (stretch 0; the scales give the part used).
// Masks are always powers of two and at least 4. A palettised bitmap is uploaded through its
// palette. Every call needs an OpenGL context current; GUI thread only.
class MOpenGLTexture : public MObject {
public:
  MOpenGLTexture();
  MOpenGLTexture(MOpenGLTexture const&) = delete;
  MOpenGLTexture& operator=(MOpenGLTexture const&) = delete;
  ~MOpenGLTexture() override;

  // Finds the image's descriptor, or resets it (new, or the image changed): true when it was
  // (re)set and holds no upload. False for an empty image (descriptor left untouched).
  static bool CreateDescriptor(MBaseBitmap& image, MDrawerOpenGL& drawer, MOpenGLTexture** descriptor);
  // The whole bitmap, uploaded when needed; null for an empty bitmap.
  static MOpenGLTexture* Get(MBitmap& bitmap, MDrawerOpenGL& drawer, char stretch);
  // A texture holding the rectangle of the bitmap. With stretch 0 a bitmap that fits one texture
  // answers its whole-bitmap texture and leaves rect in bitmap coordinates; a rectangle texture
  // made with stretch 0 rewrites rect to its own (0, 0, w - 1, h - 1). Null for an empty bitmap
  // and for a rectangle whose upload failed (until the bitmap changes).
  static MOpenGLTexture* Get(MBitmap& bitmap, MRectT<int>& rect, MDrawerOpenGL& drawer, char stretch);
  static MOpenGLTexture* Get(MAlphaMask& mask, MDrawerOpenGL& drawer);

  // Uploads into this texture. Throws "Error loading OpenGL texture: ..." on a GL error.
  void Create(MBitmap& bitmap, char stretch);
  void Create(MAlphaMask& mask);
  void CreateFinish();

  // This texture's source rectangle against r: left, then top, right, bottom (difference of the
  // first pair that differs).
  int Compare(MRectT<int> const& r) const;

  // ---- state ----
  MBitmap* sourceBitmap = nullptr;
  MAlphaMask* sourceMask = nullptr;
  unsigned textureName = 0;
  char created = 0;
  // The last upload ended with a GL error; a rectangle texture so marked is answered null.
  char failed = 0;
  int width = 0;
  int height = 0;
  int textureWidth = 0;
  int textureHeight = 0;
  double uScale = 1.0;
  double vScale = 1.0;
  MRectT<int> sourceRect{0, 0, -1, -1};
  MList<MOpenGLTexture, MItemType::OwnedPointer> rectangles;
};

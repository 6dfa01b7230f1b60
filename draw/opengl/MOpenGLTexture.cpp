#include "draw/opengl/MOpenGLTexture.h"

#include <cstring>
#include <vector>

#include "core/MError.h"
#include "core/MGuard.h"
#include "core/MString.h"
#include "core/MTestSeam.h"
#include "core/MTranslator.h"
#include "draw/MAlphaMask.h"
#include "draw/MBitmap.h"
#include "draw/opengl/MDrawerOpenGL.h"
#include "draw/opengl/MOpenGLTestSeam.h"

#include <GL/glew.h>
#include <GL/glu.h>

namespace {

struct TextureErrorSeam : MTestSeam<TextureErrorSeam, bool> {};
struct TextureUploadsSeam : MTestSeam<TextureUploadsSeam, int> {};

void DiscardError() { glGetError(); }

void CountUpload() {
#if M_TEST_SEAMS
  TextureUploadsSeam::Set(TextureUploadsSeam::Get() + 1);
#endif
}

int PowerOfTwoAtLeast(int value) {
  int p = 1;
  while (p < value && p < (1 << 30)) p <<= 1;
  return p;
}

// Rows of width x height elements placed top-left in a texW x texH array, each row's last element
// repeated to its right and the last row repeated below, so linear filtering at the image's edges
// meets no foreign colour.
template <class T>
void ReplicateEdges(T const* source, int width, int height, T* dest, int texW, int texH) {
  if (width < 1 || height < 1) return;
  for (int y = 0; y < texH; ++y) {
    T const* from = source + std::size_t(y < height ? y : height - 1) * std::size_t(width);
    T* to = dest + std::size_t(y) * std::size_t(texW);
    std::memcpy(to, from, sizeof(T) * std::size_t(width));
    for (int x = width; x < texW; ++x) to[x] = from[width - 1];
  }
}

// A palettised bitmap in its palette's colours, as a true-colour image of the same size.
void ExpandPalette(MBitmap const& source, MBitmap& dest) {
  dest.Create(source.GetSize());
  MColor const* palette = source.GetPalette();
  unsigned char const* indices = source.GetIndices();
  MColor* pixels = dest.GetPixels();
  std::size_t const count = std::size_t(source.GetWidth()) * std::size_t(source.GetHeight());
  for (std::size_t i = 0; i < count; ++i) pixels[i] = palette[indices[i]];
}

void SetUploadError() {
#if M_TEST_SEAMS
  if (TextureErrorSeam::Get()) {
    TextureErrorSeam::Set(false);
    // A real GL error, raised the way a failing upload raises it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, -1);
  }
#endif
}

}  // namespace

#if M_TEST_SEAMS
void MSetOpenGLTextureErrorForTests(bool error) { TextureErrorSeam::Set(error); }
int MGetOpenGLTextureUploadsForTests() { return TextureUploadsSeam::Get(); }
void MResetOpenGLCountersForTests() {
  TextureUploadsSeam::Set(0);
  MResetOpenGLFrameCountersForTests();
}
#endif

MOpenGLTexture::MOpenGLTexture() {
  GLuint name = 0;
  glGenTextures(1, &name);
  textureName = name;
  DiscardError();
}

MOpenGLTexture::~MOpenGLTexture() {
  GLuint name = textureName;
  if (name) glDeleteTextures(1, &name);
  rectangles.Clear(false, true);
}

bool MOpenGLTexture::CreateDescriptor(MBaseBitmap& image, MDrawerOpenGL&, MOpenGLTexture** descriptor) {
  bool result = false;
  MGuarded("MOpenGLTexture::CreateDescriptor", [&] {
    if (image.GetWidth() < 1 || image.GetHeight() < 1) return;
    // Every context shares one object space here: the first slot serves every drawer.
    int const slot = 0;
    MOpenGLTexture* texture = image.GetTexture(slot);
    if (!image.IsChanged() && texture) {
      *descriptor = texture;
      return;
    }
    image.SetChanged(false);
    if (!texture) {
      texture = new MOpenGLTexture;
      image.SetTexture(slot, texture);
    }
    *descriptor = texture;
    texture->sourceRect = MRectT<int>(0, 0, image.GetWidth() - 1, image.GetHeight() - 1);
    texture->created = 0;
    texture->failed = 0;
    texture->rectangles.Clear(false, true);
    result = true;
  });
  return result;
}

MOpenGLTexture* MOpenGLTexture::Get(MBitmap& bitmap, MDrawerOpenGL& drawer, char stretch) {
  MOpenGLTexture* d = nullptr;
  bool const reset = CreateDescriptor(bitmap, drawer, &d);
  if (!reset && d && d->created) return d;
  if (!d) return nullptr;
  d->sourceBitmap = &bitmap;
  MGuarded("MOpenGLTexture::Get (create texture)", [&] { d->Create(bitmap, stretch); });
  return d;
}

MOpenGLTexture* MOpenGLTexture::Get(MBitmap& bitmap, MRectT<int>& rect, MDrawerOpenGL& drawer, char stretch) {
  if (rect.left == 0 && rect.top == 0 && rect.right == bitmap.GetWidth() - 1 && rect.bottom == bitmap.GetHeight() - 1)
    return Get(bitmap, drawer, stretch);
  if (!stretch && bitmap.GetWidth() <= MDrawerOpenGL::MaxTextureSize &&
      bitmap.GetHeight() <= MDrawerOpenGL::MaxTextureSize)
    return Get(bitmap, drawer, 0);
  // An empty rectangle holds no pixels to upload.
  if (rect.IsEmpty()) return nullptr;
  MOpenGLTexture* result = nullptr;
  MGuarded("MOpenGLTexture::Get", [&] {
    MOpenGLTexture* d = nullptr;
    CreateDescriptor(bitmap, drawer, &d);
    if (!d) return;
    auto byKey = [](MOpenGLTexture* t, MRectT<int> const& r) { return t->Compare(r); };
    int const index = d->rectangles.BinarySearch(rect, byKey);
    if (index >= 0) {
      result = d->rectangles[index];
    } else {
      auto* t = new MOpenGLTexture;
      t->sourceBitmap = &bitmap;
      t->sourceRect = rect;
      d->rectangles.InsertSorted(t, [](MOpenGLTexture* a, MOpenGLTexture* b) { return a->Compare(b->sourceRect); });
      MBitmap part(MVector2DT<int>(rect.right - rect.left + 1, rect.bottom - rect.top + 1));
      if (bitmap.IsPalletized()) {
        MBitmap expanded;
        ExpandPalette(bitmap, expanded);
        part.BitBltFast(MRectT<int>(0, 0, part.GetWidth() - 1, part.GetHeight() - 1), expanded,
                        MVector2DT<int>(rect.left, rect.top));
      } else {
        part.BitBltFast(MRectT<int>(0, 0, part.GetWidth() - 1, part.GetHeight() - 1), bitmap,
                        MVector2DT<int>(rect.left, rect.top));
      }
      t->Create(part, stretch);
      result = t;
    }
  });
  // A failed upload stays in the list, so it is not retried every frame, but it draws nothing.
  if (result && result->failed) return nullptr;
  if (result && !stretch) rect = MRectT<int>(0, 0, result->width - 1, result->height - 1);
  return result;
}

MOpenGLTexture* MOpenGLTexture::Get(MAlphaMask& mask, MDrawerOpenGL& drawer) {
  MOpenGLTexture* d = nullptr;
  bool const reset = CreateDescriptor(mask, drawer, &d);
  if (!reset) return d;
  if (!d) return nullptr;
  d->sourceMask = &mask;
  MGuarded("MOpenGLTexture::Get (create texture alphamask)", [&] { d->Create(mask); });
  return d;
}

void MOpenGLTexture::Create(MBitmap& bitmap, char stretch) {
  if (bitmap.IsPalletized()) {
    // The block holds index bytes, not colours: upload the colours they stand for.
    MBitmap expanded;
    ExpandPalette(bitmap, expanded);
    Create(expanded, stretch);
    return;
  }
  created = 1;
  failed = 0;
  glBindTexture(GL_TEXTURE_2D, textureName);
  DiscardError();
  width = bitmap.GetWidth();
  height = bitmap.GetHeight();
  textureWidth = width;
  textureHeight = height;
  uScale = vScale = 1.0;
  CountUpload();
  if (MDrawerOpenGL::NPOTTexturesSupported) {
    DiscardError();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, bitmap.GetPixels());
    if (glGetError() == GL_NO_ERROR) {
      CreateFinish();
      return;
    }
    // One failed exact-size upload switches them off for the program, the frame texture included.
    MDrawerOpenGL::NPOTTexturesSupported = 0;
  }
  textureWidth = PowerOfTwoAtLeast(width);
  textureHeight = PowerOfTwoAtLeast(height);
  if (stretch) {
    MBitmap sized;
    sized.CreateSized(bitmap, MVector2DT<int>(textureWidth, textureHeight));
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, textureWidth, textureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 sized.GetPixels());
  } else {
    std::vector<MColor> pixels(std::size_t(textureWidth) * std::size_t(textureHeight));
    ReplicateEdges(bitmap.GetPixels(), width, height, pixels.data(), textureWidth, textureHeight);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, textureWidth, textureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    uScale = double(width) / double(textureWidth);
    vScale = double(height) / double(textureHeight);
  }
  CreateFinish();
}

void MOpenGLTexture::Create(MAlphaMask& mask) {
  created = 1;
  failed = 0;
  glBindTexture(GL_TEXTURE_2D, textureName);
  DiscardError();
  width = mask.GetWidth();
  height = mask.GetHeight();
  textureWidth = PowerOfTwoAtLeast(width < 4 ? 4 : width);
  textureHeight = PowerOfTwoAtLeast(height < 4 ? 4 : height);
  uScale = double(width) / double(textureWidth);
  vScale = double(height) / double(textureHeight);
  std::vector<unsigned char> bytes(std::size_t(textureWidth) * std::size_t(textureHeight));
  ReplicateEdges(mask.GetCoverage(), width, height, bytes.data(), textureWidth, textureHeight);
  DiscardError();
  CountUpload();
  // Mask rows need not be four-byte aligned.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, textureWidth, textureHeight, 0, GL_ALPHA, GL_UNSIGNED_BYTE, bytes.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  CreateFinish();
}

void MOpenGLTexture::CreateFinish() {
  SetUploadError();
  GLenum const error = glGetError();
  if (error != GL_NO_ERROR) {
    failed = 1;
    glBindTexture(GL_TEXTURE_2D, 0);
    MString text = MTranslated("Error loading OpenGL texture: ");
    text << reinterpret_cast<char const*>(gluErrorString(error));
    MThrowText(text, 0);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLfloat(GL_REPEAT));
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLfloat(GL_REPEAT));
  DiscardError();
  glBindTexture(GL_TEXTURE_2D, 0);
  DiscardError();
}

int MOpenGLTexture::Compare(MRectT<int> const& r) const {
  if (sourceRect.left != r.left) return sourceRect.left - r.left;
  if (sourceRect.top != r.top) return sourceRect.top - r.top;
  if (sourceRect.right != r.right) return sourceRect.right - r.right;
  return sourceRect.bottom - r.bottom;
}

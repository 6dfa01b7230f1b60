#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "draw/MAlphaMask.h"
#include "draw/MBitmap.h"
#include "draw/opengl/MDrawerOpenGL.h"
#include "draw/opengl/MOpenGLTestSeam.h"
#include "draw/opengl/MOpenGLTexture.h"
#include "gui/MControl.h"

#include "MOpenGLDriverPin.h"
#include "MOpenGLTestWindow.h"

#include <GL/glew.h>
#include <GL/glx.h>
#include <dlfcn.h>
#include <link.h>

#include <cstring>

extern "C" char const* __lsan_default_suppressions() { return "leak:_dri.so\nleak:libLLVM\n"; }

void MPinOpenGLDriverForTests() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        char const* name = info->dlpi_name;
        if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libLLVM")))
          dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

namespace mdraweropengltest {
namespace {

class OpenGLTest : public MOpenGLWindowTest {
protected:
  // A drawer bound to a fresh window control with the given maximum texture size (0: Mesa's own).
  void Bind(MDrawerOpenGL& drawer, int maxTextureSize, int extension = 0) {
    MSetOpenGLMaxTextureSizeForTests(maxTextureSize);
    MSetOpenGLFrameBufferExtensionForTests(extension);
    drawer.InitializeControl(control);
  }

  static MVector2DT<int> TextureSize(unsigned name) {
    GLint w = 0, h = 0;
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    glBindTexture(GL_TEXTURE_2D, 0);
    return {w, h};
  }
  static std::vector<MColor> TexturePixels(MOpenGLTexture const& t) {
    std::vector<MColor> pixels(std::size_t(t.textureWidth) * std::size_t(t.textureHeight));
    glBindTexture(GL_TEXTURE_2D, t.textureName);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return pixels;
  }

  // A bitmap whose every pixel is distinct.
  static void Pattern(MBitmap& bitmap, MVector2DT<int> size) {
    bitmap.Create(size);
    for (int y = 0; y < size.y; ++y)
      for (int x = 0; x < size.x; ++x) bitmap.GetItem(x, y) = MColor(x & 255, y & 255, (x * 7 + y) & 255, 255);
  }

  MControl control{nullptr, "w"};
};

bool Same(MColor a, MColor b) { return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha; }

TEST_F(OpenGLTest, TheMaximumTextureSizeChoosesTheFrameStrategy) {
  struct Case {
    int maxSize;
    int extension;
    char npot;
    bool frameBuffer;
  } const cases[] = {{2048, 0, 0, false}, {4096, 0, 1, false}, {8192, 1, 1, true}, {8192, -1, 1, false}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.maxSize);
    MDrawerOpenGL::NPOTTexturesSupported = 1;
    MDrawerOpenGL drawer;
    control.Flags.RepaintWholeWindow = false;
    Bind(drawer, c.maxSize, c.extension);
    EXPECT_EQ(MDrawerOpenGL::MaxTextureSize, c.maxSize);
    EXPECT_EQ(MDrawerOpenGL::NPOTTexturesSupported, c.npot);
    EXPECT_EQ(drawer.GetFrameBuffer() != 0, c.frameBuffer);
    EXPECT_EQ(bool(control.Flags.RepaintWholeWindow), !c.frameBuffer);
    EXPECT_EQ(drawer.GetWindowControl(), &control);
  }
}

TEST_F(OpenGLTest, AnIncompleteFrameBufferFallsBackToWholeRepaints) {
  MDrawerOpenGL drawer;
  Bind(drawer, 8192, 1);
  ASSERT_NE(drawer.GetFrameBuffer(), 0u);
  MSetOpenGLFrameBufferIncompleteForTests(true);
  drawer.StartPainting({20, 10});
  EXPECT_EQ(drawer.GetFrameBuffer(), 0u);
  EXPECT_TRUE(control.Flags.RepaintWholeWindow);
  // Drawn straight into the back buffer: FinishPainting draws no frame quad over it.
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  drawer.FinishPainting();
  unsigned char pixel[4] = {};
  glReadBuffer(GL_BACK);
  glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(pixel[2], 255);
  MSetOpenGLFrameBufferIncompleteForTests(false);
  drawer.StartPainting({20, 10});
  EXPECT_EQ(drawer.GetFrameBuffer(), 0u) << "never made again";
}

TEST_F(OpenGLTest, TheFrameTextureGrowsInPowersOfTwoWithoutNonPowerOfTwoTextures) {
  MDrawerOpenGL drawer;
  Bind(drawer, 8192, 1);
  ASSERT_NE(drawer.GetFrameBuffer(), 0u);
  MDrawerOpenGL::NPOTTexturesSupported = 0;
  struct Case {
    MVector2DT<int> size;
    MVector2DT<int> texture;
    int specifications;
  } const cases[] = {{{1, 1}, {64, 64}, 1},
                     {{100, 30}, {128, 64}, 1},
                     {{120, 40}, {128, 64}, 0},
                     {{129, 64}, {256, 64}, 1},
                     {{2, 2}, {64, 64}, 1}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.size.x);
    MResetOpenGLCountersForTests();
    drawer.StartPainting(c.size);
    drawer.FinishPainting();
    EXPECT_EQ(drawer.GetFrameTextureSize().x, c.texture.x);
    EXPECT_EQ(drawer.GetFrameTextureSize().y, c.texture.y);
    EXPECT_EQ(MGetOpenGLFrameTextureSpecificationsForTests(), c.specifications);
    EXPECT_EQ(TextureSize(drawer.GetFrameTexture()).x, c.texture.x);
    EXPECT_EQ(TextureSize(drawer.GetFrameTexture()).y, c.texture.y);
    EXPECT_FALSE(control.Flags.RepaintWholeWindow);
  }
}

TEST_F(OpenGLTest, WithNonPowerOfTwoTexturesTheFrameTextureHasTheDrawingSize) {
  MDrawerOpenGL drawer;
  Bind(drawer, 0);  // Mesa: 16384 and frame buffers
  ASSERT_NE(drawer.GetFrameBuffer(), 0u);
  for (MVector2DT<int> size : {MVector2DT<int>(100, 30), MVector2DT<int>(120, 40), MVector2DT<int>(120, 40)}) {
    MResetOpenGLCountersForTests();
    MVector2DT<int> const before = drawer.GetFrameTextureSize();
    drawer.StartPainting(size);
    drawer.FinishPainting();
    EXPECT_EQ(TextureSize(drawer.GetFrameTexture()).x, size.x);
    EXPECT_EQ(TextureSize(drawer.GetFrameTexture()).y, size.y);
    EXPECT_EQ(MGetOpenGLFrameTextureSpecificationsForTests(), before.x == size.x && before.y == size.y ? 0 : 1);
  }
}

TEST_F(OpenGLTest, TheClipBecomesTheScissorBoxAtTheNextPrimitive) {
  MDrawerOpenGL drawer;
  Bind(drawer, 0);
  drawer.StartPainting({150, 100});
  EXPECT_FALSE(drawer.IsScissorDirty());
  EXPECT_EQ(drawer.GetClipRect().right, 149);
  drawer.SetClipRect(drawer.GetClipRect());
  EXPECT_FALSE(drawer.IsScissorDirty()) << "the same rectangle changes nothing";
  drawer.SetClipRect(MRectT<int>(10, 20, 29, 39));
  EXPECT_TRUE(drawer.IsScissorDirty());
  GLint box[4] = {};
  glGetIntegerv(GL_SCISSOR_BOX, box);
  EXPECT_EQ(box[2], 150) << "not applied at once";
  drawer.UpdateBeforeDrawing();
  glGetIntegerv(GL_SCISSOR_BOX, box);
  EXPECT_EQ(box[0], 10);
  EXPECT_EQ(box[1], 60);
  EXPECT_EQ(box[2], 20);
  EXPECT_EQ(box[3], 20);
  EXPECT_FALSE(drawer.IsScissorDirty());
  drawer.FinishPainting();
}

// What is painted into the frame texture reaches the window upright, and the screenshot returns it
// top row first and opaque.
TEST_F(OpenGLTest, AScreenshotShowsThePaintedPixelsTopRowFirst) {
  for (int maxSize : {0, 2048}) {
    SCOPED_TRACE(maxSize);
    MDrawerOpenGL drawer;
    Bind(drawer, maxSize, maxSize ? -1 : 0);
    drawer.StartPainting({2, 2});
    drawer.UpdateBeforeDrawing();
    // Untextured and opaque, as a primitive draws (texture 0 leaves texturing without effect).
    glBindTexture(GL_TEXTURE_2D, 0);
    glBlendFunc(GL_ONE, GL_ZERO);
    glColor4ub(0, 255, 0, 10);
    glRecti(-1, -1, 2, 2);  // everything green, half a pixel beyond the edges
    glColor4ub(255, 0, 0, 10);
    glRectf(-0.5f, -0.5f, 0.5f, 0.5f);  // pixel (0, 0) red
    drawer.FinishPainting();
    glReadBuffer(GL_BACK);
    MBitmap shot;
    drawer.GetScreenShot(shot);
    ASSERT_EQ(shot.GetWidth(), 2);
    ASSERT_EQ(shot.GetHeight(), 2);
    EXPECT_TRUE(Same(shot.GetItem(0, 0), MColor(255, 0, 0, 255)));
    EXPECT_TRUE(Same(shot.GetItem(1, 0), MColor(0, 255, 0, 255)));
    EXPECT_TRUE(Same(shot.GetItem(0, 1), MColor(0, 255, 0, 255)));
    EXPECT_TRUE(Same(shot.GetItem(1, 1), MColor(0, 255, 0, 255)));
    MDrawerOpenGL::NPOTTexturesSupported = 1;
  }
}

TEST_F(OpenGLTest, ClearForgetsTheFrameBufferAndTheSize) {
  MDrawerOpenGL drawer;
  Bind(drawer, 0);
  drawer.StartPainting({30, 20});
  drawer.FinishPainting();
  drawer.Clear();
  EXPECT_EQ(drawer.GetWidth(), 0);
  EXPECT_EQ(drawer.GetFrameBuffer(), 0u);
  EXPECT_EQ(drawer.GetFrameTextureSize().x, 0);
}

// ---- textures ----

TEST_F(OpenGLTest, ABitmapTextureWithoutNonPowerOfTwoSizesReplicatesItsEdgesOrStretches) {
  MDrawerOpenGL drawer;
  Bind(drawer, 0);
  MDrawerOpenGL::NPOTTexturesSupported = 0;
  MBitmap bitmap;
  Pattern(bitmap, {100, 50});
  MOpenGLTexture* t = MOpenGLTexture::Get(bitmap, drawer, 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(TextureSize(t->textureName).x, 128);
  EXPECT_EQ(TextureSize(t->textureName).y, 64);
  EXPECT_DOUBLE_EQ(t->uScale, 0.78125);
  EXPECT_DOUBLE_EQ(t->vScale, 0.78125);
  std::vector<MColor> const pixels = TexturePixels(*t);
  auto at = [&](int x, int y) { return pixels[std::size_t(y) * 128 + std::size_t(x)]; };
  bool edges = true;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 128; ++x) {
      MColor const expected = bitmap.GetItem(x < 100 ? x : 99, y < 50 ? y : 49);
      edges = edges && Same(at(x, y), expected);
    }
  }
  EXPECT_TRUE(edges);

  MBitmap other;
  Pattern(other, {100, 50});
  MOpenGLTexture* s = MOpenGLTexture::Get(other, drawer, 1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(TextureSize(s->textureName).x, 128);
  EXPECT_EQ(TextureSize(s->textureName).y, 64);
  EXPECT_DOUBLE_EQ(s->uScale, 1.0);
  EXPECT_DOUBLE_EQ(s->vScale, 1.0);
  MBitmap sized;
  sized.CreateSized(other, {128, 64});
  std::vector<MColor> const stretched = TexturePixels(*s);
  EXPECT_TRUE(Same(stretched[64 * 128 - 1], sized.GetItem(127, 63)));
  EXPECT_TRUE(Same(stretched[40 * 128 + 70], sized.GetItem(70, 40)));
}

TEST_F(OpenGLTest, WithNonPowerOfTwoTexturesABitmapKeepsItsSize) {
  MDrawerOpenGL drawer;
  Bind(drawer, 0);
  for (char stretch : {0, 1}) {
    MBitmap bitmap;
    Pattern(bitmap, {100, 50});
    MOpenGLTexture* t = MOpenGLTexture::Get(bitmap, drawer, stretch);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(TextureSize(t->textureName).x, 100);
    EXPECT_EQ(TextureSize(t->textureName).y, 50);
    EXPECT_DOUBLE_EQ(t->uScale, 1.0);
    EXPECT_DOUBLE_EQ(t->vScale, 1.0);
    EXPECT_TRUE(Same(TexturePixels(*t)[49 * 100 + 99], bitmap.GetItem(99, 49)));
  }
}

TEST_F(OpenGLTest, MasksArePowersOfTwoOfAtLeastFour) {
  MDrawerOpenGL drawer;
  Bind(drawer, 0);  // whatever non-power-of-two textures allow
  MAlphaMask mask;
  mask.Create({3, 5});
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 3; ++x) mask.GetItem(x, y) = static_cast<unsigned char>(10 * y + x);
  MOpenGLTexture* t = MOpenGLTexture::Get(mask, drawer);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(TextureSize(t->textureName).x, 4);
  EXPECT_EQ(TextureSize(t->textureName).y, 8);
  EXPECT_DOUBLE_EQ(t->uScale, 0.75);
  EXPECT_DOUBLE_EQ(t->vScale, 0.625);
  std::vector<unsigned char> alpha(32);
  glBindTexture(GL_TEXTURE_2D, t->textureName);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, alpha.data());
  EXPECT_EQ(alpha[0 * 4 + 3], 2);   // the row's last byte repeated
  EXPECT_EQ(alpha[7 * 4 + 1], 41);  // the last row repeated
  EXPECT_EQ(alpha[7 * 4 + 3], 42);

  MAlphaMask one;
  one.Create({1, 1});
  one.GetItem(0, 0) = 77;
  MOpenGLTexture* u = MOpenGLTexture::Get(one, drawer);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(TextureSize(u->textureName).x, 4);
  EXPECT_EQ(TextureSize(u->textureName).y, 4);
  std::vector<unsigned char> sixteen(16);
  glBindTexture(GL_TEXTURE_2D, u->textureName);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, sixteen.data());
  for (unsigned char b : sixteen) EXPECT_EQ(b, 77);
}

TEST_F(OpenGLTest, RectangleTexturesAreMadeOnlyForBitmapsTooLargeOrStretched) {
  MDrawerOpenGL drawer;
  Bind(drawer, 0);
  MBitmap small;
  Pattern(small, {64, 64});
  MRectT<int> rect(10, 10, 19, 19);
  MOpenGLTexture* whole = MOpenGLTexture::Get(small, rect, drawer, 0);
  EXPECT_EQ(whole, small.GetTexture(0));
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.right, 19);

  MBitmap wide;
  Pattern(wide, {70, 40});
  MDrawerOpenGL::MaxTextureSize = 64;
  MRectT<int> r1(10, 10, 19, 19);
  MOpenGLTexture* t = MOpenGLTexture::Get(wide, r1, drawer, 0);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(t, wide.GetTexture(0));
  EXPECT_EQ(TextureSize(t->textureName).x, 10);
  EXPECT_EQ(r1.left, 0);
  EXPECT_EQ(r1.top, 0);
  EXPECT_EQ(r1.right, 9);
  EXPECT_EQ(r1.bottom, 9);
  EXPECT_TRUE(Same(TexturePixels(*t)[0], wide.GetItem(10, 10)));

  MRectT<int> again(10, 10, 19, 19);
  EXPECT_EQ(MOpenGLTexture::Get(wide, again, drawer, 0), t);
  MRectT<int> lower(0, 5, 9, 9), upper(0, 0, 9, 9);
  MOpenGLTexture::Get(wide, lower, drawer, 1);
  MOpenGLTexture::Get(wide, upper, drawer, 1);
  auto& list = wide.GetTexture(0)->rectangles;
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list[0]->sourceRect.top, 0);
  EXPECT_EQ(list[1]->sourceRect.top, 5);
  EXPECT_EQ(list[2]->sourceRect.left, 10);
  EXPECT_EQ(upper.top, 0) << "stretch 1 leaves the rectangle";
  EXPECT_EQ(lower.top, 5);
  MDrawerOpenGL::MaxTextureSize = 0x7fffffff;
}

TEST_F(OpenGLTest, OnlyAChangedImageIsUploadedAgain) {
  MDrawerOpenGL drawer;
  Bind(drawer, 0);
  MBitmap bitmap;
  Pattern(bitmap, {16, 16});
  MOpenGLTexture* t = MOpenGLTexture::Get(bitmap, drawer, 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(MGetOpenGLTextureUploadsForTests(), 1);
  EXPECT_EQ(MOpenGLTexture::Get(bitmap, drawer, 0), t);
  EXPECT_EQ(MGetOpenGLTextureUploadsForTests(), 1);
  bitmap.FillRectangleFast(MRectT<int>(3, 3, 3, 3), MColor(1, 2, 3, 255));  // sets the changed flag
  EXPECT_EQ(MOpenGLTexture::Get(bitmap, drawer, 0), t);
  EXPECT_EQ(MGetOpenGLTextureUploadsForTests(), 2);
  EXPECT_TRUE(Same(TexturePixels(*t)[3 * 16 + 3], MColor(1, 2, 3, 255)));
  MOpenGLTexture::Get(bitmap, drawer, 0);
  EXPECT_EQ(MGetOpenGLTextureUploadsForTests(), 2);
}

TEST_F(OpenGLTest, EmptyImagesAndRectanglesHaveNoTexture) {
  MDrawerOpenGL drawer;
  Bind(drawer, 0);
  MBitmap bitmap;
  MAlphaMask mask;
  MRectT<int> rect(0, 0, 3, 3);
  EXPECT_EQ(MOpenGLTexture::Get(bitmap, drawer, 0), nullptr);
  EXPECT_EQ(MOpenGLTexture::Get(bitmap, rect, drawer, 1), nullptr);
  EXPECT_EQ(MOpenGLTexture::Get(mask, drawer), nullptr);
  EXPECT_EQ(bitmap.GetTexture(0), nullptr);
  EXPECT_EQ(mask.GetTexture(0), nullptr);
  EXPECT_EQ(MGetOpenGLTextureUploadsForTests(), 0);

  MBitmap some;
  Pattern(some, {8, 8});
  MRectT<int> none(4, 4, 3, 3);
  EXPECT_EQ(MOpenGLTexture::Get(some, none, drawer, 1), nullptr);
  EXPECT_EQ(MGetOpenGLTextureUploadsForTests(), 0);
}

TEST_F(OpenGLTest, AFailedRectangleUploadDrawsNothingUntilTheImageChanges) {
  MDrawerOpenGL drawer;
  Bind(drawer, 0);
  MBitmap bitmap;
  Pattern(bitmap, {32, 32});
  MSetOpenGLTextureErrorForTests(true);
  MRectT<int> rect(0, 0, 7, 7);
  EXPECT_EQ(MOpenGLTexture::Get(bitmap, rect, drawer, 1), nullptr);
  EXPECT_EQ(MGetOpenGLTextureUploadsForTests(), 1);
  EXPECT_EQ(MOpenGLTexture::Get(bitmap, rect, drawer, 1), nullptr);
  EXPECT_EQ(MGetOpenGLTextureUploadsForTests(), 1) << "not retried";
  bitmap.SetChanged(true);
  EXPECT_NE(MOpenGLTexture::Get(bitmap, rect, drawer, 1), nullptr);
  EXPECT_EQ(MGetOpenGLTextureUploadsForTests(), 2);
}

TEST_F(OpenGLTest, APalettisedBitmapIsUploadedInItsPaletteColours) {
  MDrawerOpenGL drawer;
  Bind(drawer, 0);
  MPalette palette;
  for (int i = 0; i < 256; ++i) palette.entries[i] = MColor(i, 255 - i, 7, 255);
  MBitmap bitmap;
  bitmap.CreatePalletized({5, 3}, palette);
  for (int i = 0; i < 15; ++i) bitmap.GetIndices()[i] = static_cast<unsigned char>(i * 10);
  MOpenGLTexture* t = MOpenGLTexture::Get(bitmap, drawer, 0);
  ASSERT_NE(t, nullptr);
  std::vector<MColor> const pixels = TexturePixels(*t);
  ASSERT_EQ(pixels.size(), 15u);
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(Same(pixels[std::size_t(i)], palette.entries[i * 10])) << i;
}

}  // namespace
}  // namespace mdraweropengltest

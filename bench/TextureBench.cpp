// Uploading changed bitmaps through the texture cache against bare glTexImage2D calls with the same
// pixels, on whatever GLX offers (Mesa's software renderer under xvfb-run). Each iteration makes
// 100 uploads of 1024 x 1024 images, cycling through four bitmaps, and waits for GL to finish.
#include "BenchRatio.h"

#include <cstdio>
#include <vector>

#include "draw/MBitmap.h"
#include "draw/opengl/MDrawerOpenGL.h"
#include "draw/opengl/MOpenGLTexture.h"
#include "gui/MControl.h"

#include <GL/glew.h>
#include <GL/glx.h>

namespace {

constexpr int kSide = 1024;
constexpr int kImages = 4;
constexpr int kUploads = 100;

// One hidden window with a current context for the whole run.
struct Context {
  // An early return leaves ok false, which makes the benchmarks skip instead of calling GL without
  // a context.
  Context() {
    display = XOpenDisplay(nullptr);
    if (!display) return;
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, None};
    XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
    if (!visual) return;
    Window const root = RootWindow(display, DefaultScreen(display));
    XSetWindowAttributes wa{};
    // The chosen visual may differ from the root window's, and X rejects a window whose colormap
    // does not match its visual; hence one made for it.
    wa.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    window = XCreateWindow(display, root, 0, 0, 64, 64, 0, visual->depth, InputOutput, visual->visual, CWColormap, &wa);
    context = glXCreateContext(display, visual, nullptr, True);
    XFree(visual);
    ok = context && glXMakeCurrent(display, window, context);
    // Comes after glXMakeCurrent because GL calls need a current context.
    if (ok) drawer.InitializeControl(control);
  }
  Display* display = nullptr;
  Window window = 0;
  GLXContext context = nullptr;
  bool ok = false;
  MControl control{nullptr, "bench"};
  MDrawerOpenGL drawer;
};

Context& Shared() {
  static Context context;
  return context;
}

std::vector<MBitmap>& Images() {
  static std::vector<MBitmap> images = [] {
    std::vector<MBitmap> v(kImages);
    for (int i = 0; i < kImages; ++i) {
      v[size_t(i)].Create({kSide, kSide});
      MColor* p = v[size_t(i)].GetPixels();
      // With 1024 pixels a row, k = 1025 is column 1 of row 1 and gives red 1 and green 4. Blue is
      // 0, 40, 80 or 120, so no two images are equal.
      for (size_t k = 0; k < size_t(kSide) * kSide; ++k) p[k] = MColor(k & 255, (k >> 8) & 255, i * 40, 255);
    }
    return v;
  }();
  return images;
}

void UploadOurs(benchmark::State& state) {
  Context& c = Shared();
  if (!c.ok) {
    state.SkipWithError("no GLX context");
    return;
  }
  std::vector<MBitmap>& images = Images();
  for (auto _ : state) {
    for (int n = 0; n < kUploads; ++n) {
      MBitmap& image = images[size_t(n % kImages)];
      // Without the mark the cache could answer with the texture it already has and upload
      // nothing. The four images take turns, so one comes up 25 times per iteration and must be
      // marked anew each time.
      image.SetChanged(true);
      benchmark::DoNotOptimize(MOpenGLTexture::Get(image, c.drawer, 0));
    }
    // GL may queue the uploads, so the wait stays inside the timed loop; otherwise part of the
    // work would go uncounted.
    glFinish();
  }
}

void UploadBare(benchmark::State& state) {
  Context& c = Shared();
  if (!c.ok) {
    state.SkipWithError("no GLX context");
    return;
  }
  std::vector<MBitmap>& images = Images();
  GLuint names[kImages];
  // The names are made once, outside the timing, so the loop measures binding and uploading alone.
  glGenTextures(kImages, names);
  for (auto _ : state) {
    for (int n = 0; n < kUploads; ++n) {
      glBindTexture(GL_TEXTURE_2D, names[n % kImages]);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   images[size_t(n % kImages)].GetPixels());
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glFinish();
  }
  glDeleteTextures(kImages, names);
}

BENCHMARK(UploadOurs)->Name("upload100/ours/1024")->Unit(benchmark::kMillisecond);
BENCHMARK(UploadBare)->Name("upload100/glTexImage2D/1024")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::printf("GL renderer: ");
  // The first use of Shared, so the window and context are made before any timing. glGetString
  // needs that context, hence the test.
  if (Shared().ok)
    std::printf("%s\n", reinterpret_cast<char const*>(glGetString(GL_RENDERER)));
  else
    std::printf("none\n");
  return benchratio::Main(argc, argv, "glTexImage2D");
}

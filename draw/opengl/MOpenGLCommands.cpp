#include "draw/opengl/MOpenGLCommands.h"

#include "core/MTestSeam.h"
#include "draw/opengl/MOpenGLTestSeam.h"

#include <GL/glew.h>

static_assert(sizeof(MVector2DT<float>) == 2 * sizeof(float), "vertex arrays are read as packed float pairs");
static_assert(sizeof(MColor) == 4, "colour arrays are read as four bytes per vertex");

namespace {

struct CaptureSeam : MTestSeam<CaptureSeam, bool> {};

#if M_TEST_SEAMS
// The GL state a recorded primitive is drawn with, followed as the commands set it.
struct Recorder {
  std::vector<MOpenGLCapturedPrimitive> primitives;
  MColor color;
  unsigned blendSource = GL_ONE;
  unsigned blendDest = GL_ZERO;
  float lineWidth = 1.0f;
  unsigned texture = 0;
  MVector2DT<float> texCoord;
  bool open = false;
};

Recorder& Record() {
  static Recorder recorder;
  return recorder;
}

MOpenGLCapturedPrimitive& StartPrimitive(unsigned mode, bool colorArray) {
  Recorder& r = Record();
  MOpenGLCapturedPrimitive& p = r.primitives.emplace_back();
  p.mode = mode;
  p.colorArray = colorArray;
  p.texture = r.texture;
  p.blendSource = r.blendSource;
  p.blendDest = r.blendDest;
  p.lineWidth = r.lineWidth;
  return p;
}
#endif

}  // namespace

#if M_TEST_SEAMS
void MSetOpenGLCaptureForTests(bool on) {
  if (on) Record().primitives.clear();
  CaptureSeam::Set(on);
}
std::vector<MOpenGLCapturedPrimitive> const& MGetOpenGLCaptureForTests() { return Record().primitives; }
#endif

namespace MOpenGLCommands {

void Color(MColor color) {
  glColor4ub(color.red, color.green, color.blue, color.alpha);
#if M_TEST_SEAMS
  Record().color = color;
#endif
}

namespace {

void BlendFunction(GLenum source, GLenum dest) {
  glBlendFunc(source, dest);
#if M_TEST_SEAMS
  Record().blendSource = source;
  Record().blendDest = dest;
#endif
}

}  // namespace

void BlendOf(int op) {
  GLenum source = GL_SRC_ALPHA, dest = GL_ONE_MINUS_SRC_ALPHA;
  switch (op) {
    case 2:  // Modulate
      source = GL_ZERO;
      dest = GL_SRC_COLOR;
      break;
    case 3:  // Copy
      source = GL_ONE;
      dest = GL_ZERO;
      break;
    case 6:  // Invert
      source = GL_ONE_MINUS_DST_COLOR;
      dest = GL_ZERO;
      break;
    case 7:  // Add
      dest = GL_ONE;
      break;
    case 8:  // Subtract
      source = GL_ZERO;
      dest = GL_ONE_MINUS_SRC_COLOR;
      break;
    default:  // AlphaBlend, Overlay, Color and every operator GL cannot blend
      break;
  }
  BlendFunction(source, dest);
}

bool IgnoresAlpha(int op) { return op == 2 || op == 3 || op == 6 || op == 8; }

void BlendOfCoverage(int op) {
  if (op != 6) {
    BlendOf(op);
    return;
  }
  // (1 - destination) x colour x coverage + destination x (1 - coverage).
  BlendFunction(GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
}

MColor CoverageColor(MColor color, int op, unsigned coverage) {
  auto scaled = [coverage](unsigned char c) { return static_cast<unsigned char>((c * coverage + 127) / 255); };
  switch (op) {
    case 3:  // Copy
      return color;
    case 2:  // Modulate: destination x (1 - coverage x (1 - colour))
      return MColor(static_cast<unsigned char>(255 - scaled(static_cast<unsigned char>(255 - color.red))),
                    static_cast<unsigned char>(255 - scaled(static_cast<unsigned char>(255 - color.green))),
                    static_cast<unsigned char>(255 - scaled(static_cast<unsigned char>(255 - color.blue))), 255);
    case 6:  // Invert
    case 8:  // Subtract
      return MColor(scaled(color.red), scaled(color.green), scaled(color.blue), static_cast<unsigned char>(coverage));
    default:  // the weight of the drawer into bitmaps: pen alpha and coverage
      return MColor(color.red, color.green, color.blue,
                    static_cast<unsigned char>(((color.alpha + 1u) * coverage) >> 8));
  }
}

void LineWidth(float width) {
  glLineWidth(width);
#if M_TEST_SEAMS
  Record().lineWidth = width;
#endif
}

void BindTexture(unsigned name) {
  glBindTexture(GL_TEXTURE_2D, name);
#if M_TEST_SEAMS
  Record().texture = name;
#endif
}

void Begin(unsigned mode) {
  glBegin(mode);
#if M_TEST_SEAMS
  Record().open = CaptureSeam::Get();
  if (Record().open) StartPrimitive(mode, false);
#endif
}

void TexCoord(float u, float v) {
  glTexCoord2f(u, v);
#if M_TEST_SEAMS
  Record().texCoord = MVector2DT<float>(u, v);
#endif
}

void Vertex(float x, float y) {
  glVertex2f(x, y);
#if M_TEST_SEAMS
  Recorder& r = Record();
  if (!r.open) return;
  MOpenGLCapturedPrimitive& p = r.primitives.back();
  p.vertices.emplace_back(x, y);
  p.colors.push_back(r.color);
  p.texCoords.push_back(r.texCoord);
#endif
}

void End() {
  glEnd();
#if M_TEST_SEAMS
  Record().open = false;
#endif
}

void DrawArrays(unsigned mode, MVector2DT<float> const* vertices, int step, MColor const* colors, int count) {
  glVertexPointer(2, GL_FLOAT, GLsizei(sizeof(MVector2DT<float>) * std::size_t(step)), vertices);
  if (colors) {
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colors);
  }
  glDrawArrays(mode, 0, count);
  if (colors) glDisableClientState(GL_COLOR_ARRAY);
#if M_TEST_SEAMS
  if (!CaptureSeam::Get()) return;
  MOpenGLCapturedPrimitive& p = StartPrimitive(mode, colors != nullptr);
  Recorder const& r = Record();
  for (int i = 0; i < count; ++i) {
    p.vertices.push_back(vertices[std::size_t(i) * std::size_t(step)]);
    p.colors.push_back(colors ? colors[i] : r.color);
    p.texCoords.push_back(r.texCoord);
  }
#endif
}

}  // namespace MOpenGLCommands

void MSetGLLine(MDrawer::LineParams const& params) {
  MOpenGLCommands::Color(params.color);
  MOpenGLCommands::BlendOf(params.op);
  MOpenGLCommands::LineWidth(float(params.width));
  glGetError();
}

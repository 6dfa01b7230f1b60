#pragma once

#include "core/MVector2DT.h"
#include "draw/MColor.h"
#include "draw/MDrawer.h"

// The GL calls through which the OpenGL drawer's primitives send colour, blending, texture and
// geometry. They sit in one place so that a test build can record exactly what a primitive sends
// (draw/opengl/MOpenGLTestSeam.h) and check geometry without reading pixels; the shipped build
// passes each call straight on to GL. Modes are GL primitive modes (GL_LINES, GL_QUADS, ...).
// GUI thread only, with the drawer's context current.
namespace MOpenGLCommands {

void Color(MColor color);
// The blend function of a colour operator; values outside 1 to 8 blend like AlphaBlend.
void BlendOf(int op);
// True for the operators whose blend function ignores the source alpha (Modulate, Copy, Invert,
// Subtract): a partly covered pixel would take their whole effect.
bool IgnoresAlpha(int op);
// For shapes drawn pixel by pixel with CoverageColor: BlendOf, except that Invert mixes by the
// source alpha (equal to BlendOf at full coverage).
void BlendOfCoverage(int op);
// The colour of a pixel with the given coverage (0 to 255) under BlendOfCoverage(op): the part
// of the operator's effect the drawer into bitmaps gives that coverage. Copy keeps the whole
// colour, as it does there; the other operators that ignore the alpha get the coverage mixed
// into the colour; the rest get it in the alpha.
MColor CoverageColor(MColor color, int op, unsigned coverage);
void LineWidth(float width);
void BindTexture(unsigned name);

// Immediate mode: a texture coordinate or colour set before a vertex belongs to it.
void Begin(unsigned mode);
void TexCoord(float u, float v);
void Vertex(float x, float y);
void End();

// Client arrays: count vertices read every step vertices (1: tightly packed); with colors, one
// colour per vertex through the colour array, enabled for this call only.
void DrawArrays(unsigned mode, MVector2DT<float> const* vertices, int step, MColor const* colors, int count);

}  // namespace MOpenGLCommands

// Colour, blend function and width of the line primitives.
void MSetGLLine(MDrawer::LineParams const& params);

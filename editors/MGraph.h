#pragma once

#include <cmath>
#include <cstdint>

#include "core/MControlEnumerations.h"
#include "core/MObject.h"
#include "core/MVector2DT.h"
#include "draw/MColor.h"
#include "gui/MControl.h"
#include "gui/MControlInvalidator.h"

class MCursor;
class MDocumentationContext;
class MDrawer;
class MGraphEditor;
class MXmlItem;
struct MSystemEventParams;

// A layer of a graph editor: a curve, a row of bars or an image that the editor asks to paint,
// to answer input and cursor requests, to describe itself for help, to keep its state and to
// recompute its mapping after a zoom. The editor borrows its layers; a layer still attached when
// it is destroyed takes itself out of its editor. Bits 0 to 3 of Flags are read by the editor,
// the higher bits belong to each layer class. GUI thread, called under the editor's window lock.
class MGraph : public MObject {
public:
  static constexpr std::uint32_t Editable = 1u << 0;  // receives input and cursor requests
  static constexpr std::uint32_t Visible = 1u << 1;   // painted; its help is collected
  static constexpr std::uint32_t Overlay = 1u << 2;   // painted by its own overlay control without the GPU
  static constexpr std::uint32_t OnTop = 1u << 3;     // painted after the other layers

  // Paints one overlay layer in a child control of the editor laid over the editor's PointClip,
  // so a repaint of the layer leaves the editor's own pixels alone. Takes no mouse input.
  class MOverlayPainter : public MControl {
  public:
    MOverlayPainter(MGraphEditor* editor, MString const& id, MGraph& graph);
    ~MOverlayPainter() override;
    void Paint(MDrawer& drawer) override;

    MGraph* Graph;
    MGraphEditor* Editor;
    MControlInvalidator Invalidator;
  };

  MGraph() = default;
  MGraph(MGraph const&) = delete;
  MGraph& operator=(MGraph const&) = delete;
  ~MGraph() override;

  // The colour with its alpha a scaled to ((a + 1) * factor) >> 8, the layers' shades of one colour.
  static MColor ScaledAlpha(MColor color, unsigned factor) {
    color.alpha = static_cast<unsigned char>(((color.alpha + 1u) * factor) >> 8);
    return color;
  }

  // floor(v), plus one when the fraction is at least one half.
  static double RoundHalfUp(double v) {
    double const whole = std::floor(v);
    return whole + (v - whole >= 0.5 ? 1 : 0);
  }

  bool Has(std::uint32_t flag) const { return (Flags & flag) != 0; }
  void Set(std::uint32_t flag, bool on) { Flags = on ? (Flags | flag) : (Flags & ~flag); }

  // OwnColor when it has an alpha, else the drawer's StdColor; the alpha scaled by Opacity and
  // never below 1, so a layer is never fully transparent.
  virtual MColor GetColorValue(MGraphEditor& editor, MDrawer& drawer);
  virtual void GetRange(double& minX, double& maxX, double& minY, double& maxY);
  virtual void Paint(MGraphEditor& editor, MDrawer& drawer);
  // Position and event as the editor received them (window coordinates); non-zero when handled.
  virtual int Event(MGraphEditor& editor, MSystemEventParams const& event);
  // An MStdCursor value, or -1 for no opinion.
  virtual int GetCursor(MGraphEditor& editor, MVector2DT<int> const& position, MCursor** cursor);
  virtual void GetHelpInfo(MXmlItem& item);
  virtual void PrepareGenerateDoc(MGraphEditor& editor);
  virtual void ForwardGenerateDoc(MGraphEditor& editor, MDocumentationContext& context);
  // The editor's field or view changed: recompute mappings and caches.
  virtual void Zoomed(MGraphEditor& editor);
  virtual bool SaveState(MXmlItem& item);
  virtual void LoadState(MXmlItem& item);

  std::uint32_t Flags = Editable | Visible;
  MOverlayPainter* OverlayPainter = nullptr;
  MGraphEditor* Editor = nullptr;
  int StdColor = MStdColor::Shape;
  MColor OwnColor{255, 255, 255, 0};
  float Opacity = 1.0f;
};

// The fixed value range 0..1 on both axes.
template <int MinX, int MaxX, int MinY, int MaxY>
class MGraphWithRangesBase : public MGraph {
public:
  static constexpr double RangeMinX = MinX, RangeMaxX = MaxX, RangeMinY = MinY, RangeMaxY = MaxY;
};

// A layer that keeps the pixel mapping of its value ranges, recomputed by Zoomed from the
// editor's field and views: pixel = (value + Offset) * PixelsPerUnit + Origin, and back
// value = (pixel - Origin) * UnitsPerPixel - Offset. On y PixelsPerUnit is negative (the axis
// grows upwards from the field's bottom edge).
template <class Base>
class MGraphWithRanges : public Base {
public:
  struct Axis {
    double Offset = 0;
    double PixelsPerUnit = 0;
    double UnitsPerPixel = 0;
    double Origin = 0;
    double InverseRangeSize = 1;
    double Min = 0;
    double Max = 1;

    double ToPixel(double value) const { return (value + Offset) * PixelsPerUnit + Origin; }
    double ToValue(double pixel) const { return (pixel - Origin) * UnitsPerPixel - Offset; }
  };

  void Zoomed(MGraphEditor& editor) override;

  Axis MapX;
  Axis MapY;
};

extern template class MGraphWithRanges<MGraphWithRangesBase<0, 1, 0, 1>>;

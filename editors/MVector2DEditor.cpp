/*
 * Shows a 2D direction as a line from the centre of a circle and lets the mouse change it. Mouse
 * events reach Click, which stores a unit vector and fires the change event; definitions and saved
 * states go through SetVector, which filters, normalises and repaints without that event. Paint
 * reads the stored vector afresh each time. The tree lock is taken again in nested calls, such as
 * Event to Click or LoadState to SetVector, so it has to stay re-enterable.
 */
#include "editors/MVector2DEditor.h"

#include <algorithm>
#include <cmath>

#include "core/MDrawingEnumerations.h"
#include "core/MLocale.h"
#include "core/MTranslator.h"
#include "draw/MDrawer.h"
#include "editors/MEditorUnits.h"
#include "gui/MControlLock.h"
#include "gui/MSystemEventParams.h"
#include "io/MXmlItem.h"

namespace {

}  // namespace

MVector2DEditor::MVector2DEditor(MControl* parent, MString const& id, Storage vector)
    : MControl(parent, id), Vector(vector) {
  Flags.TabStop = true;
  SetControlType(MControlType::Control);
  LayoutRatio = MVector2DT<int>(0, 0);
  LayoutPlacement = 0;
  SetYUp(false);
  SetupSizes();
}

MVector2DEditor::~MVector2DEditor() = default;

// Changes only how y is mapped to the screen in Paint and Click; the stored vector is not
// converted, so the drawn line flips.
void MVector2DEditor::SetYUp(bool up) {
  MTreeLock lock(*this, 1);
  if (YUp == up) return;
  YUp = up;
  Invalidate();
}

MVector2DT<double> MVector2DEditor::GetVector() const {
  MTreeLock lock(*this, 0);
  return Vector.Get();
}

// Takes no lock itself; SetVector calls it with the write lock held. (3, 4) has the square 25 and
// becomes (0.6, 0.8). The zero vector has no direction and stays as it is.
void MVector2DEditor::Normalise() {
  MVector2DT<double> v = Vector.Get();
  double const square = v.x * v.x + v.y * v.y;
  if (square == 0) return;
  // Past about 1e154 the square overflows: the length then comes without it.
  double const f = 1 / (std::isfinite(square) ? std::sqrt(square) : std::hypot(v.x, v.y));
  v.x *= f;
  v.y *= f;
  Vector = v;
}

void MVector2DEditor::SetVector(Storage const& vector) {
  MTreeLock lock(*this, 1);
  if (!vector.IsOwn()) {
    if (vector.GetPointer() == Vector.GetPointer()) return;
    // Control continues to Normalise below, so the value of a newly bound variable is normalised
    // too.
    Vector = vector;
  } else if (vector.IsDefined()) {
    MVector2DT<double> const current = Vector.Get();
    MVector2DT<double> wanted = vector.Get();
    // A coordinate that is no finite number would survive normalising and reach the painting.
    if (!std::isfinite(wanted.x)) wanted.x = current.x;
    if (!std::isfinite(wanted.y)) wanted.y = current.y;
    // Compares before normalising: with (0.6, 0.8) stored, a wanted (3, 4) counts as a change and
    // repaints, although it normalises to the same direction.
    if (std::fabs(wanted.x - current.x) < 1e-20 && std::fabs(wanted.y - current.y) < 1e-20) return;
    Vector = wanted;
  } else {
    if (Vector.IsOwn()) return;
    Vector = Storage();
  }
  Normalise();
  Invalidate();
}

void MVector2DEditor::LoadDefinition(MXmlItem& item) {
  MTreeLock lock(*this, 1);
  MControl::LoadDefinition(item);
  // GetAttribute() without a name reads the attribute that HasAttribute has just found, so the two
  // calls must stay paired.
  if (item.HasAttribute(MString("value"))) SetVector(Storage(MVector2DT<double>::ParseString(item.GetAttribute())));
}

void MVector2DEditor::GetMinimalClientAreaSize(int& width, int& height) {
  width = MEditorStandardX(*this, 64);
  height = MEditorStandardY(*this, 64);
}

MVector2DT<int> MVector2DEditor::Centre() const {
  MRectT<int> const& c = ClientRect;
  return MVector2DT<int>((c.left + c.right) / 2, (c.top + c.bottom) / 2);
}

void MVector2DEditor::Paint(MDrawer& drawer) {
  MTreeLock lock(*this, 1);
  MColor const c = drawer.GetColor(MStdColor::Shape);
  MColor d = c;
  // Dims the circle and the centre dot against the line: alpha 255 becomes 120, and 0 stays 0.
  d.alpha = static_cast<unsigned char>(((c.alpha + 1) * 120) / 256);
  MRectT<int> const& r = ClientRect;
  MVector2DT<int> const centre = Centre();
  // The rectangle's right and bottom edges are inclusive, hence the + 1: edges 0 and 63 give a
  // size of 64 and a radius of 32.
  int const radius = std::min(r.right - r.left + 1, r.bottom - r.top + 1) / 2;
  drawer.FillCircle(centre, 3, d, MColorOp::AlphaBlend);
  drawer.Circle(centre, radius, d, MColorOp::AlphaBlend);
  MVector2DT<double> const v = Vector.Get();
  // With centre (31, 31), radius 32 and the vector (0.6, 0.8), the line ends at (50, 56), or at
  // (50, 5) when YUp is set.
  double const ex = centre.x + v.x * radius;
  double const ey = YUp ? centre.y - v.y * radius : centre.y + v.y * radius;
  // A caller's variable may hold anything; only a point that converts is drawn to.
  if (!(std::fabs(ex) < 1e9 && std::fabs(ey) < 1e9)) return;
  drawer.Line(centre, MVector2DT<int>(static_cast<int>(ex), static_cast<int>(ey)),
              MDrawer::LineParams{c, MColorOp::AlphaBlend, 1});
}

// The point is in window coordinates, so TotalPosition is subtracted to match ClientRect. A point
// 30 right of and 40 below the centre gives (0.6, 0.8), or (0.6, -0.8) with YUp. A click exactly
// on the centre stores the zero vector and still fires the change event.
void MVector2DEditor::Click(int x, int y) {
  MTreeLock lock(*this, 1);
  MVector2DT<int> const centre = Centre();
  double dx = x - TotalPosition.x - centre.x;
  double dy = YUp ? centre.y - (y - TotalPosition.y) : (y - TotalPosition.y) - centre.y;
  double const square = dx * dx + dy * dy;
  if (square != 0) {
    double const length = std::sqrt(square);
    dx /= length;
    dy /= length;
  }
  Vector = MVector2DT<double>(dx, dy);
  Invalidate();
  ExecuteOnChange();
}

int MVector2DEditor::Event(MSystemEventParams const& event) {
  using E = MSystemEventParams;
  if (event.type != E::LeftDown && event.type != E::MouseMove) return MControl::Event(event);
  MTreeLock lock(*this, 1);
  Invalidate();
  // Both a press and a move set the vector only while LeftHeld is set; a plain move just repaints
  // and is still reported as handled.
  if (Flags.LeftHeld) Click(event.x, event.y);
  return 1;
}

void MVector2DEditor::GetHelpInfo(MXmlItem& item) {
  MTreeLock lock(*this, 0);
  MControl::GetHelpInfo(item);
  item.SetAttribute(MString(HelpInfoControlName), MTranslated("Vector editor"));
  item.SetAttribute(MString(HelpInfoControlAttribute),
                    MTranslated("Vector editor is a simple control used to specify a 2D vector."));
  (new MXmlItem(item, MString(HelpInfoControlItemElement)))
      ->SetValue(MTranslated("<control>Click/drag using left mouse button</control> to set the vector direction."));
}

bool MVector2DEditor::HasHelpInfo() const { return true; }

bool MVector2DEditor::SaveState(MXmlItem& item) {
  MTreeLock lock(*this, 1);
  MControl::SaveState(item);
  MVector2DT<double> const v = Vector.Get();
  item.SetAttribute(MString("x"), v.x);
  item.SetAttribute(MString("y"), v.y);
  return true;
}

void MVector2DEditor::LoadState(MXmlItem& item) {
  MTreeLock lock(*this, 1);
  MControl::LoadState(item);
  // Starts from the current vector so that a missing attribute keeps its coordinate: with (0, 1)
  // stored and only x="1" in the item, SetVector receives (1, 1) and stores about (0.707, 0.707).
  MVector2DT<double> v = Vector.Get();
  if (item.HasAttribute(MString("x"))) v.x = MLocale::StringToFloat(item.GetAttribute());
  if (item.HasAttribute(MString("y"))) v.y = MLocale::StringToFloat(item.GetAttribute());
  SetVector(Storage(v));
}

// MColorEditorField: the HSV field and strip of the colour editor, and the colour swatch button.
#include <algorithm>

#include "draw/MDrawer.h"
#include "editors/MColorEditor.h"
#include "editors/MEditorUnits.h"
#include "gui/MControlLock.h"
#include "gui/MStyle.h"
#include "gui/MSystemEventParams.h"
#include "io/MXmlItem.h"

namespace {

// The strip, the field and GetColor share this conversion, so a picked pixel and the reported
// colour agree for the same three components.
MColor FieldHsv(unsigned char h, unsigned char s, unsigned char v) {
  MColor c(0, 0, 0, 255);
  c.SetHSV(h, s, v);
  return c;
}

}  // namespace

MColorEditorField::MColorEditorField(MControl* parent, MString const& id) : MControl(parent, id) {
  SetControlType(MControlType::NoBackground);
  Flags.TabStop = false;
  FieldBitmap.Create(MVector2DT<int>(FieldSize, FieldSize));
  SelectorBitmap.Create(MVector2DT<int>(StripWidth, FieldSize));
  // The fills write into the rows of both bitmaps, so they have to follow the two Create calls.
  FillSelectorBitmap();
  FillFieldBitmap();
}

MColorEditorField::~MColorEditorField() = default;

// For each Fixed the three accessors cover every component once: 0 gives saturation, value and
// hue, 1 gives hue, value and saturation, 2 gives hue, saturation and value. They return
// references because Event writes through them.
unsigned char& MColorEditorField::FieldX() { return Fixed == 0 ? Saturation : Hue; }
unsigned char& MColorEditorField::FieldY() { return Fixed == 2 ? Saturation : Value; }
unsigned char& MColorEditorField::StripComponent() { return Fixed == 0 ? Hue : Fixed == 1 ? Saturation : Value; }

// Draws one row per strip value with the highest on top: 255 goes to row 0, 0 to row 255. The hue
// strip uses full saturation and value, so it stays readable while the current colour is dark or
// grey.
void MColorEditorField::FillSelectorBitmap() {
  MTreeLock lock(*this, 0);
  for (int b = 0; b < FieldSize; ++b) {
    auto const c = static_cast<unsigned char>(b);
    MColor const color = Fixed == 0   ? FieldHsv(c, 255, 255)
                         : Fixed == 1 ? FieldHsv(Hue, c, Value)
                                      : FieldHsv(Hue, Saturation, c);
    MColor* row = SelectorBitmap.GetRow(FieldSize - 1 - b);
    std::fill(row, row + StripWidth, color);
  }
  SelectorBitmap.SetChanged(true);
}

// Sweeps two local copies through the references x and y, so the members keep their values during
// the 65536 conversions. Rows are flipped as in the strip: y = 255 is row 0.
void MColorEditorField::FillFieldBitmap() {
  MTreeLock lock(*this, 0);
  unsigned char h = Hue, s = Saturation, v = Value;
  // The two components the field spans; the third stays at its current value.
  unsigned char& x = Fixed == 0 ? s : h;
  unsigned char& y = Fixed == 2 ? s : v;
  for (int j = 0; j < FieldSize; ++j) {
    y = static_cast<unsigned char>(j);
    MColor* row = FieldBitmap.GetRow(FieldSize - 1 - j);
    for (int i = 0; i < FieldSize; ++i) {
      x = static_cast<unsigned char>(i);
      row[i] = FieldHsv(h, s, v);
    }
  }
  FieldBitmap.SetChanged(true);
}

MColor MColorEditorField::GetColor() {
  MTreeLock lock(*this, 0);
  return FieldHsv(Hue, Saturation, Value);
}

void MColorEditorField::SetColor(MColor color) {
  MTreeLock lock(*this, 1);
  unsigned char h, s, v;
  color.GetHSV(h, s, v);
  // Black says nothing of hue and saturation, a grey nothing of hue: they stay.
  Value = v;
  if (v != 0) {
    Saturation = s;
    if (s != 0) Hue = h;
  }
  // Either bitmap may depend on a component that has just changed, so both are refilled before the
  // repaint.
  FillSelectorBitmap();
  FillFieldBitmap();
  Invalidate();
}

void MColorEditorField::SetFixed(int fixed) {
  MTreeLock lock(*this, 1);
  // Out-of-range choices go to the nearest component: -1 becomes 0 and 5 becomes 2.
  Fixed = std::clamp(fixed, 0, 2);
  FillSelectorBitmap();
  FillFieldBitmap();
  Invalidate();
}

void MColorEditorField::GetMinimalClientAreaSize(int& width, int& height) {
  // 272 + 24 + 16 = 312 pixels; the last 16 leave room for the marker line that Paint draws to the
  // right of the strip.
  width = StripLeft + StripWidth + 16;
  height = FieldSize;
}

void MColorEditorField::Paint(MDrawer& drawer) {
  MTreeLock lock(*this, 0);
  int const left = ClientRect.left;
  int const top = ClientRect.top;
  drawer.BitBlt(MRectT<int>(left, top, left + FieldSize - 1, top + FieldSize - 1), FieldBitmap, MVector2DT<int>(0, 0),
                255, MColorOp::Copy);
  int const x = FieldX();
  int const y = FieldY();
  // The circle takes its colour from the field pixel below it, so it stands out wherever it is.
  MColor const under = FieldBitmap.GetItem(x, FieldSize - 1 - y);
  drawer.Circle(MVector2DT<int>(left + x, top + FieldSize - 1 - y), 4, under.GetMostDifferentColor(),
                MColorOp::AlphaBlend);
  drawer.BitBlt(MRectT<int>(left + StripLeft, top, left + StripLeft + StripWidth - 1, ClientRect.bottom),
                SelectorBitmap, MVector2DT<int>(0, 0), 255, MColorOp::Copy);
  // Uses the flip of FillSelectorBitmap, so the two marker lines point at the row of the current
  // component.
  int const row = top + FieldSize - 1 - StripComponent();
  MDrawer::LineParams const line{drawer.GetColor(MStdColor::Shape), MColorOp::AlphaBlend, 1};
  drawer.Line(MVector2DT<int>(left + StripLeft - 8, row), MVector2DT<int>(left + StripLeft - 1, row), line);
  drawer.Line(MVector2DT<int>(left + StripLeft + StripWidth, row),
              MVector2DT<int>(left + StripLeft + StripWidth + 8, row), line);
}

int MColorEditorField::Event(MSystemEventParams const& event) {
  using E = MSystemEventParams;
  if (event.type != E::LeftDown && event.type != E::MouseMove) return MControl::Event(event);
  // Moves without the left button are consumed here and change nothing.
  if (!Flags.LeftHeld) return 1;
  {
    MTreeLock lock(*this, 1);
    int const dx = event.x - TotalPosition.x;
    int const dy = event.y - TotalPosition.y;
    // The top row is 255: dy = 100 gives 155, dy = 300 gives 0, and a drag above the field stays
    // at 255.
    auto const t = static_cast<unsigned char>(dy < 0 ? 255 : 255 - std::min(dy, 255));
    if (dx > StripLeft - 9) {
      // Right of the field and its 8-pixel margin: the strip.
      StripComponent() = t;
      // The field depends on the strip's component and the strip on the field's two, so each
      // branch refills the other bitmap.
      FillFieldBitmap();
    } else {
      FieldX() = static_cast<unsigned char>(std::clamp(dx, 0, 255));
      FieldY() = t;
      FillSelectorBitmap();
    }
    Invalidate();
  }
  // Fired after the lock's scope has ended, so handlers do not run under this writer lock.
  ExecuteOnChange();
  return 1;
}

// ---- the swatch button ----

MColorButton::MColorButton(MControl* parent, MString const& id, MColorStorage color)
    : MButton(parent, id, MContent(MString(), MContent::SingleLine)), Color(color) {}

MColorButton::~MColorButton() = default;

MColor MColorButton::GetColor() const {
  MTreeLock lock(*this, 0);
  return Color.Get();
}

void MColorButton::SetColor(MColorStorage const& color) {
  MTreeLock lock(*this, 1);
  if (MApplyStorage(Color, color)) Invalidate();
}

void MColorButton::LoadDefinition(MXmlItem& item) {
  MTreeLock lock(*this, 1);
  MButton::LoadDefinition(item);
  // GetAttribute takes no name here and relies on the attribute that HasAttribute has just looked
  // up, so the two calls belong together.
  if (item.HasAttribute(MString("color"))) SetColor(MColorStorage(MColor::ParseString(item.GetAttribute())));
}

void MColorButton::GetMinimalClientAreaSize(int& width, int& height) {
  width = MEditorStandardX(*this, 32);
  height = MEditorStandardY(*this, 16);
}

void MColorButton::Paint(MDrawer& drawer) {
  MTreeLock lock(*this, 0);
  MRectT<int> r = ClientRect;
  if (MStyle* style = GetEffectiveStyle()) style->ModifyClientPaintRect(*this, r);
  r = r.Inset(4);
  MColor const frame = GetColor(MStdColor::Shape);
  drawer.Rectangle(r, frame, MColorOp::AlphaBlend);
  MColor const c = Color.Get();
  // The frame's alpha replaces the colour's own, so a fully transparent colour still shows its
  // red, green and blue.
  drawer.FillRectangle(r.Inset(1),
                       MColor(c.red, c.green, c.blue, frame.alpha), MColorOp::AlphaBlend);
}

bool MColorButton::SaveState(MXmlItem& item) {
  MTreeLock lock(*this, 1);
  MControl::SaveState(item);
  item.SetAttribute(MString("color"), Color.Get().GetString());
  return true;
}

void MColorButton::LoadState(MXmlItem& item) {
  MTreeLock lock(*this, 1);
  MControl::LoadState(item);
  // The current colour is the default, so a state without the attribute leaves the colour as it
  // is.
  SetColor(MColorStorage(MColor::ParseString(item.GetAttribute(MString("color"), Color.Get().GetString()))));
}

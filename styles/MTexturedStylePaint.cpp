// MTexturedStyle: painting one painter and a control's background, the inversion marks and the
// client-area answers built on the style's borders and offsets.
#include <algorithm>
#include <cmath>

#include "draw/MClipRect.h"
#include "draw/MDrawer.h"
#include "gui/MControl.h"
#include "gui/MValue.h"
#include "richtext/MContent.h"
#include "styles/MTexturedStyle.h"
#include "widgets/MCheckBox.h"
#include "widgets/MControlValue.h"
#include "widgets/MProgressBar.h"
#include "widgets/MScrollBar.h"
#include "widgets/MTracker.h"

namespace {

// Draws control backgrounds and answers layout questions from the loaded painters and the
// control-type table. PaintBackground picks a descriptor by control type, a ControlPainter picks
// one Painter and an alpha by state, and that Painter draws at most one image and then a rectangle
// over it. The client-area methods read borders and offsets from the same table, so content and
// background agree. SetupControlInversion has to run before IsInverted gives a current answer, and
// a parent needs its mark before a child that follows it.
MControlType::Enum Kind(MControl const& control) { return static_cast<MControlType::Enum>(control.ControlType); }
// The cast turns a negative type into a huge number, so one comparison rejects both ends of the
// range before the type indexes the table.
bool KnownKind(int type) { return static_cast<unsigned>(type) < unsigned(MBaseStyle::KindCount); }

unsigned char Scaled(unsigned char value, unsigned char alpha) {
  // The + 1 lets full strength survive the shift: 255 with 255 gives 256 * 255 >> 8 = 255, and 255
  // with 128 gives 128. An alpha of 0 gives 0.
  return static_cast<unsigned char>(((value + 1) * alpha) >> 8);
}

// The end colour of a painter's gradient: `gradient` steps darker for a light colour, lighter for
// a dark one.
MColor GradientEnd(MColor fill, int gradient) {
  if (gradient <= 0) return fill;
  // Only the low byte counts as the step, so a gradient of 300 acts as 44.
  int const g = gradient & 0xff;
  int const m = std::max({int(fill.red), int(fill.green), int(fill.blue)});
  MColor end = fill;
  // Black has no channel ratio to keep and would divide by zero below, so its end colour is a
  // plain grey of level g.
  if (m == 0) {
    end.red = end.green = end.blue = static_cast<unsigned char>(std::min(g, 255));
    return end;
  }
  // The brightest channel moves by g and the others follow in proportion, which keeps the hue. For
  // 200, 100, 50 and a step of 40, m is 200 and n is 160, giving 160, 80, 40. For 100, 50, 0 the
  // colour is dark, n is 140, and the result is 140, 70, 0.
  int const n = m >= 128 ? std::max(m - g, 0) : std::min(m + g, 255);
  end.red = static_cast<unsigned char>(fill.red * n / m);
  end.green = static_cast<unsigned char>(fill.green * n / m);
  end.blue = static_cast<unsigned char>(fill.blue * n / m);
  return end;
}

// The source square of a strip of square frames for a value 0 to 1; a strip shorter than one
// frame is one frame, values outside 0 to 1 take the first or last frame.
MRectT<int> FrameOf(int width, int height, double value) {
  // The width must not be 0 here; Painter::Paint checks that before it calls.
  int const frames = height / width;
  if (frames < 1) return MRectT<int>(0, 0, width - 1, height - 1);
  double v = (frames - 1) * value;
  if (!(v >= 0)) v = 0;  // also NaN
  v = std::min(v, double(frames - 1));
  // Rounds to the nearest frame. A 32 by 160 strip has 5 frames; a value of 0.4 gives v = 1.6,
  // index 1 is raised to 2, and rows 64 to 95 are returned.
  int index = static_cast<int>(std::floor(v));
  if (v - index >= 0.5) ++index;
  index = std::min(index, frames - 1);
  return MRectT<int>(0, index * width, width - 1, index * width + width - 1);
}

}  // namespace

// ---- one painter ----

void MTexturedStyle::Painter::Paint(MDrawer& drawer, MRectT<int> rect, unsigned char extraAlpha, char stretch) {
  // Rectangles include their right and bottom edges, hence the + 1 here and the - 1 wherever a
  // size becomes a rectangle.
  int const w = rect.right - rect.left + 1;
  int const h = rect.bottom - rect.top + 1;
  Image* chosen = nullptr;
  // The first image whose minimum size fits wins, in the order of the definition, so images for
  // large areas have to stand before those for small ones. When none fits, only the rectangle
  // below is painted.
  for (int i = 0; i < images.GetCount(); ++i) {
    if (images[i]->minW <= w && images[i]->minH <= h) {
      chosen = images[i];
      break;
    }
  }
  // A bitmap of width 0 has no frames to pick from: no image then.
  if (chosen && chosen->bitmap.GetWidth() > 0 && chosen->bitmap.GetHeight() > 0) {
    MBitmap& bitmap = chosen->bitmap;
    unsigned char const imageAlpha = Scaled(alpha, extraAlpha);
    MRectT<int> const whole(0, 0, bitmap.GetWidth() - 1, bitmap.GetHeight() - 1);
    if (stretch) {
      // A frame value turns the bitmap into a strip of square frames and selects one of them;
      // without it the whole bitmap is the source. The unstretched branch ignores the frame value.
      MRectT<int> const source = frameValue ? FrameOf(bitmap.GetWidth(), bitmap.GetHeight(), *frameValue) : whole;
      drawer.StretchBltWithCorners(rect, bitmap, source, MVector2DT<int>(chosen->hCorner, chosen->vCorner),
                                   MSet<char>(static_cast<char>(chosen->fill)),
                                   MSet<char>(static_cast<char>(chosen->hFill)),
                                   MSet<char>(static_cast<char>(chosen->vFill)), imageAlpha, op);
    } else {
      drawer.AlignedBlt(rect, bitmap, whole, MSet<unsigned char>(), imageAlpha, op);
    }
  }

  // With fill and border both fully transparent the image alone is the result.
  if (color.alpha == 0 && rectangleColor.alpha == 0) return;
  MRectangleDrawParams params;
  params.fillColor = color;
  // The alpha is scaled before GradientEnd copies the colour, so both ends of the gradient carry
  // the same alpha.
  params.fillColor.alpha = Scaled(color.alpha, extraAlpha);
  params.borderColor = rectangleColor;
  params.borderColor.alpha = Scaled(rectangleColor.alpha, extraAlpha);
  params.gradientEndColor = GradientEnd(params.fillColor, gradient);
  // The border shrinks the rectangle on both sides, while the offset moves it without changing its
  // size. For 0 to 99 with a border of 2 and an offset of 1, it spans 3 to 98.
  params.rect =
      MRectT<int>(rect.left + rectangleBorderX + rectangleOfsX, rect.top + rectangleBorderY + rectangleOfsY,
                  rect.right - rectangleBorderX + rectangleOfsX, rect.bottom - rectangleBorderY + rectangleOfsY);
  // Over an image, Copy would punch the image out where the rectangle is translucent.
  if (op == MColorOp::Copy && images.GetCount() > 0) {
    params.fillOp = params.fillColor.alpha == 255 ? MColorOp::Copy : MColorOp::AlphaBlend;
    params.borderOp = params.borderColor.alpha == 255 ? MColorOp::Copy : MColorOp::AlphaBlend;
  } else {
    params.fillOp = params.borderOp = op;
  }
  params.borderWidth = lineWidth;
  params.cornerSize = cornerSize;
  params.gradientType = gradientType;
  params.cornerType = cornerType;
  drawer.PaintRectangle(params);
}

// Sets the control's mark and returns true only when the mark was taken from the parent, so that a
// caller can tell it depends on another control.
bool MTexturedStyle::Painter::SetupInversion(MControl& control) const {
  switch (inversion) {
    case MControlInversionAlgorithm::NotInverted:
      control.Inverted = false;
      return false;
    case MControlInversionAlgorithm::Inverted:
      control.Inverted = true;
      return false;
    case MControlInversionAlgorithm::ByTheParent:
      // A control without a parent counts as not inverted.
      control.Inverted = control.Parent ? control.Parent->Inverted : false;
      return true;
    case MControlInversionAlgorithm::Automatic:
      // The brightest channel of the painter's own fill colour decides: 20, 40, 130 already counts
      // as light. Images play no part in it.
      control.Inverted = std::max({color.red, color.green, color.blue}) >= 128;
      return false;
  }
  return false;
}

MVector2DT<int> MTexturedStyle::Painter::GetFrameSize() const {
  // The first image stands for the painter; without images the size is zero. With a frame value
  // the width serves as the height too, since frames are square: a 32 by 160 strip reports 32 by
  // 32.
  if (images.GetCount() == 0) return MVector2DT<int>(0, 0);
  MBitmap const& bitmap = images[0]->bitmap;
  return MVector2DT<int>(bitmap.GetWidth(), frameValue ? bitmap.GetWidth() : bitmap.GetHeight());
}

// ---- control painters ----

MTexturedStyle::Painter& MTexturedStyle::ControlPainter::GetPainter(MControlState::Set state) {
  bool const hl = (state & MControlState::Highlighted) != 0;
  auto has = [this](State s) { return states[s].present != 0; };
  // A disabled control ignores the other state bits and falls back straight to the normal painter.
  if (!(state & MControlState::Enabled)) return states[has(Disabled) ? Disabled : Normal];
  // A missing clicked painter does not end the search: a control that is both clicked and focused
  // then gets the focused painter, and after that the highlighted or the normal one.
  if (state & MControlState::Clicked) {
    if (hl && has(ClickedHL)) return states[ClickedHL];
    if (has(Clicked)) return states[Clicked];
  }
  if (state & MControlState::Focused) {
    if (hl && has(FocusedHL)) return states[FocusedHL];
    if (has(Focused)) return states[Focused];
  }
  return states[hl && has(HL) ? HL : Normal];
}

unsigned char MTexturedStyle::ControlPainter::GetAlpha(MControlState::Set state) const {
  bool const hl = (state & MControlState::Highlighted) != 0;
  // Unlike GetPainter, this does not check which painters are present. A style can therefore omit
  // the disabled painter and still dim the control: with a disabled alpha of 128 the normal
  // painter is drawn at half strength.
  if (!(state & MControlState::Enabled)) return stateAlpha[Disabled];
  if (state & MControlState::Clicked) return stateAlpha[hl ? ClickedHL : Clicked];
  if (state & MControlState::Focused) return stateAlpha[hl ? FocusedHL : Focused];
  return stateAlpha[hl ? HL : Normal];
}

void MTexturedStyle::ControlPainter::Paint(MDrawer& drawer, MRectT<int> rect, MControlState::Set state, char stretch) {
  GetPainter(state).Paint(drawer, rect, GetAlpha(state), stretch);
}

void MTexturedStyle::ControlWithCaptionPainter::Paint(MControl& control, MDrawer& drawer, MTexturedStyle& style,
                                                      MRectT<int> rect, MControlState::Set state) {
  CaptionDescriptor* caption =
      style.GetCaptionDescriptor(Kind(control), static_cast<MCaptionType::Enum>(control.CaptionType));
  // Without a caption the background fills the whole rectangle, and no caption content is painted.
  if (!caption) {
    painter.Paint(drawer, rect, state, 1);
    return;
  }
  // The bottom edge is the image height counted from 0, not from rect.top, so the rectangle has to
  // start at y = 0, as the one from PaintBackground does.
  MRectT<int> const strip(rect.left, rect.top, rect.right, caption->captionImageHeight - 1);
  // Here the background starts below the strip and the two do not overlap: an image height of 24
  // gives the caption rows 0 to 23 and the background the rest. The other branch paints the
  // background over the full area and lays the caption on top, which matters for translucent
  // captions.
  if (caption->backgroundUnderCaption) {
    caption->painter.Paint(drawer, strip, state, 1);
    painter.Paint(drawer, MRectT<int>(rect.left, caption->captionImageHeight, rect.right, rect.bottom), state, 1);
  } else {
    painter.Paint(drawer, rect, state, 1);
    MClipRect clip(drawer);
    clip.Set(strip, 1);
    if (!clip.Empty) {
      // The picture may be taller than the strip, so the clip set above has to stay active while
      // it is painted.
      MRectT<int> picture = strip;
      // Only the upper part of a tall caption picture shows.
      if (caption->paintHighCaption) picture.bottom = picture.top + 256;
      caption->painter.Paint(drawer, picture, state, 1);
    }
  }
  // Content comes last so that neither background covers it.
  style.PaintCaptionContent(control, drawer);
}

MTexturedStyle::CaptionDescriptor* MTexturedStyle::GetCaptionDescriptor(MControlType::Enum type,
                                                                        MCaptionType::Enum caption, char withSwitcher) {
  ControlWithCaptionPainter* painter = nullptr;
  switch (type) {
    case MControlType::Window:
      painter = &windowPainter;
      break;
    case MControlType::Panel:
      painter = &panelPainter;
      break;
    case MControlType::Control:
    case MControlType::ListBox:
    case MControlType::TreeControl:
      painter = &controlPainter;
      break;
    case MControlType::Edit:
      painter = &editPainter;
      break;
    case MControlType::Switcher:
      // A switcher shares the edit painter but has caption descriptors only when the caller asks
      // for them. GetCaptionHeight passes 0, so it reports no caption height for a switcher.
      painter = withSwitcher ? &editPainter : nullptr;
      break;
    case MControlType::Menu:
      painter = &menuPainter;
      break;
    default:
      break;
  }
  // Types without a captioned painter end here; callers must expect null, both for them and for
  // caption types other than the three sizes below.
  if (!painter) return nullptr;
  switch (caption) {
    case MCaptionType::Small:
      return &painter->smallCaption;
    case MCaptionType::Normal:
      return &painter->normalCaption;
    case MCaptionType::Large:
      return &painter->largeCaption;
    default:
      return nullptr;
  }
}

// ---- inversion ----

void MTexturedStyle::SetupControlInversion(MControl& control) {
  // System children keep whatever mark they already have.
  if (control.SystemChild) return;
  ControlPainter* painter = KnownKind(control.ControlType) ? controlTypes[control.ControlType].painter : nullptr;
  if (painter) {
    // The painter for the current state decides, so the mark can change with the state and has to
    // be set again before each painting.
    painter->GetPainter(control.GetControlState()).SetupInversion(control);
    return;
  }
  control.Inverted = control.Parent ? control.Parent->Inverted : false;
}

void MTexturedStyle::PreparePainting(MControl& control) { SetupControlInversion(control); }

char MTexturedStyle::IsInverted(MControl& control, MControlState::Set state) {
  // The toggle reverses the mark, and a click reverses the result once more if the type asks for
  // it. Mark and toggle both set give false, which a click then turns into true.
  bool inverted = control.Inverted != control.InvertToggle;
  if ((state & MControlState::Clicked) && KnownKind(control.ControlType) &&
      controlTypes[control.ControlType].invertClicked)
    inverted = !inverted;
  return static_cast<char>(inverted);
}

// ---- backgrounds ----

bool MTexturedStyle::PaintBackground(MControl& control, MDrawer& drawer) {
  // The rectangle starts at 0, 0 in the control's own coordinates; the caption and check mark code
  // relies on that.
  MVector2DT<int> const size = control.GetSizeInUse();
  MRectT<int> const rect(0, 0, size.x - 1, size.y - 1);
  MControlState::Set const state = control.GetControlState();
  switch (control.ControlType) {
    case MControlType::Window:
      windowPainter.Paint(control, drawer, *this, rect, state);
      PaintResizeMark(control, drawer, size);
      return true;
    case MControlType::Panel:
      panelPainter.Paint(control, drawer, *this, rect, state);
      return true;
    case MControlType::Control:
    case MControlType::ListBox:
    case MControlType::TreeControl:
      controlPainter.Paint(control, drawer, *this, rect, state);
      return true;
    case MControlType::Edit:
    case MControlType::Switcher:
      editPainter.Paint(control, drawer, *this, rect, state);
      return true;
    case MControlType::Menu:
      menuPainter.Paint(control, drawer, *this, rect, state);
      return true;
    case MControlType::Button:
      button.painter.Paint(drawer, rect, state, 1);
      return true;
    case MControlType::CaptionButton:
      captionButton.painter.Paint(drawer, rect, state, 1);
      return true;
    case MControlType::CheckBox:
      PaintCheckBox(control, drawer, rect, state);
      return true;
    // With one value the span runs from the start to it; with a maximum as well, between the two.
    case MControlType::Tracker: {
      // A control that carries the tracker type without being an MControlValue leaves both values
      // null and is painted without positions.
      auto* value = dynamic_cast<MControlValue*>(&control);
      MValue* first = value ? value->Value : nullptr;
      MValue* second = value ? value->MaxValue : nullptr;
      // With ratios 0.2 and 0.7 the span is 0.2 to 0.7; with the first value alone, from stays
      // NoPosition and to is 0.2.
      double const from = first && second ? first->GetRatio() : NoPosition;
      double const to = second ? second->GetRatio() : first ? first->GetRatio() : NoPosition;
      return tracker.Paint(drawer, control, from, to, rect, state, ValueButtonShown(control), 1);
    }
    case MControlType::ProgressBar: {
      auto* bar = dynamic_cast<MProgressBar*>(&control);
      // Progress starts at 0, and a control that is not an MProgressBar shows none.
      return progressBar.Paint(drawer, control, 0, bar ? bar->GetRatio() : 0, rect, state, 0, 0);
    }
    case MControlType::Rotator:
    case MControlType::Knob: {
      // Knobs and rotators share one descriptor type, so a single branch paints both.
      RotatorDescriptor& descriptor = control.ControlType == MControlType::Knob ? knob : rotator;
      if (auto* value = dynamic_cast<MControlValue*>(&control))
        descriptor.Paint(*this, drawer, *value, 0, state);
      else
        descriptor.Paint(*this, drawer, control, 0, state);
      return true;
    }
    case MControlType::HScrollBar:
    case MControlType::VScrollBar:
      if (auto* bar = dynamic_cast<MScrollBar*>(&control)) PaintScrollBar(*bar, drawer, state);
      return true;
    case MControlType::TabSet:
      tabSet.image.Paint(drawer, rect, state, 1);
      return true;
    case MControlType::MenuBar:
      menuBar.image.Paint(drawer, rect, state, 1);
      return true;
    default:
      return true;  // empty, no background, static
  }
}

void MTexturedStyle::PaintResizeMark(MControl& window, MDrawer& drawer, MVector2DT<int> size) {
  if (!window.Flags.ResizableX && !window.Flags.ResizableY) return;
  int const r = size.x - 1;
  int const b = size.y - 1;
  // The mark keeps clear of the frame line and has legs of at least 4 pixels. With a line width of
  // 1, s is 2; borders of 4 and 6 give t = max(4, 6) = 6, so the legs run from 6 to 2 pixels off
  // the edges.
  int const s = std::max(windowPainter.painter.states[Normal].lineWidth + 1, 2);
  ControlTypeEntry const& entry = controlTypes[MControlType::Window];
  int const t = std::max(std::min(entry.borderX, entry.borderY), s + 4);
  MColor color = drawer.GetColor(MStdColor::Shape);
  // Same arithmetic as Scaled with 180: a full alpha of 255 becomes 180.
  color.alpha = static_cast<unsigned char>((color.alpha * 180 + 180) >> 8);
  drawer.FillTriangle(MVector2DT<int>(r - t, b - s), MVector2DT<int>(r - s, b - s), MVector2DT<int>(r - s, b - t),
                      color, MColorOp::AlphaBlend);
}

void MTexturedStyle::PaintCheckBox(MControl& control, MDrawer& drawer, MRectT<int> rect, MControlState::Set state) {
  auto* box = dynamic_cast<MCheckBox*>(&control);
  CheckBoxDescriptor& descriptor = box && (box->Group || box->RadioButton) ? radioButton : checkBox;
  // The frame (the focus shows on it) hugs the caption: a box a layout made taller than its text
  // must not look like a frame around the boxes below it.
  MRectT<int> frame = rect;
  // Measuring the content needs the font, so without one the frame keeps the full rectangle.
  if (box && drawer.GetFont(static_cast<MStdFont::Enum>(box->Font))) {
    int const needed = box->GetContent().GetSize(drawer).y + 2 * controlTypes[MControlType::CheckBox].borderY;
    int const height = rect.bottom - rect.top + 1;
    // The smaller frame is centred: a height of 40 with 20 needed gives rows 10 to 29.
    if (needed > 0 && needed < height) {
      frame.top = rect.top + (height - needed) / 2;
      frame.bottom = frame.top + needed - 1;
    }
  }
  descriptor.image.Paint(drawer, frame, state, 1);
  // This is the descriptor's own border, without the room for the mark that BuildControlTypes adds
  // to the table entry.
  int const borderX = descriptor.image.borderX;
  // Radio buttons share the check box's mark column, so both line up in one form.
  int const column = checkBox.on.states[Normal].width;
  int const value = box ? box->GetCheck() : 0;
  // An image supplied by the box replaces the style's mark and gets the full height; one wider
  // than the column widens its own rectangle.
  if (MContent* image = box ? box->GetImage(value) : nullptr) {
    int const width = image->GetSize(drawer).x;
    image->Paint(drawer, MRectT<int>(borderX, 0, std::max(column, width) + borderX, rect.bottom), state);
    return;
  }
  ControlPainter& mark = value == 1 ? descriptor.on : value == 2 ? descriptor.grayed : descriptor.off;
  MVector2DT<int> const size = mark.GetSize();
  // Centres the mark across the column and its two borders. With a column of 13, a border of 3 and
  // a mark 9 wide, (13 + 6 - 9 + 1) / 2 gives 5, so it covers 5 to 13 within the column 3 to 15.
  // The height is centred in the whole control, which matches the centred frame.
  int const left = (column + 2 * borderX - size.x + 1) / 2;
  int const top = (rect.bottom + 1 - size.y) / 2;
  mark.Paint(drawer, MRectT<int>(left, top, left + size.x - 1, top + size.y - 1), state, 0);
}

// ---- the client area ----

int MTexturedStyle::GetCaptionHeight(MControlType::Enum type, MCaptionType::Enum caption, char systemBorder) {
  CaptionDescriptor const* descriptor = GetCaptionDescriptor(type, caption, 0);
  if (!descriptor) return 0;
  // The top border is left out when the system draws the border.
  return descriptor->captionHeight + (systemBorder ? 0 : descriptor->topBorder);
}

MVector2DT<int> MTexturedStyle::GetBorderSize(MControlType::Enum type, char) {
  if (!KnownKind(type)) return MVector2DT<int>(0, 0);
  return MVector2DT<int>(controlTypes[type].borderX, controlTypes[type].borderY);
}

void MTexturedStyle::SetupControlClientArea(MControl& control, MRectT<int>& clientRect, MRectT<int>& frameRect) {
  switch (control.ControlType) {
    case MControlType::Knob:
      clientRect = frameRect = knob.GetClientRect(*this, control);
      break;
    case MControlType::Rotator:
      clientRect = frameRect = rotator.GetClientRect(*this, control);
      break;
    case MControlType::Tracker:
      // The client area follows the value button only while it is shown and has a usable area; an
      // empty area falls through to the base layout.
      if (tracker.enableValueButton && ValueButtonShown(control)) {
        MRectT<int> const area = tracker.ButtonArea(control);
        if (area.right >= area.left && area.bottom >= area.top) {
          clientRect = frameRect = area;
          break;
        }
      }
      MBaseStyle::SetupControlClientArea(control, clientRect, frameRect);
      break;
    default:
      MBaseStyle::SetupControlClientArea(control, clientRect, frameRect);
      break;
  }
  if (!KnownKind(control.ControlType)) return;
  ControlTypeEntry const& entry = controlTypes[control.ControlType];
  // The offset moves both rectangles without resizing them, and it applies to the special cases
  // above as well. For check boxes it opens the room for the mark.
  for (MRectT<int>* r : {&clientRect, &frameRect}) {
    r->left += entry.contentOffsetX;
    r->right += entry.contentOffsetX;
    r->top += entry.contentOffsetY;
    r->bottom += entry.contentOffsetY;
  }
}

void MTexturedStyle::ModifyClientPaintRect(MControl& control, MRectT<int>& rect) {
  // Only the content of a clicked button moves; both edges shift by the same amount, so its size
  // stays as it was.
  if (!(control.GetControlState() & MControlState::Clicked)) return;
  ButtonDescriptor const* descriptor = control.ControlType == MControlType::Button          ? &button
                                       : control.ControlType == MControlType::CaptionButton ? &captionButton
                                                                                            : nullptr;
  if (!descriptor) return;
  rect.left += descriptor->contentMoveX;
  rect.right += descriptor->contentMoveX;
  rect.top += descriptor->contentMoveY;
  rect.bottom += descriptor->contentMoveY;
}

MVector2DT<int> MTexturedStyle::ClientAreaSizeToSize(MControl& control, MVector2DT<int> size, int frame) {
  // Knobs and rotators compute their client area themselves, so the way back from client size to
  // control size has to go through the same descriptors.
  if (control.ControlType == MControlType::Knob) return knob.ClientAreaSizeToSize(*this, control, size);
  if (control.ControlType == MControlType::Rotator) return rotator.ClientAreaSizeToSize(*this, control, size);
  return MBaseStyle::ClientAreaSizeToSize(control, size, frame);
}

MVector2DT<int> MTexturedStyle::GetCollapsedControlSize(MControl& control) {
  int const borderY = KnownKind(control.ControlType) ? controlTypes[control.ControlType].borderY : 0;
  CaptionDescriptor const* caption =
      GetCaptionDescriptor(Kind(control), static_cast<MCaptionType::Enum>(control.CaptionType));
  // With a caption, one border above it is enough: a border of 3 and a caption of 20 give 23.
  // Without one, only the two borders remain, 6. The width is always 0.
  return MVector2DT<int>(0, caption ? borderY + caption->captionHeight : 2 * borderY);
}

int MTexturedStyle::Event(MControl&, MSystemEventParams const&) { return 0; }

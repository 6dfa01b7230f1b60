// MBaseStyle: colours, scaling, control geometry and the user's style settings.
#include <algorithm>
#include <cmath>

#include "core/MAssert.h"
#include "core/MException.h"
#include "core/MLocale.h"
#include "gui/MControl.h"
#include "io/MResourceLibrary.h"
#include "io/MXmlItem.h"
#include "styles/MBaseStyle.h"
#include "styles/MStyleNumbers.h"

// ---- colours ----

char MBaseStyle::IsInverted(MControl& control, MControlState::Set) {
  // Two set flags cancel out, so the toggle turns an inverted control back to plain.
  return static_cast<char>(control.Inverted != control.InvertToggle);
}

MColor MBaseStyle::GetColor(MStdColor::Enum color, MControl* control, MControlState::Set state) {
  M_ASSERT(color >= 0 && color <= MStdColor::Blue, "no such standard colour");
  MColor c = colors[color];
  // Without a control the state is ignored too, and the colour keeps its full alpha.
  if (!control) return c;
  MColor const override = control->GetColorOverride(color);
  // Alpha 0 stands for no override. An override is taken as it is, not swapped for an inverted
  // colour, but the state factors below still apply to it.
  if (override.alpha != 0)
    c = override;
  else if (IsInverted(*control, state))
    c = invertedColors[color];
  return WithStateAlpha(c, state);
}

MColor MBaseStyle::WithStateAlpha(MColor c, MControlState::Set state) const {
  // The factors multiply: alpha 200 on a disabled, highlighted control with 0.5 for each gives 50.
  float factor = (state & MControlState::Enabled) ? 1.0f : stateAlphaFactors[0];
  if (state & MControlState::Focused) factor *= stateAlphaFactors[1];
  if (state & MControlState::Highlighted) factor *= stateAlphaFactors[2];
  if (state & MControlState::Clicked) factor *= stateAlphaFactors[3];
  // The range is checked before the cast because converting an out-of-range float to a byte is
  // undefined; 200 times 1.5 is 300 and becomes 255.
  float const alpha = float(c.alpha) * factor;
  // A negative or NaN factor from the file gives no alpha at all.
  c.alpha = alpha >= 255.0f ? 255 : alpha >= 0 ? static_cast<unsigned char>(alpha) : 0;
  return c;
}

MColor MBaseStyle::AdjustColor(MColor color, MControl* control, MControlState::Set state) {
  int const t =
      control && IsInverted(*control, state)
          ? 128
          : std::max({colors[MStdColor::Shape].red, colors[MStdColor::Shape].green, colors[MStdColor::Shape].blue});
  int const m = std::max({color.red, color.green, color.blue});
  // Black has no ratio between its channels to keep, and dividing by its maximum would be a
  // division by zero.
  if (m == 0)
    return MColor(static_cast<unsigned char>(t), static_cast<unsigned char>(t), static_cast<unsigned char>(t),
                  color.alpha);
  // Multiplying first keeps the precision: (100, 50, 0) with a target of 200 becomes (200, 100,
  // 0). No channel exceeds m, so no result exceeds t and the byte casts lose nothing.
  color.red = static_cast<unsigned char>(color.red * t / m);
  color.green = static_cast<unsigned char>(color.green * t / m);
  color.blue = static_cast<unsigned char>(color.blue * t / m);
  return color;
}

// ---- scaling ----

int MBaseStyle::ConvertStandardX(int value) {
  if (std::fabs(resizeX - 1.0) < 0.01) return value;
  // At a factor of 1.25, 13 becomes 16 and -13 becomes -16.
  return MStyleNumbers::TruncateToInt(value * resizeX);
}

int MBaseStyle::ConvertStandardY(int value) {
  if (std::fabs(resizeY - 1.0) < 0.01) return value;
  return MStyleNumbers::TruncateToInt(value * resizeY);
}

// ---- geometry ----

namespace {

MControlType::Enum Kind(MControl const& control) { return static_cast<MControlType::Enum>(control.ControlType); }
MCaptionType::Enum Caption(MControl const& control) { return static_cast<MCaptionType::Enum>(control.CaptionType); }
bool HasCaption(MControl const& control) { return control.CaptionType != MCaptionType::None; }
// Kinds past the table (a derived control's own numbers) have no sizes of their own.
bool KnownKind(MControl const& control) {
  return static_cast<unsigned>(control.ControlType) < unsigned(MBaseStyle::KindCount);
}

}  // namespace

MVector2DT<int> MBaseStyle::GetControlBorder(MControl& control, char frame) {
  // The frame number does not matter here, so the client area and the outer frame get the same
  // border.
  if (control.Flags.GradientCaption)
    return MVector2DT<int>(metrics[MStyleMetrics::WindowBorderSizeX], metrics[MStyleMetrics::WindowBorderSizeY]);
  return GetBorderSize(Kind(control), frame);
}

void MBaseStyle::FinishClientRectangle(MControl& control, MRectT<int>& rect) {
  // The caption height already includes the top border, so it replaces the top edge instead of
  // being added to it.
  if (HasCaption(control)) rect.top = GetCaptionHeight(Kind(control), Caption(control), control.Flags.GradientCaption);
}

int MBaseStyle::GetSizeFromClientSize(MControl& control, char vertical, int size) {
  // Only the borders count, even vertically; ClientAreaSizeToSize is the method that adds a
  // caption.
  MVector2DT<int> const border = GetControlBorder(control, 0);
  return size + 2 * (vertical ? border.y : border.x);
}

int MBaseStyle::GetClientSizeFromSize(MControl& control, char vertical, int size) {
  // Undoes GetSizeFromClientSize without a lower limit: size 4 with border 3 gives -2.
  MVector2DT<int> const border = GetControlBorder(control, 0);
  return size - 2 * (vertical ? border.y : border.x);
}

void MBaseStyle::SetupControlClientArea(MControl& control, MRectT<int>& clientRect, MRectT<int>& frameRect) {
  bool const collapsed = control.Flags.Collapsed;
  // A zero in the collapsed size means that axis keeps its normal extent, in line with the x of 0
  // from GetCollapsedControlSize.
  int const width = collapsed && control.CollapsedSize.x != 0 ? control.CollapsedSize.x : control.Size.x;
  int const height = collapsed && control.CollapsedSize.y != 0 ? control.CollapsedSize.y : control.Size.y;
  MVector2DT<int> border = GetControlBorder(control, 0);
  // Right and bottom are the last pixels inside: width 100 with border 3 runs from 3 to 96, which
  // is 94 pixels.
  clientRect = MRectT<int>(border.x, border.y, width - 1 - border.x, height - 1 - border.y);
  FinishClientRectangle(control, clientRect);
  border = GetControlBorder(control, 1);
  frameRect = MRectT<int>(border.x, border.y, width - 1 - border.x, height - 1 - border.y);
  FinishClientRectangle(control, frameRect);
}

bool MBaseStyle::IsInsideControlCaption(MControl& control, MVector2DT<int> const& point) {
  if (HasCaption(control)) return point.y < GetCaptionHeight(Kind(control), Caption(control), 0);
  // Without a caption, the top border of the outer frame takes its place. Only y is compared.
  return point.y < GetBorderSize(Kind(control), 1).y;
}

MVector2DT<int> MBaseStyle::GetMinimalClientSize(MControl& control) {
  // The kind indexes the tables below, so this check has to come first.
  if (!KnownKind(control)) return MVector2DT<int>(0, 0);
  MVector2DT<int> const border = GetControlBorder(control, 0);
  MVector2DT<int> const least = minimalSizes[control.ControlType];
  // The table holds outer sizes, so both borders come off: 12 with border 4 leaves 4, and with
  // border 7 it stops at 0.
  return MVector2DT<int>(std::max(0, least.x - 2 * border.x), std::max(0, least.y - 2 * border.y));
}

MVector2DT<int> MBaseStyle::GetDefaultSize(MControl& control) {
  if (!KnownKind(control)) return MVector2DT<int>(0, 0);
  MVector2DT<int> const wanted = defaultSizes[control.ControlType];
  MVector2DT<int> const least = minimalSizes[control.ControlType];
  // Scaling down can push a default below the minimum: 12 at a factor of 0.8 truncates to 9 and is
  // raised to 12 again.
  return MVector2DT<int>(std::max(wanted.x, least.x), std::max(wanted.y, least.y));
}

MVector2DT<int> MBaseStyle::GetDefaultLayoutBorder(MControl& control) {
  if (!KnownKind(control)) return MVector2DT<int>(0, 0);
  return layoutBorders[control.ControlType];
}

MVector2DT<int> MBaseStyle::GetCollapsedControlSize(MControl& control) {
  if (HasCaption(control))
    return MVector2DT<int>(0, GetCaptionHeight(Kind(control), Caption(control), control.Flags.GradientCaption));
  // Without a caption only the top and bottom of the outer frame remain.
  return MVector2DT<int>(0, 2 * GetBorderSize(Kind(control), 1).y);
}

void MBaseStyle::SetMinimalSizeAfterCollapse(MControl& control) {
  // Only the height is given up; the width and its minimum stay.
  control.Size.y = 0;
  control.MinimalSize.y = 0;
}

MVector2DT<int> MBaseStyle::ClientAreaSizeToSize(MControl& control, MVector2DT<int> size, int frame) {
  MVector2DT<int> const border = GetControlBorder(control, static_cast<char>(frame));
  // The caption height covers the top border, so only the bottom one is added: a client height of
  // 50 with border 3 and caption 20 gives 73, against 56 without a caption.
  int const height =
      HasCaption(control)
          ? size.y + border.y + GetCaptionHeight(Kind(control), Caption(control), control.Flags.GradientCaption)
          : size.y + 2 * border.y;
  return MVector2DT<int>(size.x + 2 * border.x, height);
}

MControl* MBaseStyle::GetCaptionButtonControl(MControl&, MCaptionButton&) { return nullptr; }

void MBaseStyle::InitControl(MControl&) {}

int MBaseStyle::Event(MControl&, MSystemEventParams const&) { return 0; }

void MBaseStyle::DestroyControl(MControl&) {}

void MBaseStyle::CreateWindowBorderAlphaMask(MControl&, MAlphaMask&) {}

// ---- settings ----

void MBaseStyle::LoadConfiguration(MXmlItem& settings) {
  // The values go into the library's header and take effect when Initialize reads it; only
  // colorScheme is set directly.
  MXmlItem& root = GetResources().header;
  // A missing scale is written as 1.0, replacing what the header held.
  for (char const* key : {"ResizeX", "ResizeY"})
    root.SetAttribute(MString(key), MStyleNumbers::ReadDecimal(settings, key, 1.0));
  colorScheme = MStyleNumbers::ReadInteger(settings, "ColorScheme", 0);
  // With the scheme's default colours, the settings' own colours and inversion are not read.
  if (MStyleNumbers::ReadInteger(settings, "SetDefaultColors", 0) != 0) {
    // The hook runs after the scales are written, so what it merges into the header can replace
    // them. Without the key, the header's colours stay.
    if (ColorSchemeLoader && settings.HasAttribute(MString("ColorScheme"))) {
      try {
        ColorSchemeLoader(*this, settings.GetAttribute(MString("Style"), MString()), colorScheme, root);
      } catch (MException const&) {
        // A missing scheme keeps the definition's colours.
      }
    }
    return;
  }
  // A missing inversion flag is written as 0, whereas a missing main colour below leaves the
  // header's own.
  root.SetAttribute(MString("InvertColors"), MStyleNumbers::ReadInteger(settings, "InvertColors", 0));
  for (int i = 0; i < 4; ++i) {
    MString const key = MStyleNumbers::MainColorKey(i);
    // GetAttribute without a name returns the attribute HasAttribute just found, so no other
    // lookup on settings may come between them.
    if (settings.HasAttribute(key)) root.SetAttribute(key, settings.GetAttribute());
  }
}

MBaseStyle::ColorSchemeHook MBaseStyle::ColorSchemeLoader = nullptr;
MBaseStyle::ConfigurationHook MBaseStyle::ConfigurationWindow = nullptr;

bool MBaseStyle::ShowConfiguration(MControl* parent) {
  return ConfigurationWindow ? ConfigurationWindow(*this, parent) : false;
}

void MBaseStyle::SaveConfiguration(MXmlItem& settings) {
  // Called for its exception alone: without a library nothing is written to settings.
  GetResources();
  // The configured colours are saved, not those in use; with the inversion flag beside them,
  // already inverted ones would be inverted again on the next load.
  for (int i = 0; i < 4; ++i) settings.SetAttribute(MStyleNumbers::MainColorKey(i), originalMainColors[i].GetString());
  settings.SetAttribute(MString("InvertColors"), static_cast<int>(inverted));
  // These are the scales Initialize accepted, so a header value of 9 is saved as 1.
  settings.SetAttribute(MString("ResizeX"), resizeX);
  settings.SetAttribute(MString("ResizeY"), resizeY);
  // Scheme 0 is not written, and LoadConfiguration reads a missing key as 0.
  if (colorScheme != 0) settings.SetAttribute(MString("ColorScheme"), colorScheme);
}

// MControlValue: the value and its interval, the content it shows, the ratio bar and saved state.
#include "widgets/MControlValue.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/MLocale.h"
#include "draw/MDrawer.h"
#include "gui/MControlLock.h"
#include "gui/MSystemEventParams.h"
#include "gui/MValue.h"
#include "gui/MXmlLoader.h"
#include "io/MXmlItem.h"
#include "widgets/MPopupMenuHook.h"

namespace {

// Text flags of an empty content (vertically centred, one line) and of a value's content (centred
// both ways, one line).
constexpr char EmptyAlignment = 24;
constexpr char ValueAlignment = 25;

// Shared by SaveState and LoadState. With a different name, maxima in states already saved would
// not be found and would load as defaults.
MString const MaxValueItem("MaxValue");

}  // namespace

char const* const MControlValue::ValueEditingHelp[5] = {
    "<control>Click/drag using left mouse button</control> to change the value.",
    "<control>Right mouse button</control> selects default value.",
    "<control>Mouse wheel</control>, <control>arrow keys</control> and vertical drag using <control>middle mouse "
    "button</control> or using <control>left mouse button while holding Ctrl</control> modifies the value more "
    "accurately.",
    "<control>Home key</control> configures minimal possible value, conversely <control>end key</control> setups a "
    "maximal one.",
    "<control>Esc or Backspace keys</control> restore the original value when hit during dragging.",
};

MControlValue::MControlValue(MControl* parent, MString const& id, MValue* value, char valueOwned, MValue* maxValue,
                             char maxValueOwned)
    : MControlContent(parent, id),
      Value(value),
      MaxValue(maxValue),
      ValueOwned(valueOwned != 0),
      MaxValueOwned(maxValueOwned != 0) {
  // During construction this runs MControlValue's own Actualise, even for a derived control, whose
  // part does not exist yet. InitializeControl calls it again, and then an override takes effect.
  if (Value) Actualise();
}

MControlValue::ValueSetMenuFunction MControlValue::ShowValueSetMenuFunction = nullptr;

MControlValue::~MControlValue() {
  delete ValueMenu;
  ValueMenu = nullptr;
  if (ValueOwned) delete Value;
  if (MaxValueOwned) delete MaxValue;
  Value = MaxValue = nullptr;
}

MValue* MControlValue::End(int which) const { return which != 0 ? MaxValue : Value; }

// A borrowed end is neither deleted nor cleared: after LoadDefinition the control still shows it
// unless the definition has a sub-element that replaces it.
void MControlValue::ReleaseValues() {
  if (ValueOwned) {
    delete Value;
    Value = nullptr;
    ValueOwned = false;
  }
  if (MaxValueOwned) {
    delete MaxValue;
    MaxValue = nullptr;
    MaxValueOwned = false;
  }
}

void MControlValue::LoadDefinition(MXmlItem& item) {
  MTreeLock lock(*this, 1);
  MControlContent::LoadDefinition(item);
  ReleaseValues();
  if (MXmlItem* sub = item.GetExistingSubItem(MString("value"))) {
    Value = MControl::XmlLoader.CreateValue(*sub);
    // Ownership follows the result: when no value could be created the pointer is null and the
    // flag stays false.
    ValueOwned = Value != nullptr;
  }
  if (MXmlItem* sub = item.GetExistingSubItem(MString("maxvalue"))) {
    MaxValue = MControl::XmlLoader.CreateValue(*sub);
    MaxValueOwned = MaxValue != nullptr;
  }
  Actualise();
}

void MControlValue::SetValue(MValue* value, char owned) {
  MTreeLock lock(*this, 1);
  // Passing the current value again must not delete it, since it is about to be shown; such a call
  // just changes who owns it. The maximum is left as it is.
  if (ValueOwned && Value != value) delete Value;
  Value = value;
  ValueOwned = owned != 0;
  Actualise();
}

MContent MControlValue::GetLabelContent() { return MContent(MString(), EmptyAlignment); }

void MControlValue::Actualise() {
  MTreeLock lock(*this, 1);
  MContent content;
  if (!Value) {
    content = MContent(MString(), EmptyAlignment);
  } else {
    if (MaxValue) {
      double const low = Value->GetRatio();
      double const high = MaxValue->GetRatio();
      // Both ratios were read before either is written, so this exchanges them: a value at 0.7
      // with a maximum at 0.4 becomes 0.4 and 0.7. Editing one end past the other thus swaps the
      // ends instead of failing.
      if (low > high) {
        Value->SetRatio(high);
        MaxValue->SetRatio(low);
      }
      MString text = Value->GetText();
      text << " .. " << MaxValue->GetText();
      content = MContent(text);
    } else {
      content = Value->GetContent();
    }
    content.Change().textAlignment = ValueAlignment;
  }
  {
    // The content is built beforehand, so the content lock, taken inside the window lock, is held
    // just for the assignment.
    MLocker contentLock(ContentLock);
    Content = content;
  }
  Invalidate();
}

void MControlValue::Increase(int steps, int which) {
  MTreeLock lock(*this, 1);
  if (!Value || steps == 0) return;
  MValue* end = End(which);
  // The value reports whether the step changed it; a step that changes nothing causes neither a
  // repaint nor a change event.
  if (end && end->Increase(steps)) {
    Actualise();
    ExecuteOnChange();
  }
}

void MControlValue::Default() {
  MTreeLock lock(*this, 1);
  if (!Value) return;
  // Each end is reset in its own statement. Joined by a short-circuiting "or", a changed value
  // would leave the maximum without its default.
  bool changed = Value->SetDefault();
  if (MaxValue && MaxValue->SetDefault()) changed = true;
  if (changed) {
    Actualise();
    ExecuteOnChange();
  }
}

void MControlValue::SetRatio(double ratio, int which) {
  MTreeLock lock(*this, 1);
  if (!Value) return;
  MValue* end = End(which);
  if (end && end->SetRatio(std::clamp(ratio, 0.0, 1.0))) {
    Actualise();
    ExecuteOnChange();
  }
}

bool MControlValue::CanShowValueSetMenu() {
  // CycleValue calls this while it holds the lock as writer, so the lock has to allow a nested
  // reader on the same thread.
  MTreeLock lock(*this, 0);
  return Value && !MaxValue && Value->GetAvailableValueCount() > 0;
}

void MControlValue::CycleValue(int step) {
  MTreeLock lock(*this, 1);
  if (!CanShowValueSetMenu()) return;
  // The check above guarantees n > 0, so the remainder is defined. With five values, the current
  // index 1 and a step of -3, the sum -2 keeps its sign under %, and adding 5 gives index 3.
  int const n = Value->GetAvailableValueCount();
  // Wraps any step, however large, into 0..n-1.
  long long const index = ((static_cast<long long>(step) + Value->GetAvailableValue()) % n + n) % n;
  ChooseAvailableValue(static_cast<int>(index));
}

void MControlValue::ChooseAvailableValue(int index) {
  MTreeLock lock(*this, 1);
  if (!Value || index < 0 || index >= Value->GetAvailableValueCount()) return;
  // The change event follows even when the index is the current one, unlike in Increase and
  // SetRatio, which ask first whether anything changed.
  Value->SetAvailableValue(index);
  ExecuteOnChange();
  MControl::Initialize();
}

void MControlValue::ShowValueSetMenu() {
  if (!ValueMenuAllowed || !CanShowValueSetMenu() || !ShowValueSetMenuFunction) return;
  if (MControl* menu = ShowValueSetMenuFunction(*this)) {
    // The previous menu is deleted after its successor has been created; a null result leaves it
    // in place.
    delete ValueMenu;
    ValueMenu = menu;
  }
}

void MControlValue::ShowValueSetMenuHandler(MOnNotifyParams& params) {
  auto* menu = dynamic_cast<MControl*>(params.sender);
  // A late notification from a menu that has since been replaced is ignored, because its sender no
  // longer matches.
  if (!menu || menu != ValueMenu || !MPopupMenuFunctions.ChosenID) return;
  int const index = MPopupMenuFunctions.ChosenID(*menu);
  if (index >= 0) ChooseAvailableValue(index);
}

void MControlValue::InitializeControl() {
  MControlContent::InitializeControl();
  Actualise();
}

void MControlValue::Paint(MDrawer& drawer) {
  // As writer: the upper-case flag shares its word with flags that other threads read.
  MTreeLock lock(*this, 1);
  if (BarLevel != 0 && Value) {
    // The width is rounded to the nearest pixel: for a client area from 10 to 110, a ratio of
    // 0.256 gives 25.6 and the bar ends at 36. The clamp keeps it inside the client area. With an
    // interval the bar still follows the value alone.
    MRectT<int> bar = ClientRect;
    double const d = (bar.right - bar.left) * Value->GetRatio();
    double const whole = std::floor(d);
    int x = bar.left + static_cast<int>(whole) + (d - whole >= 0.5 ? 1 : 0);
    bar.right = std::clamp(x, bar.left, bar.right);
    MColor color = drawer.GetColor(MStdColor::Shape);
    // Scales the colour's own opacity: alpha 255 with level 128 gives 256 * 128 / 256 = 128. Even
    // with both at 255 the result is 255, so it fits the byte.
    color.alpha = static_cast<unsigned char>(((color.alpha + 1) * BarLevel) / 256);
    drawer.FillRectangle(bar, color, MColorOp::AlphaBlend);
  }
  UpperCaseOff upperCaseOff(*this);
  MControlContent::Paint(drawer);
}

bool MControlValue::SaveState(MXmlItem& item) {
  MTreeLock lock(*this, 0);
  bool result = MControlContent::SaveState(item);
  // Save stands before the "or" so that it runs whatever the earlier result was; the other way
  // round, a true result would skip it.
  if (Value) result = Value->Save(item) || result;
  if (MaxValue) result = MaxValue->Save(*item.GetSubItem(MaxValueItem)) || result;
  return result;
}

void MControlValue::LoadState(MXmlItem& item) {
  MTreeLock lock(*this, 1);
  MControlContent::LoadState(item);
  if (item.HasAttribute(MString("selected"))) {
    // A state file is user input: the index is brought into the available values.
    long long const selected = MLocale::StringToInteger(item.GetAttribute(), 10);
    int const n = Value ? Value->GetAvailableValueCount() : 0;
    // Clamped before narrowing to int, so a huge number cannot wrap into a valid index: with five
    // values 9 becomes 4 and -2 becomes 0. Without available values the upper bound would lie
    // below the lower one, hence the test for n.
    if (n > 0) Value->SetAvailableValue(static_cast<int>(std::clamp<long long>(selected, 0, n - 1)));
  } else {
    if (Value) Value->Load(item);
    if (MaxValue) {
      // A missing sub-item loads as an empty one: the maximum's default.
      MXmlItem none;
      MXmlItem* sub = item.GetExistingSubItem(MaxValueItem);
      MaxValue->Load(sub ? *sub : none);
    }
  }
  Actualise();
  ExecuteOnChangeImmediately();
}

void MControlValue::SetDefaultState() {
  MTreeLock lock(*this, 1);
  if (Value) Value->SetDefault();
  if (MaxValue) MaxValue->SetDefault();
  Actualise();
  // Runs whether or not a default differed from the current value, and at once, whereas Default
  // queues its event after a real change.
  ExecuteOnChangeImmediately();
}

MControlValue::UpperCaseOff::UpperCaseOff(MControl& control) : control_(control), saved_(control.Flags.UpperCaseText) {
  control.Flags.UpperCaseText = false;
}

MControlValue::UpperCaseOff::~UpperCaseOff() { control_.Flags.UpperCaseText = saved_; }

bool MControlValue::StepByWheelOrKey(MSystemEventParams const& event, int which) {
  using E = MSystemEventParams;
  bool const control = (event.buttons & E::ControlKey) != 0;
  if (event.type == E::Wheel) {
    int const d = event.wheel;
    // Division drops the rest of a notch: 240 gives 2 steps, 180 gives 1, and a small -30 still
    // gives -1. A zero movement gives 0, which Increase ignores, yet the event counts as handled.
    Increase(std::abs(d) > 119 ? d / 120 : (d > 0) - (d < 0), which);
    return true;
  }
  if (event.type != E::KeyDown) return false;
  switch (event.key) {
    case HomeKey:
      SetRatio(0, which);
      return true;
    case EndKey:
      SetRatio(1, which);
      return true;
    case E::KeyCodeLeft:
    case E::KeyCodeDown:
      Increase(control ? -1 : -10, which);
      return true;
    case E::KeyCodeRight:
    case E::KeyCodeUp:
      Increase(control ? 1 : 10, which);
      return true;
    default:
      return false;
  }
}

void MControlValue::RestoreRatio(double ratio, int which) {
  MTreeLock lock(*this, 1);
  MValue* end = End(which);
  if (!end) return;
  // The ratio is not clamped as in SetRatio, so it should be one read from this same end earlier.
  // The change is reported even if the ratio was already back.
  end->SetRatio(ratio);
  Actualise();
  ExecuteOnChange();
}

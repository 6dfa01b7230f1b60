#pragma once

#include "richtext/MControlContent.h"

class MValue;

// The base of controls that show and edit a value (knobs, trackers, value buttons): the content is
// the value's own content, or with a maximum value the interval "value .. maximum". It steps,
// resets, sets by ratio and cycles through the value's available values, paints an optional ratio
// bar behind the content and keeps the value (and maximum) in the control's saved state.
//
// Ownership: the control deletes the value and the maximum it owns (ValueOwned, MaxValueOwned);
// SetValue and LoadDefinition pass ownership. A borrowed value must outlive the control.
//
// Threads: every member that reads or changes the value takes the window lock (writer for
// changes, reader for CanShowValueSetMenu and SaveState), so any thread may set the value; the
// content is then rebuilt and the visible rectangle repainted. A user change (Increase, Default,
// SetRatio, CycleValue) queues the change event; programmatic SetValue fires none.
class MControlValue : public MControlContent {
public:
  // Key codes of the editing keys the value controls read.
  static constexpr int HomeKey = 1;
  static constexpr int EndKey = 4;
  static constexpr int BackspaceKey = 8;
  // The help lines every single-value control shows for the mouse, the wheel and the keys.
  static char const* const ValueEditingHelp[5];

  MControlValue(MControl* parent, MString const& id, MValue* value = nullptr, char valueOwned = 0,
                MValue* maxValue = nullptr, char maxValueOwned = 0);
  ~MControlValue() override;

  // The control's and the caption's attributes; then the sub-elements "value" and "maxvalue"
  // replace the owned value and maximum (an unknown "type" leaves the control without it).
  void LoadDefinition(MXmlItem& item) override;
  void InitializeControl() override;
  // The ratio bar (when BarLevel is set), then the content in the value's own letter case.
  void Paint(MDrawer& drawer) override;
  // Rebuilds the content from the value (and maximum) and repaints. An interval whose ends are
  // reversed is put in order first.
  void Actualise() override;
  // The value's attribute, and the maximum's in the sub-item "MaxValue".
  bool SaveState(MXmlItem& item) override;
  // "selected" picks an available value (clamped into the range), else the value and maximum are
  // loaded; the change event runs at once.
  void LoadState(MXmlItem& item) override;
  void SetDefaultState() override;

  // Takes `value` (deleting an owned previous one) and shows it.
  virtual void SetValue(MValue* value, char owned);
  // What a label beside the control shows: nothing here.
  virtual MContent GetLabelContent();

  // Steps the value (or, with `which` nonzero, the maximum).
  void Increase(int steps, int which = 0);
  // Both ends back to their defaults.
  void Default();
  // Ratio clamped into 0..1, for the value (or, with `which` nonzero, the maximum).
  void SetRatio(double ratio, int which = 0);
  // A single value with at least one available value.
  bool CanShowValueSetMenu();
  // Moves `step` places through the available values, wrapping at both ends.
  void CycleValue(int step);
  // Makes the available value at `index` the value's, as a user's choice: the change event, then
  // the control is initialised again. An index outside the values (a choice that arrived after
  // the value changed) does nothing.
  void ChooseAvailableValue(int index);
  // Lets the user pick one of the available values from a menu (when CanShowValueSetMenu and
  // ValueMenuAllowed): a popup menu for short lists, a window of grouped columns for long lists
  // of grouped names. The popup does not block; its choice arrives through
  // ShowValueSetMenuHandler.
  void ShowValueSetMenu();
  // The popup menu closed: its choice, if any, becomes the value.
  void ShowValueSetMenuHandler(MOnNotifyParams& params);

  // Shows the menu of the control's available values; the lists install it (RegisterLists), and
  // until then no menu opens. A popup menu is returned (the control keeps it in ValueMenu; its
  // choice is read through MPopupMenuFunctions.ChosenID); a window that ran modally and applied
  // its choice gives null.
  using ValueSetMenuFunction = MControl* (*)(MControlValue& control);
  static ValueSetMenuFunction ShowValueSetMenuFunction;

  MValue* Value = nullptr;
  MValue* MaxValue = nullptr;
  bool ValueOwned = false;
  bool MaxValueOwned = false;
  // Shift or a text part under the pointer makes a left press no drag.
  bool TextEditingAllowed = true;
  // Opacity factor of the ratio bar painted behind the content (0 = no bar).
  unsigned char BarLevel = 0;
  // The value menu may be shown.
  bool ValueMenuAllowed = true;
  // The popup menu last shown (owned): the next one replaces it, the control deletes it.
  MControl* ValueMenu = nullptr;

  // Turns the control's upper-case flag off until it goes out of scope, so a value's text keeps
  // its own letter case however a paint ends.
  class UpperCaseOff {
  public:
    explicit UpperCaseOff(MControl& control);
    ~UpperCaseOff();
    UpperCaseOff(UpperCaseOff const&) = delete;
    UpperCaseOff& operator=(UpperCaseOff const&) = delete;

  private:
    MControl& control_;
    bool saved_;
  };

protected:
  // The wheel (a notch of 120 is one step, less is one step its way), Home and End (the ends of
  // the range) and the arrows (10 steps, 1 with Ctrl) on the value or the maximum; true when the
  // event was one of them.
  bool StepByWheelOrKey(MSystemEventParams const& event, int which);
  // Gives the value (or the maximum) a ratio back, as at the start of a drag, and reports it.
  void RestoreRatio(double ratio, int which);

private:
  // The value or the maximum; null when that end does not exist.
  MValue* End(int which) const;
  // Deletes what the control owns and forgets both ends.
  void ReleaseValues();
};

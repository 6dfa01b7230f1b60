#pragma once

class MControl;
class MControlValue;

// The menu of a value control's available values (MControlValue::ShowValueSetMenu), installed by
// RegisterLists. Short lists, and lists without runs of names sharing a first word, are shown as
// a popup menu that does not block: it is returned, and its choice reaches the control through
// MControlValue::ShowValueSetMenuHandler. Lists of 20 values or more with five consecutive values
// sharing a first word (such as "Saw 1" .. "Saw 5") are shown as a window of buttons grouped in
// columns by that word; it runs modally, applies the choice and gives null. GUI thread.
MControl* MShowValueSetMenu(MControlValue& control);

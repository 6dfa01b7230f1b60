#pragma once

#include "core/MCharFilter.h"
#include "draw/MAlphaMask.h"
#include "draw/MBitmap.h"
#include "gui/MControl.h"
#include "widgets/MCheckBox.h"

class MEdit;
class MLayout;

// An on-screen keyboard of buttons that types into an edit box: a letter block, a number block,
// the edit keys and a folding panel with the capitals mode and special characters. The blocks
// follow the character mask of the filter it is built for (blocks the filter cannot use are left
// out, keys it refuses are disabled). A key press becomes the event a real key gives (a
// character, or a key down and up) and goes to the receiver, then to the target, synchronously
// through their Event; the target's length limit and filter apply as to typed keys.
//
// The keyboard owns its keys (children) and its icons; it borrows the target and the receiver,
// which its owner sets and keeps alive. GUI thread only.
class MKeyboardControl : public MControl {
public:
  // Property key under which every key button keeps its character or key code.
  static constexpr int KeyProperty = 0;

  MKeyboardControl(MControl* parent, MString const& id, MCharFilter::Interface* filter, char multiLine);
  ~MKeyboardControl() override;

  // One row of character keys in `block`'s last layout, `left` and `right` pixels in from its
  // edges; a key the filter refuses is disabled.
  void CreateButtonLine(MControl* block, MString characters, MCharFilter::Interface* filter, int left, int right);
  void OnPressCharacter(MOnNotifyParams& params);
  void OnPressKey(MOnNotifyParams& params);

  char AutoCaps = 1;
  char CapsLock = 0;
  MCheckBoxGroup ModeGroup;
  MAlphaMask EnterIcon;
  MAlphaMask BackspaceIcon;
  // Where an owner puts its edit box and its buttons.
  MLayout* TopLayout = nullptr;
  MLayout* BottomLayout = nullptr;
  MControl* Receiver = nullptr;
  MEdit* Target = nullptr;

private:
  // Receiver first, then target.
  void Send(MSystemEventParams const& event);
  MSystemEventParams MakeEvent(std::uint32_t type);
};

#pragma once

#include <span>

#include "core/MEvent.h"
#include "draw/MColor.h"
#include "gui/MControl.h"
#include "gui/MTypeStorage.h"

class MRepeaterButton;
class MScrollBar;

// A piano keyboard of OctaveCount octaves, twelve keys each, numbered from 0 so that a key is a
// note number. A click chooses the Selected key or, when MarkedKeys is set, toggles the key's
// mark. A keyboard wider than the control scrolls with a scroll bar below it or, when made with
// buttons, with two repeater arrows at its sides; the wheel scrolls 20 pixels a notch.
//
// The key arrays are given with their lengths: keys beyond an array count as unmarked or
// unhighlighted, octaves beyond OctaveNames show their numbers, so OctaveCount may be set freely.
// The arrays belong to the caller unless the matching Owns flag is set (then they were made with
// new[] and the piano deletes them).
//
// Threads: GUI thread; the members take the window lock (writers to change, readers to read).
class MPiano : public MControl {
public:
  // The key shapes of one octave in the style's standard units (an octave is 110 wide): each key's
  // right edge in the upper zone (where the black keys are) and in the lower zone.
  struct Key {
    int upperRight;
    int lowerRight;
    bool black;
  };
  static Key const PianoKeys[12];
  static constexpr int OctaveUnits = 110;
  // The attached integer of each arrow button: its scroll step in pixels.
  static constexpr int ScrollStepKey = 0x53424950;

  MPiano(MControl* parent, MString const& id, int withButtons);
  ~MPiano() override;

  void GetMinimalClientAreaSize(int& width, int& height) override;
  void InitializeControl() override;
  void Paint(MDrawer& drawer) override;
  void Actualise() override;
  void GetHelpInfo(MXmlItem& item) override;
  int Event(MSystemEventParams const& event) override;

  void SetScrollable(char scrollable);
  // Rebinds or writes the selected key (see MApplyStorage); a change repaints and scrolls the key
  // into view.
  void SetSelected(MTypeStorage<int, int> const& selected);
  void EnsureVisible(int key);
  void ActualiseScrollBar();
  // Clamped to 0 .. keyboard width - visible width.
  void SetScrollBarPosition(int position);
  int GetScrollBarPosition();
  // The key under a point (control coordinates), -1 for none.
  int KeyAtPos(int x, int y);
  void ProcessClick(int x, int y);

  void SetMarkedKeys(std::span<unsigned char> keys, bool owns);
  void SetHighlightedKeys(std::span<unsigned char> keys, bool owns);
  void SetOctaveNames(std::span<char const* const> names);
  std::span<unsigned char> GetMarkedKeys() const { return MarkedKeys; }
  std::span<unsigned char> GetHighlightedKeys() const { return HighlightedKeys; }

  void OnButtonClick(MOnNotifyParams& params);
  void OnScrollBarChange(MOnNotifyParams& params);

  int HoverKey = -1;
  MScrollBar* ScrollBar = nullptr;
  MRepeaterButton* LeftButton = nullptr;
  MRepeaterButton* RightButton = nullptr;
  int ScrollPosition = 0;
  MTypeStorage<int, int> Selected{0};
  int OctaveNumberOffset = -2;
  int OctaveCount = 10;
  // Queued after every click on the keyboard, also one that changed nothing; the control's own
  // change event (ExecuteOnChange) fires only when the selection or a mark changed.
  MEvent<MOnNotifyParams> OnChange;
  MStdColor::Enum SelectionStdColor = MStdColor::Red;
  MColor SelectionOwnColor{0, 0, 0, 0};
  MStdColor::Enum HighlightStdColor = MStdColor::Blue;
  MColor HighlightOwnColor{0, 0, 0, 0};
  bool OwnsMarkedKeys = false;
  bool OwnsHighlightedKeys = false;
  bool Scrollable = false;

private:
  int VisibleWidth() const { return ClientRect.right - ClientRect.left + 1; }
  bool IsMarked(int key) const;
  bool IsHighlighted(int key) const;
  void ReleaseMarkedKeys();
  void ReleaseHighlightedKeys();

  std::span<unsigned char> MarkedKeys;
  std::span<unsigned char> HighlightedKeys;
  std::span<char const* const> OctaveNames;
};

#pragma once

#include "core/MList.h"
#include "richtext/MControlContent.h"
#include "widgets/MApplyStorage.h"

class MCheckBoxGroup;

// A two- or three-state check box (MCheckBoxState: off, on, grayed) whose state lives in its own
// char or in a char of its owner, so a page can bind it straight to a setting. It toggles on the
// press and on a Space key-down (Return is left to the default button). States it is given or
// reads back are kept within 0..2, as the style's painting asks GetImage for the state. Members take the window lock (readers: GetImage,
// SaveState, GetCheck); a click queues the change event. A box in a group is a radio choice.
class MCheckBox : public MControlContent {
public:
  MCheckBox(MControl* parent, MString const& id, MContent content = MContent(MString(), MContent::SingleLine),
            MTypeStorage<char, char> storage = MTypeStorage<char, char>());
  ~MCheckBox() override;

  void LoadDefinition(MXmlItem& item) override;
  int Event(MSystemEventParams const& event) override;
  int GetCursor(MVector2DT<int> const& position, MCursor** cursor) override;
  bool SaveState(MXmlItem& item) override;
  void LoadState(MXmlItem& item) override;
  void SetDefaultState() override;

  // Rebinds or writes the state (see MApplyStorage); a change repaints and selects this
  // box in its group.
  void SetCheck(MTypeStorage<char, char> const& storage);
  char GetCheck() const;
  void Click(int x, int y);
  // The custom picture of the state, or null; throws for a state outside 0..2.
  MContent* GetImage(int state);

  char DefaultState = 0;
  MCheckBoxGroup* Group = nullptr;
  bool ThreeState = false;
  bool RadioButton = false;

private:
  friend class MCheckBoxGroup;

  MTypeStorage<char, char> Check{char(0)};
  MContent Images[3];
  bool HasImage[3] = {false, false, false};
};

// Turns check boxes into a radio choice: the member that changes is on, every other off. It does
// not own its members; its owner keeps it alive while they use it.
class MCheckBoxGroup {
public:
  MCheckBoxGroup() = default;
  MCheckBoxGroup(MCheckBoxGroup const&) = delete;
  MCheckBoxGroup& operator=(MCheckBoxGroup const&) = delete;

  // Appends the box. With a selection already, the box is turned off (no repaint); otherwise a
  // box that is on becomes the selection.
  void Add(MCheckBox& box);
  // The box on, every other member off; only the members that changed repaint.
  void SetSelected(MCheckBox& box);
  MCheckBox* GetSelected() const { return Selected; }

private:
  MList<MCheckBox, MItemType::BorrowedPointer> Members;
  MCheckBox* Selected = nullptr;
};

// A check box whose caption is a bold title over an explanatory text, placed left and centred.
class MCheckBoxWithInfo : public MCheckBox {
public:
  MCheckBoxWithInfo(MControl* parent, MString const& id, MString const& title, MString const& info,
                    MTypeStorage<char, char> storage = MTypeStorage<char, char>());
};

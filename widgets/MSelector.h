#pragma once

#include "core/MList.h"
#include "gui/MTypeStorage.h"
#include "widgets/MControlValue.h"

// A grid of clickable captions of which one is selected. Bound to a value, the value's available
// values become the captions and choosing one sets the value. The selection is kept in its own
// slot or bound to an outside integer. Members that change the items or the selection take the
// window lock as writer; a user choice fires the change event.
class MSelector : public MControlValue {
public:
  // One caption, centred in its cell.
  struct Item {
    explicit Item(MContent const& content) : Content(content) {}
    MContent Content;
  };

  MSelector(MControl* parent, MString const& id, MValue* value = nullptr, char valueOwned = 0);
  ~MSelector() override;

  void GetMinimalClientAreaSize(int& width, int& height) override;
  void InitializeControl() override;
  void Paint(MDrawer& drawer) override;
  void Actualise() override;
  int Event(MSystemEventParams const& event) override;
  int GetCursor(MVector2DT<int> const& position, MCursor** cursor) override;
  bool SaveState(MXmlItem& item) override;
  void LoadState(MXmlItem& item) override;
  void SetValue(MValue* value, char owned) override;

  // One caption per available value of the value; the selection follows the value, silently.
  void AddItemsFromValue(MValue& value);
  // Appends an unshared copy of the content, centred.
  void AddItem(MContent const& content);
  void ClearItems();
  // Binds the selection to an outside integer, assigns a value, or returns to the own slot;
  // after a change the index is clamped (unless NoClamping), a bound value follows, the control
  // repaints and, when asked, the change event fires.
  void SetSelected(MTypeStorage<int, int> const& selection, char notify);
  int GetSelected() const { return Selection.Get(); }
  int GetItemCount() const { return Items.GetCount(); }
  // The first item whose cell holds the point (control coordinates), else -1.
  int GetItemAtPos(int x, int y);
  // The item's cell; out of range: (0, 0, -1, -1).
  MRectT<int> GetItemRect(int index);

  MList<Item, MItemType::OwnedPointer> Items;
  MTypeStorage<int, int> Selection{0};
  int HotItem = -1;
  int ColumnCount = 1;
  bool ColumnMode = false;
  bool GradientHighlight = true;
  bool BackgroundAlways = false;
  bool NoClamping = false;

private:
  void SetHotItem(int index);
  // The value's current available value, or 0 without items.
  int ValueIndex();
};

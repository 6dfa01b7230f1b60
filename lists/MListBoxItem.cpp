/*
 * Gives list rows their default layout, loads them from XML, measures their content and frees
 * their data. The static helpers work on the content or state passed in, so other item types can
 * share them.
 */
#include "lists/MListBoxItem.h"

#include "core/MControlEnumerations.h"
#include "draw/MDrawer.h"
#include "gui/MRenderer.h"
#include "io/MXmlItem.h"
#include "widgets/MReadInt.h"

namespace {

void SetBit(MListItemState::Set& state, int bit, bool on) {
  if (on)
    state |= bit;
  else
    state &= ~bit;
}

}  // namespace

void MListBoxItem::SingleLineLeftCentered(MContent& content) {
  MContentData& data = content.Change();
  data.textAlignment = data.textAlignment | 0x10;
  data.placement = MAlignment::Left;
}

void MListBoxItem::LoadStateBits(MXmlItem& item, MListItemState::Set& state) {
  int value = 0;
  // Only the CheckMask bits are replaced, so a "check" value with further bits cannot disturb the
  // other flags.
  if (MReadInt(item, "check", value))
    state = (state & ~MListItemState::CheckMask) | (value & MListItemState::CheckMask);
  if (MReadInt(item, "hascheckbox", value)) SetBit(state, MListItemState::HasCheckBox, value != 0);
  if (MReadInt(item, "enabled", value)) SetBit(state, MListItemState::Enabled, value != 0);
}

MListBoxItem::MListBoxItem() { SingleLineLeftCentered(Content); }

MListBoxItem::~MListBoxItem() {
  // With any other kind the object is left alone, and its owner must delete it.
  if (DataKind == 2) delete Data;
  DataKind = 0;
  Data = nullptr;
}

void MListBoxItem::LoadDefinition(MXmlItem& item) {
  Content.LoadDefinition(item);
  LoadStateBits(item, State);
  int value = 0;
  // Read here and not in LoadStateBits, so users of that helper alone keep their Selected bit.
  if (MReadInt(item, "selected", value)) SetBit(State, MListItemState::Selected, value != 0);
}

// A null control also gives 0, so 0 can mean that nothing was measured.
int MListBoxItem::CalculateItemHeight(MControl* control, int width, MContent& content) {
  if (!control) return 0;
  std::unique_ptr<MDrawer> drawer = MRenderer::DrawerForMeasuring(*control);
  if (!drawer) return 0;
  return width <= 0 ? content.GetMinimalHeight(*drawer) : content.GetHeight(*drawer, width);
}

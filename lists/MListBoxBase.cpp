#include "lists/MListBoxBase.h"

#include <algorithm>

#include "draw/MFont.h"
#include "gui/MControlLock.h"
#include "gui/MLayouts.h"
#include "gui/MStyle.h"
#include "io/MXmlItem.h"
#include "widgets/MReadInt.h"
#include "widgets/MScrollBar.h"

MListBoxBase::MListBoxBase(MControl* parent, MString const& id, char tree) : MControl(parent, id) {
  Flags.UpperCaseText = false;  // names, paths and menu entries keep their own letter case
  Flags.CursorByPlace = true;   // rows' check boxes, openers and menu entries have cursors of their own
  MStyle* style = GetEffectiveStyle();
  if (style)
    ItemHeight =
        style->GetMetrics(tree ? MStyleMetrics::DefaultTreeItemHeight : MStyleMetrics::DefaultListBoxItemHeight);
  // The scroll bar is a child: should anything throw, the control part destroys it.
  ScrollBar = new MScrollBar(this, MString("VScrollBar"), MOrientation::Vertical, 0, 100, 0, 10, 1);
  auto* layout = new MLayoutRight(this);
  layout->Add(ScrollBar);
}

MListBoxBase::~MListBoxBase() = default;

void MListBoxBase::LoadDefinition(MXmlItem& item) {
  MControl::LoadDefinition(item);
  MTreeLock lock(*this, 1);
  int value = 0;
  if (MReadInt(item, "itemchecks", value)) ItemChecks = value != 0;
  MReadInt(item, "itemheight", ItemHeight);
  MReadInt(item, "minvisiblerows", MinVisibleRows);
}

void MListBoxBase::GetMinimalClientAreaSize(int&, int&) {
  MTreeLock lock(*this, 1);
  if (ItemHeight > 0) {
    if (MFont* font = GetFontObject()) MinItemHeight = font->GetLineHeight();
  }
}

int MListBoxBase::GetItemHeightValue() const {
  int h = std::max(ItemHeight, MinItemHeight);
  if (!PixelItemHeight) {
    if (MStyle* style = GetEffectiveStyle()) h = style->ConvertStandardY(h);
  }
  // A divisor of the layout: a conversion may truncate small heights to 0.
  return std::max(h, 1);
}

void MListBoxBase::SetItemHeight(int height) {
  MTreeLock lock(*this, 1);
  if (height == ItemHeight) return;
  ItemHeight = height;
  if (Window && Window->Flags.WindowInitialized) Actualise();
}

int MListBoxBase::GetStyleMetric(MStyleMetrics::Enum metric) const {
  MStyle* style = GetEffectiveStyle();
  return style ? style->GetMetrics(metric) : 0;
}

/*
 * Lays out a band at the window's foot and fills it in call order: the constructor makes the band
 * and its layout, and Add makes each control a child of the one and an item of the other.
 */
#include "installer/MSetupButtonRow.h"

#include "gui/MLayouts.h"
#include "gui/MStyle.h"
#include "gui/MSystemEventParams.h"
#include "richtext/MContent.h"
#include "widgets/MButton.h"
#include "widgets/MStatic.h"

MSetupButtonRow::MSetupButtonRow(MControl& window, MLayoutSide& bottom) {
  auto* box = new MColorBox(&window, MString("Buttons"));
  box->ColorIndex = MStdColor::Shape;
  box->LayoutRatio.y = 0;
  bottom.Add(box);
  band = box;
  row_ = new MLayoutHorizontal(box);
  row_->SetDefLayoutBorder(Border, Border);
}

MButton* MSetupButtonRow::Add(MString const& id, MContent const& caption, bool atRightEnd) {
  if (atRightEnd) {
    auto* filler = new MSpacer(band, MString("filler"), MVector2DT<int>(0, 0));
    // The ratio of 0 on the buttons leaves the free width to this filler.
    filler->LayoutRatio.x = 100;
    row_->Add(filler);
  }
  auto* button = new MButton(band, id, caption);
  button->SetFont(MStdFont::Large1);
  button->LayoutRatio.x = 0;
  button->MinimalClientSize.x = ButtonMinimalWidth;
  row_->Add(button);
  return button;
}

int MSetupButtonRow::PressOnEscape(MSystemEventParams const& event, MButton* button) {
  using E = MSystemEventParams;
  if ((event.type != E::KeyDown && event.type != E::KeyUp) || event.key != E::KeyCodeEscape) return 0;
  // The release never clicks, and a null, hidden or disabled button still uses up the key.
  if (event.type == E::KeyDown && button && button->IsVisible() && button->IsEnabled()) button->Click(0, 0);
  return 1;
}

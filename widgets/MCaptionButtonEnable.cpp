/*
 * Keeps a target control in step with a caption switch: the constructor applies the current state
 * once, and a click applies it again and then initializes the target anew.
 */
#include "widgets/MCaptionButtonEnable.h"

#include "gui/MControl.h"
#include "richtext/MContent.h"

MCaptionButtonEnable::MCaptionButtonEnable(MTypeStorage<char, char> const& storage, MControl* target, char expand,
                                           MContent const& content)
    : MCaptionButton(MString("Enable"), content, 1, storage), Target(target), Expand(expand) {
  Actualise();
  OnItem.Add(this, &MCaptionButtonEnable::OnClickHandler);
}

void MCaptionButtonEnable::Actualise() {
  if (!Target) return;
  // Reduced to 0 or 1, then inverted for expand mode: a switch that is on gives SetCollapsed(0).
  char const on = *Switch ? 1 : 0;
  if (Expand)
    Target->SetCollapsed(on ? 0 : 1);
  else
    Target->SetEnabled(on);
}

void MCaptionButtonEnable::OnClickHandler(MOnItemParams<MCaptionButton*>&) {
  Actualise();
  if (Target) Target->Initialize();
}

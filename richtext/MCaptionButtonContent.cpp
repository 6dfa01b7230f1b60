// The contents of a user caption button: gui/ keeps them as MObjects because it cannot see
// MContent.
#include "gui/MCaptionButton.h"
#include "richtext/MContent.h"

void MCaptionButton::SetContent(MContent const& content) {
  delete Content;
  Content = new MContent(content);
}

void MCaptionButton::SetSwitchedContent(MContent const& content) {
  delete SwitchedContent;
  SwitchedContent = new MContent(content);
}

MCaptionButton::MCaptionButton(MString const& name, MContent const& content, char switchable,
                               MTypeStorage<char, char> const& storage)
    : MCaptionButton(switchable != 0) {
  Name = name;
  SetContent(content);
  SwitchStorage = storage;
  if (switchable) {
    Switch = SwitchStorage.GetPointer();
    SaveSwitch = true;
  }
}

// Finding the parts of on-screen keyboards and dialogs in the widget tests.
#pragma once

#include <string>

#include "gui/MControl.h"
#include "tests/support/MTestText.h"
#include "widgets/MButton.h"
#include "widgets/MKeyboardControl.h"

namespace kbdtest {

// The first control with the id, depth first; null when there is none.
inline MControl* Find(MControl& root, std::string const& id) {
  if (Text(root.ID) == id) return &root;
  for (int i = 0; i < root.Children.GetCount(); ++i) {
    if (MControl* found = Find(*root.Children[i], id)) return found;
  }
  return nullptr;
}

// The key button that types `code`; null when there is none.
inline MButton* Key(MControl& root, int code) {
  int value = 0;
  auto* button = dynamic_cast<MButton*>(&root);
  if (button && button->Properties.GetInt(MKeyboardControl::KeyProperty, value) && value == code) return button;
  for (int i = 0; i < root.Children.GetCount(); ++i) {
    if (MButton* found = Key(*root.Children[i], code)) return found;
  }
  return nullptr;
}

}  // namespace kbdtest

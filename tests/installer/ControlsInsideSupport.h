#pragma once

// Whether a window's content lies inside its edges: every visible control of its tree, at its place
// in the window and at the size it uses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/MControl.h"
#include "gui/MLayouts.h"
#include "tests/support/MTestText.h"

inline void ExpectControlsInside(MControl& window, MControl& control, std::string const& what) {
  MVector2DT<int> const edge = window.GetSizeInUse();
  for (int i = 0; i < control.Children.GetCount(); ++i) {
    MControl& child = *control.Children[i];
    if (!child.Flags.Visible) continue;
    MVector2DT<int> const at = child.TotalPosition, size = child.GetSizeInUse();
    EXPECT_TRUE(at.x >= 0 && at.y >= 0 && at.x + size.x <= edge.x && at.y + size.y <= edge.y)
        << what << ": " << Text(child.ID) << " at " << at.x << "," << at.y << " of " << size.x << " x " << size.y
        << " in " << edge.x << " x " << edge.y;
    ExpectControlsInside(window, child, what);
  }
}

// Every switch layout of the tree (pages and panels shown one at a time), parents first.
inline void CollectSwitchLayouts(MControl& control, std::vector<MLayoutSwitch*>& switches) {
  for (int i = 0; i < control.Layouts.GetCount(); ++i)
    if (auto* pages = dynamic_cast<MLayoutSwitch*>(control.Layouts[i])) switches.push_back(pages);
  for (int i = 0; i < control.Children.GetCount(); ++i) CollectSwitchLayouts(*control.Children[i], switches);
}

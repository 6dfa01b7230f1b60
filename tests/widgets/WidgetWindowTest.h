// The stage of the widget tests: a headless window of 300 x 200 at (10, 20) with the widgets
// registered.
#pragma once

#include "tests/gui/GuiTestSupport.h"
#include "lists/MXmlKeywords.h"
#include "widgets/RegisterWidgets.h"

namespace widgettest {

template <class Style>
class WindowTest : public guitest::HeadlessFixture<Style> {
protected:
  void SetUp() override {
    RegisterWidgets();
    RegisterXmlKeywords();
    window.Size = MVector2DT<int>(300, 200);
    this->system.CreateWindowControl(window, window.ID, 0, {10, 20}, window.Size, 0);
    window.Flags.HasSystemWindow = true;
  }
  MControl window{nullptr, MString("w")};
};

}  // namespace widgettest

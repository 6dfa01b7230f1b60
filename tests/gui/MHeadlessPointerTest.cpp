// The headless window system's pointer, taken from the test, and its record of titled alerts.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "core/MLocale.h"
#include "io/MModuleInstance.h"

namespace {

using HeadlessPointerTest = guitest::HeadlessFixture<>;

TEST_F(HeadlessPointerTest, ThePointerComesFromTheTestAndReadsAsZeroFarAway) {
  MControl window(nullptr, "w");
  window.Size = MVector2DT<int>(200, 100);
  system.CreateWindowControl(window, "w", 0, {10, 20}, window.Size, 0);
  system.SetPointer({40, 70});
  MVector2DT<int> position;
  system.GetMouseCursorPos(position);
  EXPECT_EQ(position, MVector2DT<int>(40, 70));
  system.GetWindowMouseCursorPos(window, position);
  EXPECT_EQ(position, MVector2DT<int>(30, 50));
  system.SetPointer({10010, 70});
  system.GetWindowMouseCursorPos(window, position);
  EXPECT_EQ(position, MVector2DT<int>(10000, 50));
  system.SetPointer({10011, 70});
  system.GetWindowMouseCursorPos(window, position);
  EXPECT_EQ(position, MVector2DT<int>(0, 0));
  system.DestroyWindowControl(window);
}

TEST_F(HeadlessPointerTest, TitledAlertsAreRecordedWithTheirTitles) {
  MShowMessageBox("Plain.");
  MShowMessageBox("Paste Error", "Sorry, the drag & drop operation failed.");
  ASSERT_EQ(system.GetAlerts().size(), 2u);
  ASSERT_EQ(system.GetAlertTitles().size(), 2u);
  EXPECT_TRUE(system.GetAlertTitles()[0].IsEmpty());
  EXPECT_EQ(MLocale::CompareStrings(system.GetAlertTitles()[1], "Paste Error"), 0);
  EXPECT_EQ(MLocale::CompareStrings(system.GetAlerts()[1], "Sorry, the drag & drop operation failed."), 0);
}

}  // namespace

/*
 * Checks the answers the MStyle base gives when a style brings nothing of its own, and how the
 * resource path falls back to a default folder inside the test's sandbox.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "gui/MControl.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/MSandboxFolder.h"
#include "tests/support/MTestText.h"

namespace {

using StyleDefaultsTest = SandboxFolderTest;

// The answers every style inherits unless it has its own.
TEST_F(StyleDefaultsTest, APlainStyleScalesNothingAndShowsNoConfiguration) {
  guitest::TestStyle style;
  MControl control(nullptr, "c");
  // The qualified call bypasses any override in TestStyle, so the base's own conversion is
  // measured.
  EXPECT_EQ(style.MStyle::ConvertStandardX(5), 5);
  EXPECT_EQ(style.MStyle::ConvertStandardY(7), 7);
  EXPECT_EQ(style.GetDefaultLayoutBorder(control), MVector2DT<int>(0, 0));
  EXPECT_EQ(style.GetTextShadowAlpha(control), 255);
  MColor const color(204, 102, 0, 77);
  EXPECT_EQ(style.AdjustColor(color, &control, MControlState::Enabled), color);
  EXPECT_FALSE(style.ShowConfiguration(&control));
  MStringList list;
  style.GetResourceList(list);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(style.windows, nullptr);
  MWindows windows;
  style.Initialize(windows);
  EXPECT_EQ(style.windows, &windows);
}

TEST_F(StyleDefaultsTest, ResourcePathIsTheGlobalStylesFolderCreatedWhenMissing) {
  guitest::TestStyle style;
  std::string const folder = At(std::string(GlobalData) + "/MStyles");
  // Without this precondition a leftover folder would hide that GetResourcePath itself creates it.
  ASSERT_FALSE(std::filesystem::exists(folder));
  EXPECT_EQ(Text(style.GetResourcePath()), folder);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  // A path set on the style wins over the default and is also resolved against the sandbox.
  style.resourcePath = M("mine");
  EXPECT_EQ(Text(style.GetResourcePath()), At("mine"));
}

}  // namespace

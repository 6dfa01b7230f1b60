#pragma once

// A textured style over a folder of copies of the committed Minimalistic style file, as the
// window manager's default style, in a sandbox (HOME and the system folders redirected) with an
// application module, so that colour-scheme preset files and "StyleSettings.cfg" land in the
// sandbox's user data folder. The suite defines M_MINIMALISTIC_STYLE.
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include "gui/MWindows.h"
#include "io/MModule.h"
#include "io/MModuleInstance.h"
#include "io/MXmlItem.h"
#include "styles/MTexturedStyle.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/MSandboxFolder.h"

// The module stops the font library when it goes, so it must outlive the style's fonts.
struct StyleFolderModuleHolder {
  MModule module_;
};

class StyleFolderTest : public StyleFolderModuleHolder,
                        public SandboxFolderTest,
                        public guitest::HeadlessMachine<MTexturedStyle> {
protected:
  void SetUp() override {
    SandboxFolderTest::SetUp();
    module_.name = "app";
    MApplicationInstance = &module_;
    savedModule_ = MModuleInstance;
    MModuleInstance = &module_;
    style.resourcePath = M("styles");
  }
  void TearDown() override {
    MModuleInstance = savedModule_;
    MApplicationInstance = nullptr;
    SandboxFolderTest::TearDown();
  }

  // Copies of the style file under the names ("Dark" becomes "styles/Dark.mstyle").
  void WriteStyles(std::initializer_list<char const*> names) {
    std::filesystem::create_directories(At("styles"));
    for (char const* name : names)
      std::filesystem::copy_file(M_MINIMALISTIC_STYLE, At(std::string("styles/") + name + ".mstyle"));
  }
  // The default style loaded as the named one with the other keys, and initialised.
  void LoadStyle(char const* name, std::initializer_list<std::pair<char const*, char const*>> keys = {}) {
    MXmlItem settings;
    settings.SetName("StyleConfiguration");
    for (auto const& key : keys) settings.SetAttribute(MString(key.first), MString(key.second));
    settings.SetAttribute(MString("Style"), MString(name));
    style.LoadConfiguration(settings);
    style.Initialize(windows);
  }
  // The colour-scheme presets of the style, as the preset window stores them.
  void WriteColorSchemes(std::string const& styleName, std::string const& presets) {
    std::string const root = "StyleSettings_" + styleName + "presets";
    WriteFile(std::string(UserData) + "/app/" + root + ".xml", "<" + root + ">" + presets + "</" + root + ">");
  }
  std::string Header(char const* key) {
    return Text(style.GetResources().header.GetAttribute(MString(key), MString("(none)")));
  }

private:
  MModule* savedModule_ = nullptr;
};

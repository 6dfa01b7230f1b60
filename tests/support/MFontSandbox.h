#pragma once

#include <memory>

#include "draw/MFont.h"
#include "draw/MSystemFontsTestSeam.h"
#include "io/MModule.h"
#include "io/MModuleInstance.h"
#include "tests/support/MSandboxFolder.h"

// A sandboxed machine whose font folders lie below the temporary folder's "fontroot", with no
// system font known yet and a module (which runs FreeType) that answers the user data folder.
class FontSandboxTest : public SandboxFolderTest {
protected:
  void SetUp() override {
    SandboxFolderTest::SetUp();
    MSetFontFolderRootForTests(M("fontroot"));
    ForgetSystemFonts();
    module_ = std::make_unique<MModule>();
    MModuleInstance = module_.get();
  }
  void TearDown() override {
    MModuleInstance = nullptr;
    module_.reset();
    ForgetSystemFonts();
    MSetFontFolderRootForTests(MString());
    SandboxFolderTest::TearDown();
  }
  static void ForgetSystemFonts() {
    MFont::SystemFonts.Clear(false, true);
    MFont::SystemFontsScanned = false;
  }

  std::unique_ptr<MModule> module_;
};

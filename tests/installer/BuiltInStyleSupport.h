#pragma once

// The program's own look in a test: the module's resources read from the built-in bytes and the
// textured style made from them as the window manager's default style, for the life of the
// object; the module, the style and the factory before it are put back afterwards.
#include <memory>

#include "gui/MStyle.h"
#include "gui/MWindows.h"
#include "io/MMemoryStream.h"
#include "io/MModule.h"
#include "io/MModuleInstance.h"
#include "styles/MBuiltInResources.h"
#include "styles/MTexturedStyle.h"

class ScopedBuiltInStyle {
public:
  ScopedBuiltInStyle(MWindows& windows, MModule& module) : windows_(windows) {
    MBuiltInBytes const block = MBuiltInResources();
    resources_.Attach(const_cast<char*>(block.bytes), block.size);
    MModuleInstance = &module;
    module.resources.Load(resources_);
    MWindows::DefaultStyleFactory = []() -> MStyle* { return new MTexturedStyle(); };
    windows.DefaultStyle = nullptr;
    windows.CreateDefaultStyle(nullptr, nullptr);
    style_.reset(windows.DefaultStyle);
  }
  ~ScopedBuiltInStyle() {
    windows_.DefaultStyle = savedStyle_;
    MWindows::DefaultStyleFactory = savedFactory_;
    MModuleInstance = savedModule_;
  }
  ScopedBuiltInStyle(ScopedBuiltInStyle const&) = delete;
  ScopedBuiltInStyle& operator=(ScopedBuiltInStyle const&) = delete;

private:
  MWindows& windows_;
  MModule* const savedModule_ = MModuleInstance;
  MWindows::StyleFactory const savedFactory_ = MWindows::DefaultStyleFactory;
  MStyle* const savedStyle_ = windows_.DefaultStyle;
  MMemoryStream resources_;
  std::unique_ptr<MStyle> style_;
};

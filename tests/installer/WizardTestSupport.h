#pragma once

// The setup wizard in this process on the headless window system: a definition with its payload
// built in memory, pages of a test chain that answer from a table and record their calls.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SetupTestSupport.h"
#include "WizardTestPages.h"
#include "installer/MSetupPage.h"
#include "installer/MSetupWindow.h"
#include "io/MLargeResourceLibrary.h"
#include "io/MMemoryStream.h"
#include "io/MXmlItem.h"
#include "tools/mkpayload/MPayloadWriter.h"
#include "widgets/MButton.h"

namespace wizardtest {

class WizardFixture : public setuptest::SetupFixture {
protected:
  WizardFixture() { RunFromBundle(MakeBundle("Downloads")); }

  // Loads the definition; each entry of files is stored in the payload for the root's sub-item
  // of that name.
  void Load(std::string const& xml, std::map<std::string, std::string> const& files = {}) {
    LoadPayload(xml, files, archive, library);
  }

  // Records a message box of the run into calls (as "box: text") and answers it. Both steps wait
  // for the box: a loop awaiting a program's end may turn before it shows.
  void AnswerInto(Calls& calls, int button) {
    auto const isBox = [](MControl& window) { return dynamic_cast<MMessageDialogWindow*>(&window) != nullptr; };
    MWindowSystemHeadless::Action record;
    record.when = isBox;
    record.callback = [this, &calls] {
      auto* box = dynamic_cast<MMessageDialogWindow*>(system.GetInnermostModalWindow());
      calls.push_back("box: " + Text(box->InfoStatic->GetContent().GetText()));
    };
    system.AddAction(std::move(record));
    MWindowSystemHeadless::Action click;
    click.kind = MWindowSystemHeadless::Action::Click;
    click.when = isBox;
    click.control = Utf8("Button" + std::to_string(button));
    system.AddAction(std::move(click));
  }

  // An uncompressed 32-bit TGA of one colour, stored bottom-up.
  static std::string Tga(int width, int height, MColor colour) {
    std::string t(18, '\0');
    t[2] = 2;
    t[12] = static_cast<char>(width & 0xFF);
    t[13] = static_cast<char>(width >> 8);
    t[14] = static_cast<char>(height & 0xFF);
    t[15] = static_cast<char>(height >> 8);
    t[16] = 32;
    t[17] = 8;
    for (int i = 0; i < width * height; ++i) {
      t.push_back(static_cast<char>(colour.blue));
      t.push_back(static_cast<char>(colour.green));
      t.push_back(static_cast<char>(colour.red));
      t.push_back(static_cast<char>(255));
    }
    return t;
  }

  static std::vector<std::string> PageIds(MSetupWindow const& window) {
    std::vector<std::string> ids;
    for (int i = 0; i < window.pages.GetCount(); ++i) ids.push_back(Text(window.pages[i]->ID));
    return ids;
  }

  std::unique_ptr<MMemoryStream> archive;
  std::unique_ptr<MLargeResourceLibrary> library;
};

}  // namespace wizardtest

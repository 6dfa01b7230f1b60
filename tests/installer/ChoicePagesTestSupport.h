#pragma once

// The configuration and components pages in a wizard built from a definition, with test pages
// around them where a test needs a page to go on to or to come back from.
#include <memory>
#include <string>
#include <vector>

#include "WizardTestSupport.h"
#include "core/MEventBase.h"
#include "installer/MComponentSetupPage.h"
#include "installer/MConfigurationSetupPage.h"
#include "widgets/MCheckBox.h"

namespace choicetest {

using namespace wizardtest;

// The chain in the order given: "configuration" and "components" are the real pages, any other
// name a test page that shows itself.
class ChainFactory : public MSetupWindow::PageFactory {
public:
  ChainFactory(std::vector<std::string> chain, Calls& calls) : chain_(std::move(chain)), calls_(calls) {}
  void CreateChainPages(MSetupWindow& window) const override {
    for (std::string const& id : chain_) {
      if (id == "configuration")
        window.pages.Add(new MConfigurationSetupPage(&window, Utf8(id)));
      else if (id == "components")
        window.pages.Add(new MComponentSetupPage(&window, Utf8(id)));
      else
        window.pages.Add(new TestPage(&window, Utf8(id), Answers(), calls_));
    }
  }
  MSetupPage* CreateResultPage(MSetupWindow& window, MString const& id, MXmlItem*) const override {
    return new TestPage(&window, id, Answers(), calls_);
  }

private:
  std::vector<std::string> chain_;
  Calls& calls_;
};

class ChoiceFixture : public WizardFixture {
protected:
  // The wizard over "<setup name="P">body</setup>"; with a chain, over those pages only.
  std::unique_ptr<MSetupWindow> Open(std::string const& body, std::vector<std::string> const& chain = {}) {
    Load("<setup name=\"P\">" + body + "</setup>");
    if (chain.empty()) return std::make_unique<MSetupWindow>(*library);
    return std::make_unique<MSetupWindow>(*library, ChainFactory(chain, calls));
  }
  static MComponentSetupPage& Components(MSetupWindow& w) {
    return dynamic_cast<MComponentSetupPage&>(*FindControl(w, "components"));
  }
  static MConfigurationSetupPage& Configuration(MSetupWindow& w) {
    return dynamic_cast<MConfigurationSetupPage&>(*FindControl(w, "configuration"));
  }
  static std::string Current(MSetupWindow& w) { return w.currentPage ? Text(w.currentPage->ID) : std::string(); }

  // The element whose "tag" attribute is the text, anywhere in the definition.
  static MXmlItem* Tagged(MXmlItem& item, std::string const& tag) {
    if (Text(item.GetAttribute(MString("tag"), MString())) == tag) return &item;
    for (int i = 0; i < item.GetSubItemCount(); ++i)
      if (MXmlItem* found = Tagged(*item.GetSubItemAt(i), tag)) return found;
    return nullptr;
  }
  static std::string Enabled(MSetupWindow& w, std::string const& tag) {
    MXmlItem* item = Tagged(w.GetDefinition(), tag);
    EXPECT_NE(item, nullptr) << tag;
    return item ? Text(item->GetAttribute(MString("enabled"), MString("absent"))) : std::string();
  }
  // Each row's mark: its check box or, with the list shown, its check bits.
  static std::vector<int> Marks(MComponentSetupPage& page) {
    std::vector<int> marks;
    for (int i = 0; i < page.GetRowCount(); ++i)
      marks.push_back(page.checkBoxes.GetCount() > 0 ? page.checkBoxes[i]->GetCheck()
                                                     : page.GetRow(i).State & MListItemState::CheckMask);
    return marks;
  }
  // A click on the box as the user makes it, its change event delivered.
  static void Toggle(MCheckBox& box) {
    box.Click(0, 0);
    MEventProcessor::Global.ExecuteEvents();
  }

  Calls calls;
};

}  // namespace choicetest

#include "installer/MConfigurationSetupPage.h"

#include "core/MError.h"
#include "core/MTranslator.h"
#include "gui/MLayouts.h"
#include "installer/MComponentSetupPage.h"
#include "installer/MSetupDefinition.h"
#include "installer/MSetupWindow.h"
#include "io/MXmlItem.h"
#include "richtext/MSTML.h"

MConfigurationSetupPage::MConfigurationSetupPage(MControl* parent, MString id) : MSetupPage(parent, id) {
  auto* header =
      new MStaticHeader(this, MString("header"), MTranslated("Click the type of setup you prefer, then click Next."));
  (new MLayoutTop(this))->Add(header);
  auto* client = new MLayoutVertical(this);

  MPointerList<MXmlItem> configurations;
  MSetupDefinition::GetSubItems(GetSetupWindow().GetDefinition(), MString("configuration"), configurations);
  for (int i = 0; i < configurations.GetCount(); ++i) {
    MXmlItem& element = *configurations[i];
    if (!MSetupDefinition::IsForThisPlatform(element)) continue;
    if (static_cast<int>(boxes_.size()) == MaxConfigurations)
      MThrow(0, "The setup definition offers too many configurations.");
    // "name" is asked before "id".
    MString markup("<b>");
    markup << MMarkup::EscapeText(MSetupDefinition::GetRequired(element, MString("name"))) << "</b><justify>"
           << element.GetValue();
    MString const boxId = MSetupDefinition::GetRequired(element, MString("id"));
    MContent caption;
    caption.Change().SetSTML(new MSTML(markup));
    caption.Change().placement = MAlignment::Left;  // left, centred vertically
    auto* box = new MCheckBox(this, boxId, caption, MTypeStorage<char, char>(char(1)));
    boxes_.push_back({box, &element});
    box->OnChange.Add(this, &MConfigurationSetupPage::OnConfigurationChange);
    MComponentSetupPage::SetChoiceBoxSettings(*box);
    // The first box stays checked and is the selection; the group unchecks every later one.
    group.Add(*box);
    client->Add(box);
    ++count;
  }
}

MXmlItem* MConfigurationSetupPage::GetElement(MCheckBox const* box) const {
  for (Box const& b : boxes_)
    if (b.box == box) return b.element;
  return nullptr;
}

void MConfigurationSetupPage::OnConfigurationChange(MOnNotifyParams&) {
  // The change arrives a tick later; by then another page may be on screen, whose buttons stay.
  if (GetSetupWindow().currentPage == this) ActualiseButtons();
}

bool MConfigurationSetupPage::Do(int) { return count < 2; }

bool MConfigurationSetupPage::IsNextAvailable() { return group.GetSelected() != nullptr; }

bool MConfigurationSetupPage::DoNext() {
  MXmlItem* element = GetElement(group.GetSelected());
  // No configuration offered on this platform: the wizard goes on with the values it has.
  if (!element) return true;
  using namespace MSetupDefinition;
  MSetupWindow& window = GetSetupWindow();
  window.configurationId = GetRequired(*element, MString("id"));
  long long setup = GetInteger(*element, MString("setup"), 1);
  // The platform's own value is held in one signed byte.
  if (element->HasAttribute(MString("setupmac"))) setup = static_cast<signed char>(ToInteger(element->GetAttribute()));
  window.showComponents = static_cast<int>(setup);
  window.x64 = static_cast<int>(GetInteger(*element, MString("x64"), 0));
  window.InitPathMacros();
  return true;
}

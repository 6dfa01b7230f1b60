#include "tests/editors/GraphTestSupport.h"

#include "core/MLocale.h"
#include "io/MXmlItem.h"

namespace graphtest {

bool ProbeGraph::SaveState(MXmlItem& item) {
  item.SetAttribute(MString("v"), saved);
  return true;
}

void ProbeGraph::LoadState(MXmlItem& item) {
  if (item.HasAttribute(MString("v"))) loaded = int(MLocale::StringToInteger(item.GetAttribute(), 10));
}

void ProbeGraph::GetHelpInfo(MXmlItem& item) {
  if (!helpName) return;
  item.SetAttribute(MString(MControl::HelpInfoControlName), MString(helpName));
  item.SetAttribute(MString(MControl::HelpInfoControlAttribute), MString("Probe text."));
  (new MXmlItem(item, MString(MControl::HelpInfoControlItemElement)))->SetValue(MString("First use."));
}

}  // namespace graphtest

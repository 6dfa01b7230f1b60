// The context help page: collecting a control's help and writing it as mark-up. Showing it is the
// help handler's (installed by the widgets).
#include "core/MTranslator.h"
#include "gui/MCaptionButton.h"
#include "gui/MControl.h"
#include "gui/MControlLock.h"
#include "gui/MWindows.h"
#include "io/MXmlItem.h"

namespace {

// Written before each help entry rather than between two, so entries from any source can simply be
// appended to each other.
constexpr char const* Separator = "<justify><s/></justify>";

// The help tags of the widgets' texts, as tag sets of the page.
constexpr char const* TagSets =
    "<tagset name=\"name\"><b><cred></tagset>"
    "<tagset name=\"shortcut\"><p><cgreen></tagset>"
    "<tagset name=\"shortcutnop\"><cgreen></tagset>"
    "<tagset name=\"control\"><cgreen></tagset>"
    "<tagset name=\"value\"><cgreen></tagset>"
    "<tagset name=\"reference\"><cred><i></tagset>"
    "<tagset name=\"symbol\"><cgreen></tagset>"
    "<tagset name=\"example\"><i></tagset>"
    "<tagset name=\"range\"><cgreen></tagset>";

MString Heading(char const* text) {
  MString heading("<center invert=1 singleline=1><l2>");
  heading << MTranslated(text) << "</l2></center>";
  return heading;
}

}  // namespace

// Collects under one tree lock: first the caption buttons, then the children in child order, each
// entry with its separator in front. BuildHelpPage can therefore put the result straight behind
// the owner's own text, or use it alone. The reason is only handed down to the recursion.
MString MWindows::GetSubControlHelp(MHelpReason::Enum reason, MControl& control) {
  MString result;
  MTreeLock lock(control, 0);
  if (!control.Flags.SubControlHelp) return result;
  for (int i = 0; i < control.UserCaptionButtons.GetCount(); ++i) {
    MCaptionButton const& button = *control.UserCaptionButtons[i];
    if ((button.Flags & MCaptionButton::Visible) && !button.HelpText.IsEmpty()) result << Separator << button.HelpText;
  }
  for (int i = 0; i < control.Children.GetCount(); ++i) {
    MControl& child = *control.Children[i];
    if (!child.Flags.Visible) continue;
    // A transparent child is replaced by what it contains: its own help is not asked for, and its
    // recursion gives nothing unless its SubControlHelp flag is set too.
    if (child.Flags.HelpTransparent) {
      result << GetSubControlHelp(reason, child);
      continue;
    }
    // A fresh item for each child, so one child's help cannot appear under the next. GetAttribute
    // names no attribute: it reads the one HasAttribute has just found, so nothing may come
    // between the two.
    MXmlItem help;
    child.GetHelpInfo(help);
    if (help.HasAttribute(MString(MControl::HelpInfoInstanceAttribute))) result << Separator << help.GetAttribute();
  }
  return result;
}

MWindows::HelpPage MWindows::BuildHelpPage(MHelpReason::Enum reason, MControl& control) {
  HelpPage page;
  MXmlItem help;
  MControl* owner = &control;
  // Every control passed on the way up writes into the same item, and the owner writes last. The
  // climb ends at the window itself, at a control without the flag or where there is no parent.
  while (owner->Window != owner && owner->Flags.UseParentHelp && owner->Parent) {
    owner->GetHelpInfo(help);
    owner = owner->Parent;
  }
  owner->GetHelpInfo(help);
  page.Owner = owner;

  // Collected from the owner, not from the control asked about, so the list matches the text shown
  // above it.
  MString const sub = GetSubControlHelp(reason, *owner);
  MString body;
  bool meaning = false;
  if (help.HasAttribute(MString(MControl::HelpInfoInstanceAttribute))) {
    body << Separator << help.GetAttribute() << sub;
    meaning = true;
  } else if (!sub.IsEmpty()) {
    body = sub;
    meaning = true;
  }
  if (!sub.IsEmpty()) {
    body << "<p/><p><i><cgreen>"
         << MTranslated(
                "Move mouse cursor on a control and press F1 to get detailed info about it. If the F1 key is "
                "captured by another application, try using Ctrl+F1 or Ctrl+H.")
         << "</cgreen></i></p>";
  }

  MString const itemName(MControl::HelpInfoControlItemElement);
  // The instance attribute was read further up, so this second test has to stand directly before
  // the GetAttribute that takes its value.
  bool const hasControl = help.HasAttribute(MString(MControl::HelpInfoControlAttribute));
  MString const control_ = hasControl ? help.GetAttribute() : MString();
  bool const usage = hasControl || help.HasSubItem(itemName);
  page.Show = meaning;
  if (usage) {
    // The first heading is needed only when a meaning stands above the usage part. With usage
    // alone the page starts at "General control usage".
    if (!body.IsEmpty()) {
      MString prefixed = Heading("Control meaning");
      prefixed << body;
      body = prefixed;
    }
    if (meaning) body << "<p/>";
    body << Heading("General control usage") << "<tr><td><justify></justify>" << control_;
    MXmlItem::Iterator items;
    items.Reset(help, itemName);
    while (MXmlItem* item = items.GetNext()) body << "<li>" << item->GetValue() << "</li>";
    body << "</td></tr>";
    page.Show = true;
  }
  // The tag sets precede the body that uses their tags. Text is thus never empty, even for a
  // control without help, so a caller must test Show instead.
  page.Text = MString(TagSets);
  page.Text << body;
  return page;
}

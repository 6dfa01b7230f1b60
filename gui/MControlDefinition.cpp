/*
 * Fills a control from the attributes of an XML element and then creates its children from the
 * sub-elements. Attributes are applied in a fixed order, since some of them build on what earlier
 * ones have set. Each sub-element goes to the creator the XML loader finds for it, and creators
 * that load definitions of their own come back through the same methods. Per-thread counters span
 * that recursion and stop a definition that nests too deep or holds too many controls by throwing.
 */
#include "core/MControlEnumerations.h"
#include "core/MError.h"
#include "core/MLocale.h"
#include "gui/MControl.h"
#include "gui/MXmlLoader.h"
#include "io/MXmlItem.h"

namespace {

// Reads a decimal attribute when present.
bool Int(MXmlItem& item, char const* name, int& value) {
  // HasAttribute also selects the attribute that the nameless GetAttribute reads, so no other
  // look-up may come between the two. When the attribute is absent, value is left alone and a
  // field passed in keeps its earlier setting.
  if (!item.HasAttribute(name)) return false;
  value = MLocale::StringToInteger(item.GetAttribute(), 10, nullptr);
  return true;
}

// A flag attribute: 0 clears, anything else sets.
template <class Setter>
void Flag(MXmlItem& item, char const* name, Setter set) {
  int value = 0;
  if (Int(item, name, value)) set(value != 0);
}

// The definition being loaded on this thread: how deep its elements nest and how many controls
// and layouts it has made. Definitions come from files a user or a payload can change.
thread_local int definitionDepth = 0;
thread_local int definitionControls = 0;

// Held for the length of one LoadDefinitionSubcontrols call. The destructor lowers the depth on a
// throw as well, so a failed load does not use up levels of the next one on this thread.
struct DefinitionLevel {
  DefinitionLevel() {
    // Only the outermost level restarts the count, so nested levels add to one total.
    if (definitionDepth == 0) definitionControls = 0;
    // Checked before the increment: a constructor that throws gets no destructor call, so the
    // depth must not have been raised yet.
    if (definitionDepth >= MControl::MaxDefinitionDepth)
      MThrow(0, "The window definition nests its controls too deep.");
    ++definitionDepth;
  }
  DefinitionLevel(DefinitionLevel const&) = delete;
  DefinitionLevel& operator=(DefinitionLevel const&) = delete;
  ~DefinitionLevel() { --definitionDepth; }
};

}  // namespace

void MControl::LoadDefinition(MXmlItem& item) {
  int v = 0;
  if (item.HasAttribute("id")) ID = item.GetAttribute();
  Flag(item, "visible", [&](bool on) { SetVisible(on ? 1 : 0); });
  if (item.HasAttribute("controltype")) SetControlType(MControlType::ParseString(item.GetAttribute()));
  if (Int(item, "enabled", v)) SetEnabled(v != 0 ? 1 : 0);
  Flag(item, "tabstop", [&](bool on) { Flags.TabStop = on; });
  if (item.HasAttribute("font")) SetFont(MStdFont::ParseString(item.GetAttribute()));
  Int(item, "posx", Position.x);
  Int(item, "posy", Position.y);
  Int(item, "sizex", Size.x);
  Int(item, "sizey", Size.y);
  Int(item, "minclientsizex", MinimalClientSize.x);
  Int(item, "minclientsizey", MinimalClientSize.y);
  Flag(item, "autodetectminimalsize", [&](bool on) { Flags.AutoDetectMinimalSize = on; });
  Flag(item, "overlaycontrol", [&](bool on) { Flags.Overlay = on; });
  Flag(item, "adaptsize", [&](bool on) { Flags.AdaptSize = on; });
  Flag(item, "plastic", [&](bool on) { Flags.Plastic = on; });
  Flag(item, "plasticadaptsize", [&](bool on) { Flags.PlasticAdaptSize = on; });
  Flag(item, "collapsable", [&](bool on) { Flags.Collapsable = on; });
  if (Int(item, "collapsed", v)) SetCollapsed(v != 0 ? 1 : 0);
  Int(item, "layoutratiox", LayoutRatio.x);
  Int(item, "layoutratioy", LayoutRatio.y);
  Int(item, "layoutborderx", LayoutBorder.x);
  Int(item, "layoutbordery", LayoutBorder.y);
  if (Int(item, "clientlayout", v) && v != 0 && Parent) Parent->SetClientLayout(this);
  if (item.HasAttribute("layoutplacement"))
    LayoutPlacement = static_cast<unsigned char>(MAlignment::ParseString(item.GetAttribute()));
  Flag(item, "layoutsaveratio", [&](bool on) { Flags.LayoutSaveRatio = on; });
  if (item.HasAttribute("caption")) SetCaption(item.GetAttribute(), MCaptionType::Normal);
  // Has to follow the caption attribute, which sets the type to Normal. Passing the present
  // Caption changes the type and keeps the text.
  if (item.HasAttribute("captiontype")) SetCaption(Caption, MCaptionType::ParseString(item.GetAttribute()));
  // The help button is on by default: a missing attribute sets the bit too. A 0 only refrains from
  // setting it and does not clear a bit set earlier.
  if (!Int(item, "showhelp", v) || v != 0) CaptionButtons |= 8;
  if (item.HasAttribute("help")) SetHelpMessage(item.GetAttribute());
  Flag(item, "useparenthelp", [&](bool on) { Flags.UseParentHelp = on; });
  Flag(item, "closeonescape", [&](bool on) { Flags.CloseOnEscape = on; });
  Flag(item, "movetoscreencenter", [&](bool on) { Flags.MoveToScreenCenter = on; });
  Flag(item, "autosavestate", [&](bool on) { Flags.AutoSaveState = on; });
  Flag(item, "savewindowpos", [&](bool on) { Flags.SaveWindowPosition = on; });
  Flag(item, "savewindowsize", [&](bool on) { Flags.SaveWindowSize = on; });
  Flag(item, "enablesavestate", [&](bool on) { Flags.EnableSaveState = on; });
  Flag(item, "savesubcontrolstate", [&](bool on) { Flags.SaveSubControlState = on; });
  // Children come last, so they are created in a parent that already has its own attributes.
  LoadDefinitionSubcontrols(item, 0);
}

void MControl::LoadDefinitionSubcontrols(MXmlItem& item, char addToLastLayout) {
  DefinitionLevel const level;
  for (int i = 0; i < item.GetSubItemCount(); ++i) {
    MXmlItem& element = *item.GetSubItemAt(i);
    MXmlLoader::Creator* creator = XmlLoader.GetCreator(element);
    // Elements without a creator are skipped and do not count towards the limit.
    if (!creator) continue;
    if (++definitionControls > MaxDefinitionControls) MThrow(0, "The window definition holds too many controls.");
    creator->Create(*this, element, addToLastLayout);
  }
}

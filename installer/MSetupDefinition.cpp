/*
 * Reads attribute text as numbers, flags and platform choices. Flags go through GetInteger and
 * that through ToInteger, so one parsing rule holds for them all. The platform readers first
 * settle which of two names counts, then read it by the same rules.
 */
#include "installer/MSetupDefinition.h"

#include "core/MLocale.h"
#include "io/MXmlItem.h"

namespace MSetupDefinition {

long long ToInteger(MString const& text) { return MLocale::StringToInteger(text, 10); }

long long GetInteger(MXmlItem const& item, MString const& name, long long defaultValue) {
  // HasAttribute only remembers what it found; the tree is not changed.
  MXmlItem& i = const_cast<MXmlItem&>(item);
  // The nameless GetAttribute below returns what this call found, so no other lookup on the item
  // may come between them.
  if (!i.HasAttribute(name)) return defaultValue;
  return ToInteger(i.GetAttribute());
}

bool GetFlag(MXmlItem const& item, MString const& name, bool defaultValue) {
  return GetInteger(item, name, defaultValue ? 1 : 0) != 0;
}

MString GetRequired(MXmlItem const& item, MString const& name) { return item.GetExistingAttribute(name); }

long long GetRequiredInteger(MXmlItem const& item, MString const& name) { return ToInteger(GetRequired(item, name)); }

namespace {
MString Twin(MString const& name) {
  MString twin(name);
  twin << "mac";
  return twin;
}
}  // namespace

MString GetPlatformText(MXmlItem const& item, MString const& name, MString const& defaultValue) {
  MString const twin = Twin(name);
  if (const_cast<MXmlItem&>(item).HasAttribute(twin)) return item.GetAttribute(twin, MString());
  return item.GetAttribute(name, defaultValue);
}

bool HasPlatformText(MXmlItem const& item, MString const& name) {
  MXmlItem& i = const_cast<MXmlItem&>(item);
  return i.HasAttribute(Twin(name)) || i.HasAttribute(name);
}

bool GetPlatformFlag(MXmlItem const& item, MString const& name, bool defaultValue) {
  MString const twin = Twin(name);
  // Presence decides, not value: with "requiredmac" 0 and "required" 1 the result is false, and
  // the plain attribute is not read.
  if (const_cast<MXmlItem&>(item).HasAttribute(twin)) return GetFlag(item, twin, defaultValue);
  return GetFlag(item, name, defaultValue);
}

bool IsForThisPlatform(MXmlItem const& item) { return GetFlag(item, MString("mac"), true); }

bool IsNamed(MXmlItem const& item, char const* name) { return item.IsNamed(name); }

bool IsKeyword(MString const& value, char const* word) { return MLocale::CompareStringsNoCS(value, MString(word)) == 0; }

void GetSubItems(MXmlItem const& item, MString const& name, MPointerList<MXmlItem>& list) {
  for (int i = 0; i < item.GetSubItemCount(); ++i) {
    MXmlItem* child = item.GetSubItemAt(i);
    // The list gets pointers to the item's own children, not copies, so they are good only while
    // the tree stands.
    if (child->IsNamed(name)) list.Add(child);
  }
}

}  // namespace MSetupDefinition

#include "installer/MEarlierInstallation.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/MDateTime.h"
#include "core/MException.h"
#include "core/MLocale.h"
#include "installer/MSetupDefinition.h"
#include "installer/MSetupProcessing.h"
#include "io/MFile.h"
#include "io/MFileStream.h"
#include "io/MPathFormat.h"
#include "io/MXmlItem.h"

namespace MEarlierInstallation {
namespace {

using MSetupDefinition::GetFlag;
using MSetupDefinition::GetSubItems;
using MSetupDefinition::IsKeyword;

// Names and paths as the file layer compares them: the same code units.
using Units = std::u16string;

Units UnitsOf(MString const& text) {
  Units units;
  units.reserve(static_cast<std::size_t>(text.GetLength()));
  for (int i = 0; i < text.GetLength(); ++i) units.push_back(static_cast<char16_t>(text[i].code));
  return units;
}

bool Named(MXmlItem const& item, char const* name) {
  return MLocale::CompareStringsNoCS(item.GetName(), MString(name)) == 0;
}

bool Has(MXmlItem const& item, char const* name) { return const_cast<MXmlItem&>(item).HasAttribute(MString(name)); }

MString Attribute(MXmlItem const& item, char const* name) { return item.GetAttribute(MString(name), MString()); }

MString Key(MXmlItem const& record) {
  MString key = record.GetAttribute(MString("installationname"), Attribute(record, "name"));
  key.CutOffInside();
  return key;
}

// How a "files" element places its tree: each enabled destination with its renamings and the
// flags that decide what is written and removed there. False when it places nothing, or names a
// destination the engine would refuse: such an element is not kept.
bool GetPlacement(MXmlItem const& files, std::vector<Units>& placement) {
  auto flag = [&](MXmlItem const& item, char const* name, bool byDefault) {
    placement.push_back(Units(1, GetFlag(item, MString(name), byDefault) ? u'1' : u'0'));
  };
  auto destination = [&](MXmlItem const& item) {
    if (!Has(item, "currentpath")) return false;
    placement.push_back(UnitsOf(Attribute(item, "currentpath")));
    flag(item, "ignoresubdirs", false);
    return true;
  };
  flag(files, "uninstall", true);
  flag(files, "rewritable", true);
  bool places = false;
  if (GetFlag(files, MString("enabled"), false)) {
    placement.push_back(u"self");
    if (!destination(files)) return false;
    places = true;
  }
  MPointerList<MXmlItem> copies;
  GetSubItems(files, MString("copy"), copies);
  for (int c = 0; c < copies.GetCount(); ++c) {
    MXmlItem const& copy = *copies[c];
    if (!GetFlag(copy, MString("enabled"), false) || !MSetupDefinition::IsForThisPlatform(copy)) continue;
    placement.push_back(u"copy");
    if (!destination(copy)) return false;
    MPointerList<MXmlItem> extensions;
    GetSubItems(copy, MString("extension"), extensions);
    for (int e = 0; e < extensions.GetCount(); ++e) {
      MXmlItem const& extension = *extensions[e];
      MString const target = Attribute(extension, "dst");
      if (!Has(extension, "src") || !Has(extension, "dst") || target.Search(MChar('/'), 0) >= 0 ||
          target.Search(MChar('\\'), 0) >= 0 || target.Search(MString(".."), 0) >= 0)
        return false;
      placement.push_back(UnitsOf(Attribute(extension, "src")));
      placement.push_back(UnitsOf(target));
    }
    places = true;
  }
  return places;
}

bool IsFile(MXmlItem const& item) { return Named(item, "file"); }
bool IsFolder(MXmlItem const& item) { return Named(item, "dir"); }

// The name the engine gives a "file" or "dir" item of the container; false for an item it would
// refuse.
bool GetName(MXmlItem const& item, MXmlItem const& container, MString& name) {
  if (!Has(item, "name") || !Has(item, "op")) return false;
  name = Attribute(item, "name");
  if (name.IsEmpty()) {
    if (!Has(container, "path")) return false;
    name = MPathFormat<0>::ExtractFileName(Attribute(container, "path"));
  }
  return MFile::IsValidStoredName(name);
}

// Items the earlier installation removed are not its own.
bool IsKept(MXmlItem const& item) { return IsFolder(item) || !IsKeyword(Attribute(item, "op"), "delete"); }

// A copy of the item (depth: the folders above it) as the last child of parent, under its
// resolved name and with op "leave", with its kept items; null for a folder deeper than the
// engine walks.
MXmlItem* Carry(MXmlItem& parent, MXmlItem const& item, MString const& name, int depth) {
  bool const folder = IsFolder(item);
  if (folder && depth >= MSetupProcessing::MaxFolderDepth) return nullptr;
  auto* carried = new MXmlItem(parent, item.GetName());
  auto const& attributes = item.GetAttributes();
  for (int i = 0; i < attributes.GetCount(); ++i) carried->SetAttribute(attributes[i]->name, attributes[i]->value);
  carried->SetValue(item.GetValue());
  carried->SetAttribute(MString("name"), name);
  carried->SetAttribute(MString("op"), MString("leave"));
  if (!folder) return carried;
  for (int i = 0; i < item.GetSubItemCount(); ++i) {
    MXmlItem const& child = *item.GetSubItemAt(i);
    MString childName;
    if ((IsFile(child) || IsFolder(child)) && IsKept(child) && GetName(child, item, childName))
      Carry(*carried, child, childName, depth + 1);
  }
  return carried;
}

// The earlier container's kept items into the one of the new record that stands for the same
// folder: what the new one lists already stays as it is.
void Merge(MXmlItem& into, MXmlItem const& from, int depth) {
  std::map<Units, MXmlItem*> listed;
  for (int i = 0; i < into.GetSubItemCount(); ++i) {
    MXmlItem* child = into.GetSubItemAt(i);
    MString name;
    if ((IsFile(*child) || IsFolder(*child)) && GetName(*child, into, name)) listed.emplace(UnitsOf(name), child);
  }
  for (int i = 0; i < from.GetSubItemCount(); ++i) {
    MXmlItem const& child = *from.GetSubItemAt(i);
    MString name;
    if (!(IsFile(child) || IsFolder(child)) || !IsKept(child) || !GetName(child, from, name)) continue;
    Units const key = UnitsOf(name);
    auto const found = listed.find(key);
    if (found == listed.end()) {
      if (MXmlItem* carried = Carry(into, child, name, depth)) listed.emplace(key, carried);
      continue;
    }
    MXmlItem& there = *found->second;
    // The same file, or an object of the other kind now: the earlier one is no longer there.
    if (!IsFolder(child) || !IsFolder(there)) continue;
    bool const sameRules = GetFlag(there, MString("rewritable"), true) == GetFlag(child, MString("rewritable"), true) &&
                           GetFlag(there, MString("uninstall"), true) == GetFlag(child, MString("uninstall"), true);
    if (!sameRules)
      Carry(into, child, name, depth);
    else if (depth + 1 < MSetupProcessing::MaxFolderDepth)
      Merge(there, child, depth + 1);
  }
}

void KeepFiles(MXmlItem& record, MXmlItem const& earlier) {
  std::map<std::vector<Units>, MXmlItem*> placed;
  MPointerList<MXmlItem> groups;
  GetSubItems(record, MString("files"), groups);
  for (int i = 0; i < groups.GetCount(); ++i) {
    std::vector<Units> placement;
    if (GetPlacement(*groups[i], placement)) placed.emplace(std::move(placement), groups[i]);
  }
  MPointerList<MXmlItem> earlierGroups;
  GetSubItems(earlier, MString("files"), earlierGroups);
  for (int i = 0; i < earlierGroups.GetCount(); ++i) {
    MXmlItem const& group = *earlierGroups[i];
    std::vector<Units> placement;
    if (!GetPlacement(group, placement)) continue;
    auto found = placed.find(placement);
    if (found == placed.end()) {
      // Appended after the record's own groups, which keep their order: an update pairs its
      // groups with the record's first ones.
      auto* added = new MXmlItem(record, group.GetName());
      auto const& attributes = group.GetAttributes();
      for (int a = 0; a < attributes.GetCount(); ++a) added->SetAttribute(attributes[a]->name, attributes[a]->value);
      added->SetValue(group.GetValue());
      for (int c = 0; c < group.GetSubItemCount(); ++c) {
        MXmlItem const& child = *group.GetSubItemAt(c);
        if (Named(child, "copy")) *new MXmlItem(*added, child.GetName()) = child;
      }
      found = placed.emplace(std::move(placement), added).first;
    }
    Merge(*found->second, group, 0);
  }
}

void KeepPackages(MXmlItem& record, MXmlItem const& earlier) {
  std::set<std::pair<Units, Units>> recorded;
  MPointerList<MXmlItem> packages;
  GetSubItems(record, MString("package"), packages);
  for (int i = 0; i < packages.GetCount(); ++i)
    recorded.emplace(UnitsOf(Attribute(*packages[i], "name")), UnitsOf(Attribute(*packages[i], "time")));
  MPointerList<MXmlItem> earlierPackages;
  GetSubItems(earlier, MString("package"), earlierPackages);
  for (int i = 0; i < earlierPackages.GetCount(); ++i) {
    MXmlItem const& package = *earlierPackages[i];
    if (!recorded.emplace(UnitsOf(Attribute(package, "name")), UnitsOf(Attribute(package, "time"))).second) continue;
    *new MXmlItem(record, package.GetName()) = package;
  }
}

// The newest installed update stays the newest: an unreadable earlier time is not kept, an
// unreadable new one gives way.
void KeepTime(MXmlItem& record, MXmlItem const& earlier) {
  MString const earlierText = Attribute(earlier, "time");
  if (earlierText.IsEmpty()) return;
  MDateTime earlierTime;
  try {
    earlierTime = MDateTime::ParseString(earlierText);
  } catch (MException&) {
    return;
  }
  MString const recordText = Attribute(record, "time");
  bool later = true;
  if (!recordText.IsEmpty()) {
    try {
      later = earlierTime.Compare(MDateTime::ParseString(recordText)) > 0;
    } catch (MException&) {
    }
  }
  if (later) record.SetAttribute(MString("time"), earlierText);
}

}  // namespace

bool IsSameInstallation(MXmlItem const& record, MXmlItem const& earlier) {
  if (!Has(earlier, "name")) return false;
  MString const key = Key(record);
  return !key.IsEmpty() && MLocale::CompareStringsNoCS(key, Key(earlier)) == 0;
}

void Keep(MXmlItem& record, MXmlItem const& earlier) {
  KeepFiles(record, earlier);
  KeepPackages(record, earlier);
  KeepTime(record, earlier);
}

void KeepFromFolder(MXmlItem& record, MString const& folder) {
  try {
    MString const path = MPathFormat<0>::AppendPath(folder, MString("setup.state"));
    if (!MFile::Exists(path)) return;
    // A link at the state is no record of this folder.
    MFileStream file;
    file.Open(path, MSet<unsigned char>(OpenRead | OpenNoLink));
    MXmlItem earlier;
    earlier.Load(file);
    // In place: the wizard's pages hold items of the record. Keep only adds, and reads nothing it
    // requires, so it ends whole.
    if (IsSameInstallation(record, earlier)) Keep(record, earlier);
  } catch (MException&) {
    // An earlier record that cannot be read claims nothing.
  }
}

}  // namespace MEarlierInstallation

#include "installer/MEarlierInstallation.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/MDateTime.h"
#include "core/MError.h"
#include "core/MException.h"
#include "core/MLocale.h"
#include "core/MStringFormatter.h"
#include "core/MTranslator.h"
#include "installer/MInstallationFolder.h"
#include "installer/MInstallationRecord.h"
#include "installer/MRecordTrust.h"
#include "installer/MSetupDefinition.h"
#include "installer/MSetupProcessing.h"
#include "io/MFile.h"
#include "io/MFileStream.h"
#include "io/MFileSystem.h"
#include "io/MPathFormat.h"
#include "io/MSystemPath.h"
#include "io/MXmlItem.h"

namespace MEarlierInstallation {
namespace {

using MSetupDefinition::GetFlag;
using MSetupDefinition::GetSubItems;
using MSetupDefinition::IsKeyword;
using MSetupDefinition::IsNamed;

// Names and paths as the file layer compares them: the same code units.
using Units = std::u16string;

Units UnitsOf(MString const& text) {
  Units units;
  units.reserve(static_cast<std::size_t>(text.GetLength()));
  for (int i = 0; i < text.GetLength(); ++i) units.push_back(static_cast<char16_t>(text[i].code));
  return units;
}

bool Has(MXmlItem const& item, char const* name) { return const_cast<MXmlItem&>(item).HasAttribute(MString(name)); }

MString Attribute(MXmlItem const& item, char const* name) { return item.GetAttribute(MString(name), MString()); }

// How a "files" element places its tree, by the engine's rules: each destination with its
// renamings and the flags that decide what is written and removed there. False when it places
// nothing, or names a destination the engine would refuse: such an element is not kept.
bool GetPlacement(MXmlItem const& files, std::vector<Units>& placement) {
  auto flag = [&](bool set) { placement.push_back(Units(1, set ? u'1' : u'0')); };
  auto destination = [&](MXmlItem const& element, bool isCopy) {
    MString path;
    MSetupProcessing::ProcessingParams params;
    if (!MSetupProcessing::GetPlacement(element, isCopy, 0, path, params)) return false;
    placement.push_back(isCopy ? u"copy" : u"self");
    placement.push_back(UnitsOf(path));
    flag(params.ignoreSubfolders != 0);
    for (int e = 0; e < params.sourceExtensions.GetCount(); ++e) {
      placement.push_back(UnitsOf(params.sourceExtensions[e]));
      placement.push_back(UnitsOf(params.destinationExtensions[e]));
    }
    return true;
  };
  flag(GetFlag(files, MString("uninstall"), true));
  flag(GetFlag(files, MString("rewritable"), true));
  try {
    bool places = destination(files, false);
    MPointerList<MXmlItem> copies;
    GetSubItems(files, MString("copy"), copies);
    for (int c = 0; c < copies.GetCount(); ++c) places = destination(*copies[c], true) || places;
    return places;
  } catch (MException&) {
    return false;
  }
}

bool IsFile(MXmlItem const& item) { return IsNamed(item, "file"); }
bool IsFolder(MXmlItem const& item) { return IsNamed(item, "dir"); }

// The name the engine gives a "file" or "dir" item of the container; false for an item it would
// refuse.
bool GetName(MXmlItem const& item, MXmlItem const& container, MString& name) {
  if (!Has(item, "op")) return false;
  try {
    name = MSetupProcessing::GetChildName(item, container, MSetupProcessing::ProcessingParams());
    return true;
  } catch (MException&) {
    return false;
  }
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

// The record's "files" elements by their placement; one that places nothing is left out.
using Placed = std::map<std::vector<Units>, MXmlItem*>;

Placed GetPlaced(MXmlItem& record) {
  Placed placed;
  MPointerList<MXmlItem> groups;
  GetSubItems(record, MString("files"), groups);
  for (int i = 0; i < groups.GetCount(); ++i) {
    std::vector<Units> placement;
    if (GetPlacement(*groups[i], placement)) placed.emplace(std::move(placement), groups[i]);
  }
  return placed;
}

// The earlier group's kept items into the record's element that places its tree alike, or into a
// copy of its own after the record's groups.
void KeepIn(MXmlItem& record, Placed& placed, MXmlItem const& group) {
  std::vector<Units> placement;
  if (!GetPlacement(group, placement)) return;
  auto const found = placed.find(placement);
  if (found != placed.end()) {
    Merge(*found->second, group, 0);
    return;
  }
  // Appended after the record's own groups, which keep their order, when it keeps anything.
  MXmlItem added;
  added.SetName(group.GetName());
  auto const& attributes = group.GetAttributes();
  for (int a = 0; a < attributes.GetCount(); ++a) added.SetAttribute(attributes[a]->name, attributes[a]->value);
  added.SetValue(group.GetValue());
  // Marked: an update pairs its elements with the record's own ones, never with a kept one.
  added.SetAttribute(MString(KeptAttribute), MString("1"));
  for (int c = 0; c < group.GetSubItemCount(); ++c) {
    MXmlItem const& child = *group.GetSubItemAt(c);
    if (IsNamed(child, "copy")) *new MXmlItem(added, child.GetName()) = child;
  }
  Merge(added, group, 0);
  bool keeps = false;
  for (int c = 0; c < added.GetSubItemCount() && !keeps; ++c)
    keeps = IsFile(*added.GetSubItemAt(c)) || IsFolder(*added.GetSubItemAt(c));
  if (!keeps) return;
  auto* attached = new MXmlItem(record, group.GetName());
  *attached = added;
  placed.emplace(std::move(placement), attached);
}

void KeepFiles(MXmlItem& record, MXmlItem const& earlier) {
  Placed placed = GetPlaced(record);
  MPointerList<MXmlItem> earlierGroups;
  GetSubItems(earlier, MString("files"), earlierGroups);
  for (int i = 0; i < earlierGroups.GetCount(); ++i) KeepIn(record, placed, *earlierGroups[i]);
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
  MString const key = MInstallationKey(record);
  return !key.IsEmpty() && MLocale::CompareStringsNoCS(key, MInstallationKey(earlier)) == 0;
}

void Keep(MXmlItem& record, MXmlItem const& earlier) {
  KeepFiles(record, earlier);
  KeepPackages(record, earlier);
  KeepTime(record, earlier);
}

void KeepGroup(MXmlItem& record, MXmlItem& group, MXmlItem const& earlierGroup) {
  std::vector<Units> placement, earlierPlacement;
  if (!GetPlacement(earlierGroup, earlierPlacement)) return;
  if (GetPlacement(group, placement) && placement == earlierPlacement) {
    Merge(group, earlierGroup, 0);
    return;
  }
  Placed placed = GetPlaced(record);
  KeepIn(record, placed, earlierGroup);
}

std::unique_ptr<MXmlItem> ReadOwnRecord(MXmlItem const& record, MString const& folder,
                                        std::function<void(MString const&)> const& log) {
  // Logging may run short of memory itself: the record is then not taken in, unsaid.
  auto refuse = [&](char const* why, MString const& detail = MString()) {
    try {
      MString line("Earlier installation record ");
      line << MInstallationRecord::PathIn(folder) << " not taken in: " << why << detail;
      if (!detail.IsEmpty()) line << ").";
      log(line);
    } catch (MException&) {
    } catch (std::bad_alloc&) {
    }
    return std::unique_ptr<MXmlItem>();
  };
  try {
    std::string resolved;
    if (!MRecordTrust::Resolve(folder, resolved)) return nullptr;
    std::string const file = MInstallationRecord::PathIn(resolved);
    struct stat st;
    if (lstat(file.c_str(), &st) != 0) return nullptr;
    if (!S_ISREG(st.st_mode)) return refuse("it is not a regular file.");

    MRootOwnership::Writers const writers = MRootOwnership::RunWriters();
    // With administrator rights the registry, which only they write, must name the folder too; a
    // user's own run has no registry of its own to ask.
    if (geteuid() == 0 &&
        MRecordTrust::AskRegistry(MInstallationKey(record), resolved, writers).cause != MRecordTrust::RegistryAnswer::Names)
      return refuse("the registry of installations does not name this folder for the product.");
    if (!MRootOwnership::IsWrittenOnlyBy(resolved, MRootOwnership::Kind::Folder, MRootOwnership::Above::EveryOrSticky,
                                         writers))
      return refuse("a user other than root and the one installed for may write into its folder.");
    // Opened without following a link and checked through its descriptor: what is read is what
    // was checked.
    MFileStream stream;
    stream.Open(MFileSystem::FromSystemPath(file.c_str()), MSet<unsigned char>(OpenRead | OpenNoLink));
    if (fstat(stream.GetDescriptor(), &st) != 0) return refuse("it cannot be looked at.");
    if (st.st_nlink != 1) return refuse("it has other names (links) besides this one.");
    if (MRecordTrust::JudgeRecord(stream.GetDescriptor(), resolved, writers) == MRecordTrust::Word::Others)
      return refuse("a user other than root and the one installed for could have written it.");
    // Charged before anything is read: a huge (or sparse) file costs no more than a small one.
    if (st.st_size > MInstallationRecord::MaxSize) return refuse("it is larger than an installation record can be.");
    auto earlier = std::make_unique<MXmlItem>();
    MInstallationRecord::Load(*earlier, stream);
    if (!IsSameInstallation(record, *earlier)) return refuse("it records another product.");
    return earlier;
  } catch (MException& e) {
    return refuse("it cannot be read (", e.message);
  } catch (std::bad_alloc&) {
    return refuse("there is not enough memory to read it.");
  }
}

RecordInFolder JudgeRecordIn(MXmlItem const& definition, MString const& folder) {
  RecordInFolder found;
  try {
    std::string resolved;
    if (!MRecordTrust::Resolve(folder, resolved)) return found;
    std::string const file = MInstallationRecord::PathIn(resolved);
    struct stat st;
    if (lstat(file.c_str(), &st) != 0) return found;
    found.kind = RecordInFolder::Undecided;
    if (!S_ISREG(st.st_mode)) return found;
    // Opened without following a link and judged through its descriptor: what is read is what
    // was judged.
    MFileStream stream;
    stream.Open(MFileSystem::FromSystemPath(file.c_str()), MSet<unsigned char>(OpenRead | OpenNoLink));
    if (fstat(stream.GetDescriptor(), &st) != 0 || st.st_size > MInstallationRecord::MaxSize ||
        MRecordTrust::JudgeRecord(stream.GetDescriptor(), resolved, MRootOwnership::RunWriters()) ==
            MRecordTrust::Word::Others)
      return found;
    MXmlItem record;
    MInstallationRecord::Load(record, stream);
    MString const product =
        record.GetAttribute(MString("name"), record.GetAttribute(MString("installationname"), MString()));
    if (MInstallationKey(record).IsEmpty() || product.IsEmpty()) return found;
    found.kind = IsSameInstallation(definition, record) ? RecordInFolder::Same : RecordInFolder::Other;
    found.product = product;
  } catch (MException&) {
  } catch (std::bad_alloc&) {
  }
  return found;
}

MString OtherProductRefusal(RecordInFolder const& record, MString const& folder, MXmlItem const& definition) {
  if (record.kind != RecordInFolder::Other) return MString();
  return MStringFormatter(MTranslated(MOtherProductFolderText))
      .arg(MShownFolder(folder))
      .arg(record.product)
      .arg(MSetupDefinition::GetRequired(definition, MString("name")))
      .GetString();
}

MString FolderWithoutChoice(MXmlItem const& definition) {
  MString const key = MInstallationKey(definition);
  MString const shared = MFile::SystemPath::Get(MFile::SystemPath::Data);
  // Only a registry that nobody but the run's writers could have written names the folder, and
  // only the product's own record there makes it the product's.
  std::string resolved;
  if (MRecordTrust::Resolve(shared, resolved)) {
    MRecordTrust::RegistryAnswer const named = MRecordTrust::AskRegistry(key, resolved, MRootOwnership::RunWriters());
    if ((named.cause == MRecordTrust::RegistryAnswer::Names ||
         named.cause == MRecordTrust::RegistryAnswer::Elsewhere) &&
        !named.path.IsEmpty() && named.path[0].code == '/' &&
        JudgeRecordIn(definition, named.path).kind == RecordInFolder::Same)
      return named.path;
  }
  RecordInFolder const there = JudgeRecordIn(definition, shared);
  if (there.kind != RecordInFolder::Other) return shared;
  if (!MFile::IsValidEntryName(key)) {
    MString const name = MSetupDefinition::GetRequired(definition, MString("name"));
    MThrowText(MStringFormatter(MTranslated(MNoOwnFolderText))
                   .arg(MShownFolder(shared))
                   .arg(there.product)
                   .arg(name)
                   .arg(name),
               0);
  }
  return MPathFormat<0>::AppendPath(shared, key);
}

}  // namespace MEarlierInstallation

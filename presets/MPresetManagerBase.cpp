#include "presets/MPresetManagerBase.h"

#include "core/MLocale.h"
#include "io/MXmlItem.h"

namespace {

char const* const PresetName = "preset";
char const* const FolderName = "Directory";
char const* const ExchangeIndex = "ExchangeIndex";

bool IsNamed(MXmlItem const& item, char const* name) {
  return MLocale::CompareStringsNoCS(item.GetName(), MString(name)) == 0;
}

// Enters the direct children of the kind under their identifying attribute.
void Fill(MPresetManagerBase::NameMap& map, MXmlItem const& parent, char const* kind, MString const& key) {
  for (int i = 0; i < parent.GetSubItemCount(); ++i) {
    MXmlItem* child = parent.GetSubItemAt(i);
    if (IsNamed(*child, kind)) map.Add(child->GetExistingAttribute(key), child);
  }
}

MXmlItem* Find(MPresetManagerBase::NameMap& map, MString const& key) {
  MXmlItem** found = map.Get(key);
  return found ? *found : nullptr;
}

// A copy of the source appended as the target's last child.
MXmlItem& AppendCopy(MXmlItem& target, MXmlItem const& source) {
  MXmlItem* copy = new MXmlItem(target, MString());
  *copy = source;
  return *copy;
}

}  // namespace

int MPresetManagerBase::Merge(MXmlItem& target, MXmlItem& source, int exchangeIndex, char replace) {
  int count = 0;
  MString const presetKey("name");
  MString const folderKey("Name");

  {
    NameMap presets;
    Fill(presets, target, PresetName, presetKey);
    // Appending changes the target's children; the source may be the target itself, so its
    // children are counted before anything is added.
    int const sourceCount = source.GetSubItemCount();
    for (int i = 0; i < sourceCount; ++i) {
      MXmlItem& preset = *source.GetSubItemAt(i);
      if (!IsNamed(preset, PresetName)) continue;
      MXmlItem* existing = Find(presets, preset.GetExistingAttribute(presetKey));
      if (existing) {
        if (!replace) continue;
        if (existing != &preset) *existing = preset;
        existing->SetAttribute(MString(ExchangeIndex), exchangeIndex);
      } else {
        AppendCopy(target, preset).SetAttribute(MString(ExchangeIndex), exchangeIndex);
      }
      ++count;
    }
  }

  NameMap folders;
  Fill(folders, target, FolderName, folderKey);
  int const sourceCount = source.GetSubItemCount();
  for (int i = 0; i < sourceCount; ++i) {
    MXmlItem& folder = *source.GetSubItemAt(i);
    if (!IsNamed(folder, FolderName)) continue;
    MXmlItem* existing = Find(folders, folder.GetExistingAttribute(folderKey));
    if (existing) {
      count += Merge(*existing, folder, exchangeIndex, replace);
    } else {
      count += SetExchangeIndex(AppendCopy(target, folder), 1, MString::Printf("%d", exchangeIndex));
    }
  }
  return count;
}

int MPresetManagerBase::SetExchangeIndex(MXmlItem& tree, char all, MString const& text) {
  int count = 0;
  MString const key(ExchangeIndex);
  for (int i = 0; i < tree.GetSubItemCount(); ++i) {
    MXmlItem& child = *tree.GetSubItemAt(i);
    if (IsNamed(child, PresetName)) {
      if (!all && child.HasAttribute(key)) continue;
      child.SetAttribute(key, text);
      ++count;
    } else if (IsNamed(child, FolderName)) {
      count += SetExchangeIndex(child, all, text);
    }
  }
  return count;
}

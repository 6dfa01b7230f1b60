#include "presets/MPresetManagerBase.h"

#include "core/MAssert.h"
#include "core/MException.h"
#include "core/MLocale.h"
#include "io/MFile.h"
#include "io/MMemoryStream.h"
#include "io/MModule.h"
#include "io/MModuleInstance.h"
#include "io/MStream.h"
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

namespace {

char const* const RandomizerFolder = "Randomizer";
char const* const RandomizerMultiFolder = "Randomizer Multi";

MString SharedAttributeKey(int index) { return MString::Printf("SharedAttribute%d", index); }

int IndexInPresetList(MPointerList<MXmlItem> const& list, MXmlItem const* preset) {
  for (int i = 0; i < list.GetCount(); ++i)
    if (list[i] == preset) return i;
  return -1;
}

// The first direct child of the kind whose identifying attribute equals the text ignoring case.
MXmlItem* FindNamedChild(MXmlItem& parent, char const* kind, char const* key, MString const& text) {
  MString const attribute(key);
  for (int i = 0; i < parent.GetSubItemCount(); ++i) {
    MXmlItem* child = parent.GetSubItemAt(i);
    if (IsNamed(*child, kind) && child->HasAttribute(attribute) &&
        MLocale::CompareStringsNoCS(child->GetAttribute(), text) == 0)
      return child;
  }
  return nullptr;
}

// Returns false when a preset without a name stops the walk.
bool CompressPresetsBelow(MXmlItem& element, int& count) {
  MString const nameKey("name");
  MString const infoKey("info");
  MString const compressedKey("compressed");
  for (int i = 0; i < element.GetSubItemCount(); ++i) {
    MXmlItem& child = *element.GetSubItemAt(i);
    if (!IsNamed(child, PresetName)) {
      if (!CompressPresetsBelow(child, count)) return false;
      continue;
    }
    if (!child.HasAttribute(nameKey)) return false;
    if (child.HasAttribute(compressedKey)) continue;
    MString const name = child.GetAttribute(nameKey, MString());
    MString const info = child.GetAttribute(infoKey, MString());
    MMemoryStream deflated;
    child.SaveCompressed(deflated, MString("utf-8"));
    MXmlItem compressed;
    compressed.SetName(child.GetName());
    compressed.SetAttribute(nameKey, name);
    if (!info.IsEmpty()) compressed.SetAttribute(infoKey, info);
    compressed.SetAttribute(compressedKey, MString("1"));
    compressed.SetValue(deflated.GetHexaString(1));
    child = compressed;
    ++count;
  }
  return true;
}

}  // namespace

MString MPresetManagerBase::GetPresetFileName() const {
  MString name = ManagerName;
  name << "presets.xml";
  return name;
}

MString MPresetManagerBase::GetPresetFilePath() const {
  M_ASSERT(MApplicationInstance != nullptr, "preset files need the application module");
  return MApplicationInstance->GetDataPath_File_User(GetPresetFileName(), 1);
}

int MPresetManagerBase::Compress(MXmlItem& root) {
  int count = 0;
  return CompressPresetsBelow(root, count) ? count : 0;
}

void MPresetManagerBase::Expand(MXmlItem const& preset, MXmlItem& target) {
  MString const& hex = preset.GetValue();
  if (hex.GetLength() > UntrustedTextLimit) MThrowInvalidContents("The text is longer than allowed.");
  // Sized up front: the bytes arrive one Write at a time.
  MMemoryStream bytes;
  bytes.Allocate(hex.GetLength() / 2);
  bytes.WriteBinarizedHexaString(hex);
  bytes.Seek(0, MStream::Begin);
  LoadUntrusted(target, bytes);
}

void MPresetManagerBase::LoadUntrusted(MXmlItem& item, MStream& stream) {
  item.LoadCompressed(stream, UntrustedTextLimit);
}

void MPresetManagerBase::CopySharedAttributes(MXmlItem& preset, MXmlItem& target) {
  MXmlItem* parent = preset.GetParent();
  for (int k = 0; k < 100; ++k) {
    MString const key = SharedAttributeKey(k);
    if (preset.HasAttribute(key))
      target.SetAttribute(key, preset.GetAttribute());
    else if (parent && parent->HasAttribute(key))
      target.SetAttribute(key, parent->GetAttribute());
    else
      break;
  }
}

void MPresetManagerBase::GetPresetList(MXmlItem& element, MPointerList<MXmlItem>& list, char dropRandomizer) {
  if (dropRandomizer) {
    for (char const* folder : {RandomizerFolder, RandomizerMultiFolder})
      if (MXmlItem* found = FindNamedChild(element, FolderName, "Name", MString(folder))) found->Delete();
  }
  for (int i = 0; i < element.GetSubItemCount(); ++i) {
    MXmlItem* child = element.GetSubItemAt(i);
    if (IsNamed(*child, PresetName)) list.Add(child);
  }
  for (int i = 0; i < element.GetSubItemCount(); ++i) {
    MXmlItem* child = element.GetSubItemAt(i);
    if (IsNamed(*child, FolderName)) GetPresetList(*child, list, 0);
  }
}

MString MPresetManagerBase::GetPresetID(MXmlItem& preset, MPointerList<MXmlItem>& list) {
  MString const nameKey("name");
  if (!preset.HasAttribute(nameKey)) return MString::Printf("~%d", IndexInPresetList(list, &preset));
  MString id = preset.GetAttribute();
  MString const folderKey("Name");
  for (MXmlItem* folder = preset.GetParent(); folder && folder->GetParent(); folder = folder->GetParent()) {
    MString path = folder->GetAttribute(folderKey, MString());
    path << "~" << id;
    id = path;
  }
  return id;
}

int MPresetManagerBase::GetPresetIndexByID(MXmlItem& root, MPointerList<MXmlItem>& list, MString const& id) {
  if (id.IsEmpty()) return -1;
  if (id[0] == '~') {
    long long const index = MLocale::StringToInteger(id.GetSubString(1, id.GetLength() - 1), 10);
    return index >= 0 && index < list.GetCount() ? static_cast<int>(index) : -1;
  }
  // Every '~' separates, so empty parts count too.
  MXmlItem* folder = &root;
  int start = 0;
  for (int tilde = id.Search(MChar('~'), 0); tilde >= 0; tilde = id.Search(MChar('~'), start)) {
    folder = FindNamedChild(*folder, FolderName, "Name", id.GetSubString(start, tilde - start));
    if (!folder) return -1;
    start = tilde + 1;
  }
  MXmlItem* preset = FindNamedChild(*folder, PresetName, "name", id.GetSubString(start, id.GetLength() - start));
  return preset ? IndexInPresetList(list, preset) : -1;
}

MPresetFileState::Enum MPresetManagerBase::LoadPresetFile(MString const& path, MXmlItem& root) {
  if (!MFile::Exists(path)) return MPresetFileState::Missing;
  MString const rootName = root.GetName();
  try {
    root.Load(path);
  } catch (MException const&) {
    MXmlItem empty;
    empty.SetName(rootName);
    root = empty;
    return MPresetFileState::Unreadable;
  }
  return MPresetFileState::Loaded;
}

void MPresetManagerBase::SavePresetFile(MString const& path, MXmlItem const& root, MPresetFileState::Enum& state) {
  if (state == MPresetFileState::Unreadable) {
    // One damaged byte must not cost the user every preset: the old file is kept aside.
    if (MFile::Exists(path)) {
      MString aside = path;
      aside << ".unreadable";
      for (int n = 2; MFile::Exists(aside); ++n) {
        aside = path;
        aside << MString::Printf(".unreadable%d", n);
      }
      MFile::Rename(path, aside);
    }
    state = MPresetFileState::Missing;
  }
  root.Save(path, 0, MString("utf-8"));
  state = MPresetFileState::Loaded;
}

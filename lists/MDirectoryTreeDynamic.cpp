#include "lists/MDirectoryTreeDynamic.h"

#include <vector>

#include "core/MException.h"
#include "core/MGuard.h"
#include "draw/MBitmap.h"
#include "io/MFile.h"
#include "io/MFileStream.h"
#include "io/MPathFormat.h"
#include "io/MUserRights.h"
#include "io/MXmlItem.h"
#include "lists/MDirectoryTreeControl.h"
#include "lists/MListBoxItem.h"

namespace {

char const* const SettingsFileName = ".dirsettings";
// A settings file holds one element; anything longer is not read (the tree runs as root over
// folders anybody may write).
constexpr long long MaxSettingsFileSize = 64 * 1024;

std::shared_ptr<MBitmap> LoadIcon(MString const& path) {
  auto icon = std::make_shared<MBitmap>();
  MFile::GetFileIcon(path, *icon, 0);
  if (icon->IsEmpty() || icon->GetWidth() <= 0 || icon->GetHeight() <= 0) return nullptr;
  return icon;
}

// Reads as the user the run acts for, so that a root run shows nothing they could not read; with
// rights that cannot be taken nothing is read.
template <class Read>
void ReadAsActingUser(Read&& read) {
  std::unique_ptr<MUserRights> rights;
  try {
    rights = MUserRights::ForInvokingUser();
  } catch (MException const&) {
    return;
  }
  read();
}

}  // namespace

bool MDirectoryTreeDynamic::IsOffered(MString const& name) {
  for (int i = 0; i < name.GetLength(); ++i) {
    unsigned const c = name[i].code;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) return false;
  }
  return true;
}

MDirectoryTreeDynamic::MDirectoryTreeDynamic(MString const& parentPath, char icons, MString const& name, char leaf,
                                             char listFiles)
    : Name(name), Leaf(leaf) {
  Options = static_cast<char>((listFiles ? ListFiles : 0) | (icons ? Icons : 0));
  if (icons) LoadIconAndSettings(MPathFormat<0>::AppendPath(parentPath, Name), nullptr);
}

MDirectoryTreeDynamic::MDirectoryTreeDynamic(Listed, char options, MString const& name, char leaf)
    : Name(name), Leaf(leaf), Options(options) {
  decorated_ = !(options & Icons);
}

MDirectoryTreeDynamic::MDirectoryTreeDynamic(MString const& path, char listFiles, char icons)
    : Name(path), RootPath(path) {
  Options = static_cast<char>((listFiles ? ListFiles : 0) | (icons ? Icons : 0));
}

MDirectoryTreeDynamic::~MDirectoryTreeDynamic() {
  if (DataKind == 2) delete Data;
  Data = nullptr;
}

void MDirectoryTreeDynamic::LoadIconAndSettings(MString const& path, std::shared_ptr<MBitmap> const* inherited) const {
  if (Leaf) return;  // a file has neither icon nor settings
  ReadAsActingUser([&] {
    // Without a picture of its own a folder shows the one its parent folder found.
    if (inherited && !MFile::Exists(MPathFormat<0>::AppendPath(path, MString(MFile::DirectoryIconFileName))))
      Icon = *inherited;
    else
      Icon = LoadIcon(path);
    MString const settings = MPathFormat<0>::AppendPath(path, MString(SettingsFileName));
    if (!MFile::Exists(settings)) return;
    MGuarded("Load directory settings", [&] {
      MFileStream stream(settings, MSet<unsigned char>(OpenRead));
      if (stream.GetSize() > MaxSettingsFileSize) return;
      MXmlItem xml;
      xml.Load(stream);
      if (xml.HasAttribute(MString("font"))) Font = MStdFont::ParseString(xml.GetAttribute());
    });
  });
}

std::shared_ptr<MBitmap> MDirectoryTreeDynamic::GetInheritedIcon() const {
  if (GetParent()) {
    Decorate();
    return Icon;
  }
  if (!rootIconLoaded_) {
    ReadAsActingUser([&] { rootIcon_ = LoadIcon(RootPath); });
    rootIconLoaded_ = true;
  }
  return rootIcon_;
}

void MDirectoryTreeDynamic::Decorate() const {
  if (decorated_) return;
  decorated_ = true;
  std::shared_ptr<MBitmap> const inherited = GetParent() ? GetParent()->GetInheritedIcon() : nullptr;
  LoadIconAndSettings(GetPath(), GetParent() ? &inherited : nullptr);
}

void MDirectoryTreeDynamic::AppendEntries(MStringList const& names, char leaf) {
  for (int i = 0; i < names.GetCount(); ++i) {
    if (!IsOffered(names[i])) continue;
    std::unique_ptr<MDirectoryTreeDynamic> child(new MDirectoryTreeDynamic(Listed{}, Options, names[i], leaf));
    AppendSubItem(child.get());
    child.release();  // the list's from here on
  }
}

void MDirectoryTreeDynamic::LoadSubItems() {
  if (Leaf) return;
  MString const path = GetPath();
  MStringList folders, files;
  // A folder that cannot be read simply has no sub-items; it is read as the user the run acts
  // for, so that a root run lists only what they could.
  MGuarded("Load sub-directories", [&] {
    std::unique_ptr<MUserRights> const rights = MUserRights::ForInvokingUser();
    // Linked folders (/bin, a user's links) are folders to whoever browses.
    MFile::GetFileList(1, 0, path, path, 0, folders, nullptr, nullptr, 1);
    if (Options & ListFiles) MFile::GetFileList(0, 1, path, path, 0, files, nullptr, nullptr, 1);
  });
  AppendEntries(folders, 0);
  AppendEntries(files, 1);
}

MString MDirectoryTreeDynamic::GetSubPath() const {
  std::vector<MDirectoryTreeDynamic const*> chain;
  for (MDirectoryTreeDynamic const* n = this; n->GetParent(); n = n->GetParent()) chain.push_back(n);
  MString path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    path = path.IsEmpty() ? (*it)->Name : MPathFormat<0>::AppendPath(path, (*it)->Name);
  return path;
}

MString MDirectoryTreeDynamic::GetPath() const {
  MDirectoryTreeDynamic const* root = this;
  while (root->GetParent()) root = root->GetParent();
  if (root == this) return RootPath;
  return MPathFormat<0>::AppendPath(root->RootPath, GetSubPath());
}

char MDirectoryTreeDynamic::IsEmpty() {
  if (IsLoaded()) return MTree::GetSubItemCount() == 0;
  if (NodeFlags & Probed) return (NodeFlags & ProbedEmpty) != 0;
  if (Leaf) return 1;
  bool empty = true;
  try {
    std::unique_ptr<MUserRights> const rights = MUserRights::ForInvokingUser();
    // Files count with the list-files option: every listed entry is reached by opening its folder.
    MFile::Iterator iterator(GetPath(), 1, (Options & ListFiles) ? 1 : 0, nullptr, 1);
    MFile::Iterator::File entry;
    while (empty && iterator.GetNext(entry)) empty = !IsOffered(entry.name);
  } catch (MException const&) {
    empty = true;  // what the user cannot list has nothing to open
  }
  NodeFlags = static_cast<unsigned char>((NodeFlags & ~ProbedEmpty) | Probed | (empty ? ProbedEmpty : 0));
  return empty ? 1 : 0;
}

MContent MDirectoryTreeDynamic::GetContent(MControl* control, MListItemState::Set) const {
  if (!GetParent()) {
    if (auto* tree = dynamic_cast<MDirectoryTreeControl*>(control)) return tree->RootContent;
  }
  Decorate();
  MContent content(Name, MContent::SingleLine);
  if (Icon) content.Change().Set(*Icon);
  if (Font != -1) content.Change().font = Font;
  return content;
}

void MDirectoryTreeDynamic::SetOpen(MControl*, bool open) {
  if (open) {
    State |= MListItemState::Open;
    return;
  }
  State &= ~MListItemState::Open;
  DropSubItems();
}

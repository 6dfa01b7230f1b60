#include "lists/MDirectoryTreeControl.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/MError.h"
#include "core/MException.h"
#include "core/MStdIcon.h"
#include "gui/MControlLock.h"
#include "gui/MLayouts.h"
#include "io/MFile.h"
#include "io/MFileSystem.h"
#include "io/MMLParser.h"
#include "io/MPathFormat.h"
#include "io/MSystemPath.h"
#include "io/MUserRights.h"
#include "lists/MListIDs.h"
#include "lists/MMenu.h"
#include "lists/MTreeControlTImpl.h"
#include "widgets/MButton.h"
#include "widgets/MEditTextDialog.h"
#include "widgets/MMessageDialog.h"

template class MTreeControlT<MDirectoryTreeDynamic>;

namespace {

struct Slash {
  bool Belongs(MChar c) const { return c.code == '/'; }
};

// The eight fixed entries of the root menu.
struct SystemDir {
  char const* label;
  int kind;  // an MFile::SystemPath kind; -1: the file-system root
  MStdIcon::Enum icon;
};
SystemDir const SystemDirs[] = {
    {"Root", -1, MStdIcon::Www},
    {"Documents", MFile::SystemPath::UserDocuments, MStdIcon::Pencil},
    {"Home", MFile::SystemPath::User, MStdIcon::User},
    {"Desktop", MFile::SystemPath::UserDesktop, MStdIcon::Layout},
    {"Downloads", MFile::SystemPath::Temp, MStdIcon::Download},
    {"My Music", MFile::SystemPath::Logs, MStdIcon::Audio},
    {"My Video", MFile::SystemPath::Movies, MStdIcon::Video},
    {"My Pictures", MFile::SystemPath::Pictures, MStdIcon::Eye},
};

bool SameText(MString const& a, MString const& b) {
  if (a.GetLength() != b.GetLength()) return false;
  for (int i = 0; i < a.GetLength(); ++i)
    if (a[i].code != b[i].code) return false;
  return true;
}

// The sub-item named exactly so, else the first whose name matches ignoring case and
// diacritics: on a file system that tells "Data" from "data" the path must lead to its own folder.
int FindStep(MDirectoryTreeDynamic& node, MString const& name) {
  int const count = node.GetSubItemCount();
  for (int i = 0; i < count; ++i)
    if (SameText(node.GetSubItemAt(i)->Name, name)) return i;
  return node.SearchSubItem(name);
}

bool IsFileSystemRoot(MString const& path) { return path.GetLength() == 1 && path[0].code == '/'; }

// The file system's root shows as "/": a folder named "root" (the administrator's home) must not
// read the same.
MString DirectoryTreeRootCaption(MString const& rootPath) {
  return IsFileSystemRoot(rootPath) ? rootPath : MTranslated("Root");
}

// Shows the message of a failed command once the lock is released.
void ShowFailure(MString const& message, MControl* parent) {
  if (!message.IsEmpty()) MShowError(MContent(message, MContent::SingleLine), parent);
}

// Asked with the acting user's rights, which the caller holds.
bool MayWriteIn(std::string const& folder) { return MUserRights::WriteRefusal(folder.c_str()) == 0; }

// The entry may leave its folder: the user may change the folder and, in a sticky one (/tmp), owns
// the entry or the folder.
bool MayTakeOut(std::string const& path, struct stat const& entry) {
  std::string const folder = path.substr(0, std::max<std::size_t>(path.find_last_of('/'), 1));
  struct stat st;
  if (!MayWriteIn(folder) || lstat(folder.c_str(), &st) != 0) return false;
  uid_t const user = MUserRights::FileUser();
  return !(st.st_mode & S_ISVTX) || user == 0 || user == st.st_uid || user == entry.st_uid;
}

// Gone from the disk as the acting user sees it (its rights held by the caller): a folder another
// window or program removed, or one whose parent went.
bool IsGone(MString const& path) {
  std::string system;
  struct stat st;
  return MFileSystem::ToSystemPath(path, system) && lstat(system.c_str(), &st) != 0 &&
         (errno == ENOENT || errno == ENOTDIR);
}

void Offered(MButton* button, bool enabled) {
  if (button && button->IsEnabled() != enabled) button->SetEnabled(enabled ? 1 : 0);
}

}  // namespace

MDirectoryTreeControl::MDirectoryTreeControl(MControl* parent, MString const& id, MString const& rootPath,
                                             char listFiles, char icons)
    : MTreeControlT(parent, id), RootContent(rootPath, MContent::SingleLine) {
  if (icons) SetItemHeight(std::max(ItemHeight, 18));
  auto* root = new Node(rootPath, listFiles, icons);
  SetRoot(root);
  root->SetOpen(true);
  SetRootContent(DirectoryTreeRootCaption(rootPath));
  OnSelect.Add(this, &MDirectoryTreeControl::OnSelectionChange);
}

MDirectoryTreeControl::~MDirectoryTreeControl() = default;

void MDirectoryTreeControl::SetRootContent(MString const& text) {
  MContent content(text, MContent::SingleLine);
  content.Change().font = MStdFont::Italic;
  RootContent = content;
}

void MDirectoryTreeControl::SetRootItemContent(MContent const& content) {
  MTreeLock lock(*this, 1);
  RootContent = content;
  InvalidateItem(Root);
}

MString MDirectoryTreeControl::GetRootPath() const {
  MTreeLock lock(*this, 0);
  return Root ? Root->RootPath : MString();
}

MString MDirectoryTreeControl::GetPath(Node* node) const {
  MTreeLock lock(*this, 0);
  return node ? node->GetPath() : GetRootPath();
}

MString MDirectoryTreeControl::GetSubPath(Node* node) const {
  MTreeLock lock(*this, 0);
  return node ? node->GetSubPath() : MString();
}

MDirectoryTreeDynamic* MDirectoryTreeControl::GetSubPathItem(MString const& relativePath, char nearest) {
  MTreeLock lock(*this, 0);
  if (!Root) return nullptr;
  // A path that did not come out relative to the root (another folder altogether).
  if (relativePath.GetLength() > 0 && relativePath[0].code == '/') return nearest ? Root : nullptr;
  MStringList steps;
  Slash slash;
  relativePath.SplitT(slash, steps);
  Node* node = Root;
  for (int i = 0; i < steps.GetCount(); ++i) {
    int const index = SameText(steps[i], MString("..")) ? -1 : FindStep(*node, steps[i]);
    if (index < 0) return nearest ? node : nullptr;
    node = node->GetSubItemAt(index);
  }
  return node;
}

void MDirectoryTreeControl::SetRootPath(MString const& path, char notify) {
  {
    MTreeLock lock(*this, 1);
    char const options = Root ? Root->Options : 0;
    auto root = std::make_unique<Node>(path, static_cast<char>(options & Node::ListFiles),
                                       static_cast<char>((options & Node::Icons) ? 1 : 0));
    Clear();
    SetRoot(root.get());
    root.release()->SetOpen(true);
    SetRootContent(DirectoryTreeRootCaption(path));
    Actualise();
  }
  if (notify) {
    ExecuteOnChange();
    FireNotify(OnSelect);
  }
}

void MDirectoryTreeControl::SetSelectedSubPath(MString const& relativePath, char notify) {
  MTreeLock lock(*this, 1);
  Node* node = GetSubPathItem(relativePath, 1);
  if (!node) return;
  ExpandToItem(node, 1);
  ActualiseState();  // the page counts EnsureVisible uses
  EnsureVisible(node);
  SetSelectedItem(node, notify);
  UpdateButtons();  // without notify no selection event does it
}

void MDirectoryTreeControl::SetSelectedPath(MString const& path, char notify) {
  MString relative = MPathFormat<0>::GetRelativePath(path, GetRootPath());
  // "/" shares no leading folder with any path, yet every absolute path lies below it.
  if (IsFileSystemRoot(GetRootPath()) && relative.GetLength() > 0 && relative[0].code == '/')
    relative = relative.GetSubString(1, relative.GetLength() - 1);
  SetSelectedSubPath(relative, notify);
}

void MDirectoryTreeControl::CreateButtons(MLayout* layout, char flat) {
  MTreeLock lock(*this, 1);
  if (!layout) {
    // The strip goes first, so that the rows and the scroll bar end above the buttons.
    layout = new MLayoutBottom(this);
    Layouts.Move(Layouts.GetCount() - 1, 0);
  }
  auto add = [&](char const* id, MContent const& content, void (MDirectoryTreeControl::*handler)(MOnNotifyParams&)) {
    auto* button = new MButton(this, MString(id), content);
    button->OnButtonClick.Add(this, handler);
    button->SetControlType(flat ? MControlType::NoBackground : MControlType::Button);
    button->SetupSizes();
    button->LayoutRatio.x = 0;
    layout->RegisterControl(*button);
    return button;
  };
  CreateButton =
      add("create", MContent(MTranslated("Create"), MContent::SingleLine), &MDirectoryTreeControl::OnDirectoryCreate);
  RenameButton =
      add("rename", MContent(MTranslated("Rename"), MContent::SingleLine), &MDirectoryTreeControl::OnDirectoryRename);
  DeleteButton =
      add("delete", MContent(MTranslated("Delete"), MContent::SingleLine), &MDirectoryTreeControl::OnDirectoryDelete);
  if (IsFileSystemRoot(GetRootPath()))
    add("root", MContent(MStdIcon::Directory, 0), &MDirectoryTreeControl::OnSelectRoot);
  UpdateButtons();
}

void MDirectoryTreeControl::CheckNewName(MString const& name) {
  // A name the tree would not offer would be made and then not shown.
  if (!MFile::IsValidEntryName(name) || !Node::IsOffered(name))
    MThrow(0, "Invalid directory name \"{0}\".", name);
}

MDirectoryTreeDynamic* MDirectoryTreeControl::GetSelectedFolder() {
  MTreeLock lock(*this, 0);
  return SelectedItem && SelectedItem != Root && IsInTree(SelectedItem) ? SelectedItem : nullptr;
}

MDirectoryTreeDynamic* MDirectoryTreeControl::GetCreateTarget() {
  MTreeLock lock(*this, 0);
  return SelectedItem && IsInTree(SelectedItem) ? SelectedItem : Root;
}

bool MDirectoryTreeControl::DropGone(Node* node) {
  MString message;
  {
    MTreeLock lock(*this, 1);
    if (!node || node == Root || !IsInTree(node)) return false;
    MString const path = node->GetPath();
    try {
      std::unique_ptr<MUserRights> const rights = MUserRights::ForInvokingUser();
      if (!IsGone(path)) return false;
    } catch (MException const&) {
      return false;
    }
    message = MStringFormatter(MTranslated("Directory \"{0}\" no longer exists.")).arg(path);
    DeleteItem(*node, 0);
  }
  FireNotify(OnSelect);
  ShowFailure(message, this);
  return true;
}

MDirectoryTreeControl::Offer MDirectoryTreeControl::GetOffer() {
  MTreeLock lock(*this, 0);
  Node* const target = GetCreateTarget();
  Node* const folder = GetSelectedFolder();
  Offer offer;
  try {
    std::unique_ptr<MUserRights> const rights = MUserRights::ForInvokingUser();
    std::string path;
    offer.create = target && MFileSystem::ToSystemPath(target->GetPath(), path) && MayWriteIn(path);
    struct stat entry;
    if (!folder || !MFileSystem::ToSystemPath(folder->GetPath(), path) || path.size() < 2 ||
        lstat(path.c_str(), &entry) != 0 || !MayTakeOut(path, entry))
      return offer;
    offer.rename = true;
    // Everything in it goes too; a link goes alone.
    offer.remove = S_ISLNK(entry.st_mode) || MayWriteIn(path);
  } catch (MException const&) {
    offer = Offer();  // nothing is offered with rights that cannot be taken
  }
  return offer;
}

void MDirectoryTreeControl::OnDirectoryCreate(MOnNotifyParams&) {
  if (DropGone(GetCreateTarget()) || !GetOffer().create) return;
  MString name;
  // Titled: the prompt is a window of its own, and a window without a title names nothing.
  if (!MShowEditText(MContent(MTranslated("Enter new directory name"), MContent::SingleLine), name, 1, this,
                     MTranslated("New directory")))
    return;
  name.CutOff();
  MString error, created, refreshed;
  {
    MTreeLock lock(*this, 1);
    // Without a selection the folder goes below the root, which is refreshed.
    Node* const parent = GetCreateTarget();
    if (!parent) return;
    refreshed = parent->GetSubPath();
    try {
      CheckNewName(name);
      std::unique_ptr<MUserRights> const rights = MUserRights::ForInvokingUser();
      created = MPathFormat<0>::AppendPath(parent->GetPath(), name);
      MFile::CreatePath(created);
    } catch (MException const& e) {
      error = e.message;
    }
  }
  ShowFailure(error, this);
  if (created.IsEmpty()) return;  // refused before the disk was touched
  MTreeLock lock(*this, 1);
  if (Node* parent = GetSubPathItem(refreshed, 0)) {
    // Its sub-items are read again: nothing may point into them any more.
    if (SelectedItem && IsBelow(SelectedItem, parent)) SelectedItem = parent;
    if (FirstVisibleItem && IsBelow(FirstVisibleItem, parent)) FirstVisibleItem = nullptr;
    parent->SetOpen(false);
    parent->SetOpen(true);
    parent->NodeFlags &= static_cast<unsigned char>(~(Node::Probed | Node::ProbedEmpty));
  }
  SetSelectedPath(created, 1);
  Actualise();
}

void MDirectoryTreeControl::OnDirectoryRename(MOnNotifyParams&) {
  Node* const node = GetSelectedFolder();
  if (!node || DropGone(node) || !GetOffer().rename) return;
  MString name = node->Name;
  MString const prompt = MStringFormatter(MTranslated("Rename directory \"{0}\" to")).arg(node->Name);
  if (!MShowEditText(MContent(prompt, MContent::SingleLine), name, 1, this, MTranslated("Rename directory"))) return;
  name.CutOff();
  MString error;
  {
    MTreeLock lock(*this, 1);
    // The prompt ran a modal loop: act only on the row it was asked for.
    if (GetSelectedFolder() != node) return;
    try {
      CheckNewName(name);
      std::unique_ptr<MUserRights> const rights = MUserRights::ForInvokingUser();
      MString const oldPath = node->GetPath();
      MFile::Rename(oldPath, MPathFormat<0>::AppendPath(MPathFormat<0>::ExtractPath(oldPath), name));
      node->Name = name;
      InvalidateItem(node);
    } catch (MException const& e) {
      error = e.message;
    }
  }
  ShowFailure(error, this);
}

void MDirectoryTreeControl::OnDirectoryDelete(MOnNotifyParams&) {
  Node* const node = GetSelectedFolder();
  if (!node || DropGone(node) || !GetOffer().remove) return;
  MString const question =
      MStringFormatter(MTranslated("Are you sure you want to delete directory \"{0}\" and all subdirectories?"))
          .arg(node->Name);
  if (!MShowYesNo(MContent(question, MContent::SingleLine), this, 0)) return;
  MString error;
  bool removed = false;
  {
    MTreeLock lock(*this, 1);
    if (GetSelectedFolder() != node) return;
    try {
      // Delete never follows a link: a linked folder loses the link, never its content.
      {
        std::unique_ptr<MUserRights> const rights = MUserRights::ForInvokingUser();
        MFile::Delete(node->GetPath(), 0);
      }
      removed = true;
      DeleteItem(*node, 0);
      Actualise();
    } catch (MException const& e) {
      error = e.message;
    }
  }
  if (error.IsEmpty()) FireNotify(OnSelect);
  // Removed by someone else while the question was open: that is what the user is told.
  if (!error.IsEmpty() && !removed && DropGone(node)) return;
  ShowFailure(error, this);
}

void MDirectoryTreeControl::OnSelectRoot(MOnNotifyParams&) {
  MTreeLock lock(*this, 1);
  RootPaths.Clear();
  VolumeIcons.clear();
  MStringList volumes;
  MFile::GetDriveList(volumes);
  for (int i = 0; i < volumes.GetCount(); ++i) RootPaths.Add(volumes[i]);
  int const n = volumes.GetCount();
  auto menu = std::make_unique<MMenu>(nullptr, MString());
  int number = n;
  for (SystemDir const& dir : SystemDirs) {
    RootPaths.Add(dir.kind < 0 ? MString("/") : MFile::SystemPath::Get(static_cast<MFile::SystemPath::Enum>(dir.kind)));
    menu->AddItem(new MMenuItem(MTranslated(dir.label), dir.icon, number++));
  }
  if (n > 0) menu->AddSeparator();
  for (int k = 0; k < n; ++k) {
    auto icon = std::make_unique<MBitmap>();
    MFile::GetFileIcon(volumes[k], *icon, 0);
    // A menu row is mark-up; a volume's path holds whatever its label says.
    MString const label = MMarkup::EscapeText(volumes[k]);
    if (!icon->IsEmpty() && icon->GetWidth() > 0 && icon->GetHeight() > 0) {
      menu->AddItem(new MMenuItem(label, *icon, k));
      VolumeIcons.push_back(std::move(icon));
    } else {
      menu->AddItem(new MMenuItem(label, MStdIcon::Save, k));
    }
  }
  menu->OnClose.Add(this, &MDirectoryTreeControl::OnSelectRootHandler);
  RootMenu = std::move(menu);
  RootMenu->ShowModal(this);
}

void MDirectoryTreeControl::OnSelectRootHandler(MOnNotifyParams& params) {
  // Only the current menu's own choice counts.
  if (!RootMenu || params.sender != static_cast<MObject*>(RootMenu.get()) || !RootMenu->ChosenItem) return;
  int const number = RootMenu->ResultID;
  if (number < 0 || number >= RootPaths.GetCount()) return;
  MString const path = RootPaths[number];
  SetRootPath(path, 1);
  MTreeLock lock(*this, 1);
  SetRootContent(path.IsEmpty() ? MTranslated("Root") : path);
  InvalidateItem(Root);
}

void MDirectoryTreeControl::SetItemHeight(int height) {
  MTreeLock lock(*this, 1);
  if (height == ItemHeight) return;
  ItemHeight = height;
  if (Window && Window->Flags.WindowInitialized) {
    SelectedItem = FirstVisibleItem = nullptr;
    Actualise();
    Invalidate();
  }
}

void MDirectoryTreeControl::Clear() {
  MTreeLock lock(*this, 1);
  delete Root;
  Root = SelectedItem = FirstVisibleItem = nullptr;
  Invalidate();
}

void MDirectoryTreeControl::DeleteItem(Node& node, char notify) {
  if (&node == Root) {
    FirstVisibleItem = nullptr;
    SetSelectedItem(nullptr, notify);
    if (OwnsRoot) delete Root;
    Root = nullptr;
  } else {
    Node* const parent = node.GetParent();
    // Checked before anything moves: a node its parent does not list changes nothing.
    int index = -1;
    if (parent) {
      auto const& siblings = parent->GetSubItems();
      for (int i = 0; i < siblings.GetCount() && index < 0; ++i)
        if (siblings[i] == &node) index = i;
    }
    if (index < 0) MThrowText(MString("Index out of range."), 0);
    if (SelectedItem == &node || IsBelow(SelectedItem, &node)) SetSelectedItem(node.GetPrevItem(), notify);
    if (FirstVisibleItem == &node || IsBelow(FirstVisibleItem, &node)) FirstVisibleItem = nullptr;
    node.Delete();
  }
  Actualise();
}

void MDirectoryTreeControl::Actualise() {
  MTreeControlT::Actualise();
  UpdateButtons();
}

void MDirectoryTreeControl::UpdateButtons() {
  MTreeLock lock(*this, 1);
  if (!CreateButton && !RenameButton && !DeleteButton) return;
  Offer const offer = GetOffer();
  Offered(CreateButton, offer.create);
  Offered(RenameButton, offer.rename);
  Offered(DeleteButton, offer.remove);
}

void MDirectoryTreeControl::OnSelectionChange(MOnNotifyParams&) { UpdateButtons(); }

#pragma once

// Directory tree tests: a tree rooted at a folder of a temporary sandbox (HOME and the system
// folders are redirected into it too), folders made from relative paths, and a snapshot of
// everything below the sandbox to prove a command changed nothing on disk.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "lists/MDirectoryTreeControl.h"
#include "tests/lists/TreeTestSupport.h"
#include "tests/support/MSandboxFolder.h"
#include "tests/support/MTestText.h"
#include "widgets/MEdit.h"
#include "widgets/MEditTextDialog.h"

namespace dirtest {

using Node = MDirectoryTreeDynamic;


// Every entry below root in order: its relative path, its kind and a link's target or a file's
// content.
inline std::string Snapshot(std::string const& root) {
  namespace fs = std::filesystem;
  std::string out;
  std::vector<std::string> lines;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    std::string line = fs::relative(it->path(), root).string();
    if (it->is_symlink())
      line += " -> " + fs::read_symlink(it->path()).string();
    else if (it->is_directory())
      line += "/";
    else {
      std::ifstream in(it->path(), std::ios::binary);
      line += " = " + std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  for (std::string const& line : lines) out += line + "\n";
  return out;
}

class DirectoryTreeFixture : public treetest::TreeFixture {
protected:
  void SetUp() override {
    TreeFixture::SetUp();
    std::filesystem::create_directories(sandbox.At("home"));
    std::filesystem::create_directories(sandbox.At("root"));
    std::filesystem::create_directories(sandbox.At("tree"));
    home_.emplace("HOME", sandbox.At("home").c_str());
    MSetSystemPathRootForTests(sandbox.M("root"));
  }
  void TearDown() override {
    MSetSystemPathRootForTests(MString());
    home_.reset();
    TreeFixture::TearDown();
  }

  // A tree over the sandbox's "tree" folder (or the given root), rows of 20 pixels, laid out.
  MDirectoryTreeControl& MakeDirectoryTree(char icons = 0, MString root = MString(), int height = 200) {
    if (root.IsEmpty()) root = sandbox.M("tree");
    auto* tree = new MDirectoryTreeControl(&window, MString("tree"), root, 0, icons);
    tree->ItemHeight = 20;
    tree->PixelItemHeight = true;
    Place(*tree, 216, height);
    return *tree;
  }
  // Makes the folders of the given paths below "tree".
  void Folders(std::initializer_list<char const*> paths) {
    for (char const* p : paths) std::filesystem::create_directories(sandbox.At(std::string("tree/") + p));
  }
  static Node* Item(MDirectoryTreeControl& tree, char const* subPath) {
    return tree.GetSubPathItem(Utf8(subPath), 0);
  }
  // The names of the loaded sub-items, comma-separated.
  static std::string Children(Node* node) {
    std::string out;
    for (int i = 0; i < node->GetSubItemCount(); ++i) out += (i ? "," : "") + Text(node->GetSubItemAt(i)->Name);
    return out;
  }
  // Answers the next text prompt with the text (any text, also one nobody can type) and a button.
  // Answers the next text prompt, noting its window's title (empty where it has no caption).
  void AnswerPrompt(MString const& text, char const* button = "Ok") {
    system.ScriptCall([this, text] {
      auto* dialog = dynamic_cast<MEditTextDialog*>(system.GetInnermostModalWindow());
      ASSERT_NE(dialog, nullptr) << "a text prompt";
      promptTitle = dialog->CaptionType == MCaptionType::None ? std::string() : Text(dialog->Caption);
      dialog->Editor->SetText(text);
    });
    system.ScriptClick(MString(), MString(button));
  }
  // Closes the next message box with its first button ("Yes", "Close") or its second ("No").
  void AnswerBox(int button) {
    system.ScriptClick(MString(), MStringFormatter(MString("Button{0}")).arg(button));
  }

  MTempFolder sandbox;
  std::string promptTitle;

private:
  std::optional<ScopedEnvironment> home_;
};

}  // namespace dirtest

#pragma once

// Tree control tests: the list style with the tree marks logged, a plain tree built from a table
// of paths, and a window on the headless system holding one tree.
#include <string>
#include <vector>

#include "lists/MTreeControl.h"
#include "tests/lists/ListTestSupport.h"

namespace treetest {

using listtest::E;

// A string copied into the MString (MString of a char const* keeps the pointer).
inline MString Copied(std::string text) { return MString(text.data()); }

// The list style, logging tree lines and crosses as well.
class TreeStyle : public listtest::ListStyle {
public:
  void PaintTreeControlParentCross(MControl&, MDrawer&, MRectT<int> const& rect, int x, int y, char open) override {
    crosses.push_back({rect, x, y, open});
  }
  void PaintTreeControlLine(MControl&, MDrawer&, int x1, int y1, int x2, int y2) override {
    lines.push_back(MRectT<int>(x1, y1, x2, y2));
  }
  void ClearLog() {
    items.clear();
    checks.clear();
    crosses.clear();
    lines.clear();
  }

  struct Cross {
    MRectT<int> rect;
    int x, y;
    char open;
  };
  std::vector<Cross> crosses;
  std::vector<MRectT<int>> lines;
};

template <class Item>
class TreeCounter : public MEventTarget {
public:
  void OnSelect(MOnNotifyParams&) { ++selects; }
  void OnScroll(MOnNotifyParams&) { ++scrolls; }
  void OnOpen(MOnItemParams<Item*>& p) { opened.push_back(p.item); }
  void OnCheck(MOnItemParams<Item*>& p) { checked.push_back(p.item); }
  void Clear() {
    selects = scrolls = 0;
    opened.clear();
    checked.clear();
  }
  int selects = 0, scrolls = 0;
  std::vector<Item*> opened, checked;
};

// A window 400 x 300 on the headless system; the tree under test sits at (10, 10) with a
// 16-pixel scroll bar, its client area at (0, 0) of its own coordinates.
class TreeFixture : public guitest::HeadlessFixture<TreeStyle> {
protected:
  void SetUp() override {
    RegisterWidgets();
    RegisterLists();
    guitest::OpenHeadlessWindow(system, window, MVector2DT<int>(400, 300));
  }

  // Rows of `rowHeight` pixels; the tree has an empty root until the test gives it one.
  template <class Tree = MTreeControl>
  Tree& MakeTree(int rowHeight = 20, bool scrollBar = true) {
    auto* tree = new Tree(&window, MString("tree"));
    tree->ItemHeight = rowHeight;
    tree->PixelItemHeight = true;
    if (!scrollBar) tree->ScrollBar->Flags.Visible = false;
    return *tree;
  }
  // Lays the tree out at (10, 10) with the given outer size (client: width - 16 by height).
  template <class Tree>
  void Place(Tree& tree, int width, int height) {
    tree.Position = tree.TotalPosition = MVector2DT<int>(10, 10);
    tree.Size = MVector2DT<int>(width, height);
    tree.ScrollBar->Size = tree.ScrollBar->MinimalSize = MVector2DT<int>(16, height);
    tree.InitializeAllControls();
  }
  template <class Tree>
  static int Key(Tree& tree, int key, E::Type type = E::KeyDown) {
    MSystemEventParams e;
    e.type = type;
    e.key = key;
    return tree.Event(e);
  }
  // A press (or double click) at a point of the tree's own coordinates.
  template <class Tree>
  static int Press(Tree& tree, int x, int y, E::Type type = E::LeftDown) {
    MSystemEventParams e;
    e.type = type;
    e.x = x + tree.TotalPosition.x;
    e.y = y + tree.TotalPosition.y;
    e.buttons = E::LeftButton;
    return tree.Event(e);
  }
  template <class Tree>
  static int Wheel(Tree& tree, int delta) {
    MSystemEventParams e;
    e.type = E::Wheel;
    e.x = tree.TotalPosition.x + 5;
    e.y = tree.TotalPosition.y + 5;
    e.wheel = delta;
    return tree.Event(e);
  }

  MControl window{nullptr, MString("w")};
};

// Builds a hierarchy of plain items from paths ("a", "a/b", ...; parents first) under an item
// with id "root"; every item starts open. Items are found again by path.
class PlainTree {
public:
  explicit PlainTree(std::vector<std::string> const& paths) : root(new MTreeControlItem) {
    root->Content.Change().Set(MString("root"));
    for (std::string const& path : paths) {
      std::size_t const slash = path.rfind('/');
      MTreeControlItem* parent = slash == std::string::npos ? root : (*this)[path.substr(0, slash)];
      auto* item = new MTreeControlItem;
      item->Content.Change().Set(Copied(path.substr(slash == std::string::npos ? 0 : slash + 1)));
      parent->AddSubItem(item);
      byPath.push_back({path, item});
    }
  }
  MTreeControlItem* operator[](std::string const& path) const {
    for (auto const& [p, item] : byPath)
      if (p == path) return item;
    return nullptr;
  }

  MTreeControlItem* root;  // handed to the tree, which owns it
  std::vector<std::pair<std::string, MTreeControlItem*>> byPath;
};

}  // namespace treetest

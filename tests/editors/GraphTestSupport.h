// The stage of the graph editor tests: a headless window of 720 x 420 holding one editor laid out
// over all of it, one pixel per unit, with opaque standard colours and the fixture font.
#pragma once

#include <string>
#include <vector>

#include "editors/MGraph.h"
#include "editors/MGraphEditor.h"
#include "editors/RegisterEditors.h"
#include "gui/MSystemEventParams.h"
#include "lists/RegisterLists.h"
#include "tests/richtext/ContentTestSupport.h"
#include "tests/support/MRecordingDrawer.h"
#include "tests/support/MTestText.h"
#include "widgets/RegisterWidgets.h"

namespace graphtest {

inline MColor const ShapeColor(200, 200, 200, 255);
inline MColor const BlueColor(0, 0, 255, 255);
inline MColor const RedColor(255, 0, 0, 255);

class GraphStyle : public rttest::FontStyle {
public:
  GraphStyle() { scale = 1; }
  MColor GetColor(MStdColor::Enum color, MControl*, MControlState::Set) override { return Pick(color); }
  static MColor Pick(MStdColor::Enum color) {
    switch (color) {
      case MStdColor::Shape:
        return ShapeColor;
      case MStdColor::Blue:
        return BlueColor;
      case MStdColor::Red:
        return RedColor;
      default:
        return MColor(0, 0, 0, 255);
    }
  }
};

// Records LineF as "LineF" with its end points (truncated) besides the recording drawer's calls.
class GraphDrawer : public mdtest::RecordingDrawer {
public:
  explicit GraphDrawer(MFont* font = nullptr) {
    defaultFont = font;
    for (int c : {MStdColor::Shape, MStdColor::Blue, MStdColor::Red})
      colors[c] = GraphStyle::Pick(static_cast<MStdColor::Enum>(c));
  }
  void LineF(MVector2DT<double> const& a, MVector2DT<double> const& b, LineParams const& p) override {
    calls.push_back({"LineF", {int(a.x), int(a.y), int(b.x), int(b.y)}, {p.width, 0, 0, 0}, p.color, p.op});
  }
};

// A layer that records what it is given and answers events with `answer`.
class ProbeGraph : public MGraph {
public:
  int Event(MGraphEditor&, MSystemEventParams const& e) override {
    events.push_back(int(e.type));
    return answer;
  }
  int GetCursor(MGraphEditor&, MVector2DT<int> const&, MCursor**) override {
    ++cursorRequests;
    return cursor;
  }
  void Paint(MGraphEditor& editor, MDrawer& drawer) override {
    ++paints;
    drawer.FillRectangle(editor.Field, MColor(1, 2, 3, 255), 1);
  }
  void Zoomed(MGraphEditor&) override { ++zooms; }
  bool SaveState(MXmlItem& item) override;
  void LoadState(MXmlItem& item) override;
  void GetHelpInfo(MXmlItem& item) override;

  std::vector<int> events;
  int answer = 0;
  int cursor = -1;
  int cursorRequests = 0;
  int paints = 0;
  int zooms = 0;
  int saved = 0;   // written by SaveState as "v"
  int loaded = -1; // read by LoadState from "v"
  char const* helpName = nullptr;
};

class EditorTest : public guitest::HeadlessFixture<GraphStyle> {
protected:
  void SetUp() override {
    RegisterWidgets();
    RegisterLists();
    RegisterEditors();
    guitest::OpenHeadlessWindow(system, window, MVector2DT<int>(720, 420));
    editor = new MGraphEditor(&window, MString("graph"));
    Lay();
  }
  // Lays the editor out over the whole window.
  void Lay() {
    editor->Position = MVector2DT<int>(0, 0);
    editor->Size = window.Size;
    editor->InitializeClientRect();
    editor->ActualiseTotalPosition();
    editor->InitializeAllControls();
  }
  // An input record at a point of the editor.
  static MSystemEventParams Input(std::uint32_t type, int x, int y, std::uint8_t buttons = 0) {
    MSystemEventParams e;
    e.type = type;
    e.x = x;
    e.y = y;
    e.buttons = buttons;
    return e;
  }
  static MSystemEventParams Key(std::uint32_t type, int key) {
    MSystemEventParams e;
    e.type = type;
    e.key = key;
    return e;
  }
  // The control point at fractions of the current field and view.
  MVector2DT<int> At(double fx, double fy) const {
    MVector2DT<double> const p = editor->FractionsToPoint(MVector2DT<double>(fx, fy));
    return MVector2DT<int>(int(p.x), int(p.y));
  }

  MControl window{nullptr, MString("w")};
  MGraphEditor* editor = nullptr;
};

// The control with the id in the subtree (the root included), depth first, or null.
inline MControl* FindControl(MControl& root, std::string const& id) {
  if (Text(root.ID) == id) return &root;
  for (int i = 0; i < root.Children.GetCount(); ++i)
    if (MControl* found = FindControl(*root.Children[i], id)) return found;
  return nullptr;
}

}  // namespace graphtest

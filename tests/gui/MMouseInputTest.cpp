// The records mouse input becomes, whatever window system reported it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "GuiTestSupport.h"
#include "core/MEventBase.h"
#include "gui/MControl.h"
#include "gui/MMouseInput.h"
#include "gui/MSystemEventParams.h"

namespace {

using E = MSystemEventParams;

struct MouseRecord {
  std::uint32_t type;
  int x, y;
  int buttons;
  int wheel;
  bool operator==(MouseRecord const&) const = default;
};

std::ostream& operator<<(std::ostream& out, MouseRecord const& r) {
  return out << "{type " << r.type << " at " << r.x << "," << r.y << ", buttons 0x" << std::hex << r.buttons
             << std::dec << ", wheel " << r.wheel << "}";
}

// The window itself takes the mouse (it has no children); it answers double clicks as told and
// queues its change on every press.
class MouseWindow : public MControl {
public:
  using MControl::MControl;
  int Event(MSystemEventParams const& e) override {
    if (e.type > E::Wheel) return 0;
    seen.push_back({e.type, e.x, e.y, e.buttons, e.wheel});
    if (e.type <= E::MiddleDown) ExecuteOnChange();
    return e.type >= E::LeftDoubleClick && e.type <= E::MiddleDoubleClick ? takeDoubleClicks : 0;
  }
  std::vector<MouseRecord> seen;
  int takeDoubleClicks = 0;
};

class MouseChangeCounter : public MEventTarget {
public:
  void OnChanged(MOnNotifyParams&) { ++changes; }
  int changes = 0;
};

class MouseInputTest : public guitest::HeadlessFixture<> {};

TEST_F(MouseInputTest, InputBecomesItsRecordsAndALeftPressRunsWhatItQueued) {
  struct Case {
    char const* what;
    std::vector<MMouseInput> inputs;
    int takeDoubleClicks;
    std::vector<MouseRecord> records;
    int answer;      // of the last input
    int changesRun;  // the presses' queued changes that ran before the inputs returned
  };
  using K = MMouseInput;
  auto at = [](K::Kind kind, int button, bool doubleClick, std::uint8_t buttons, int wheel = 0) {
    return MMouseInput{kind, button, doubleClick, buttons, 3, 4, wheel};
  };
  // The control core answers presses (they focus and capture), sends a release only to the
  // control that captured the press and folds the buttons it holds into the record.
  std::vector<Case> const cases = {
      {"a move", {at(K::Move, 0, false, 0x01)}, 0, {{9, 3, 4, 0x01, 0}}, 0, 0},
      {"a left press", {at(K::Press, 0, false, 0x41)}, 0, {{0, 3, 4, 0x41, 0}}, 1, 1},
      {"a right press queues and leaves", {at(K::Press, 1, false, 0x04)}, 0, {{1, 3, 4, 0x04, 0}}, 1, 0},
      {"a middle press and release",
       {at(K::Press, 2, false, 0x02), at(K::Release, 2, false, 0)},
       0,
       {{2, 3, 4, 0x02, 0}, {5, 3, 4, 0x02, 0}},
       0,
       0},
      {"a double click taken", {at(K::Press, 0, true, 0x01)}, 1, {{6, 3, 4, 0x01, 0}}, 1, 0},
      {"a double click not taken: the press follows",
       {at(K::Press, 0, true, 0x01)},
       0,
       {{6, 3, 4, 0x01, 0}, {0, 3, 4, 0x01, 0}},
       1,
       1},
      {"a right double click not taken",
       {at(K::Press, 1, true, 0x04)},
       0,
       {{7, 3, 4, 0x04, 0}, {1, 3, 4, 0x04, 0}},
       1,
       0},
      {"a wheel step", {at(K::Wheel, 0, false, 0x10, -120)}, 0, {{10, 3, 4, 0x10, -120}}, 0, 0},
      {"a wheel without delta", {at(K::Wheel, 0, false, 0)}, 0, {}, 0, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    MouseWindow window(nullptr, "w");
    window.Size = MVector2DT<int>(10, 10);
    MouseChangeCounter counter;
    window.OnChange.Add(&counter, &MouseChangeCounter::OnChanged);
    window.takeDoubleClicks = c.takeDoubleClicks;
    int answer = -1;
    for (MMouseInput const& input : c.inputs) answer = MDispatchMouseInput(window, input);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(window.seen, c.records);
    EXPECT_EQ(counter.changes, c.changesRun);
    MEventProcessor::Global.ExecuteEvents();
  }
}

TEST_F(MouseInputTest, AWindowBelowAModalOneGetsReleasesOnly) {
  MouseWindow window(nullptr, "w");
  window.Size = MVector2DT<int>(10, 10);
  EXPECT_EQ(MDispatchMouseInput(window, MMouseInput{MMouseInput::Press, 0, false, 0x01, 1, 1, 0}), 1);
  MControl dialog(nullptr, "dialog");
  dialog.Size = MVector2DT<int>(10, 10);
  dialog.OwnerWindow = &window;
  window.DependentWindows.Add(&dialog);
  dialog.Flags.Modal = true;
  // Swallowed, and answered as handled.
  EXPECT_EQ(MDispatchMouseInput(window, MMouseInput{MMouseInput::Move, 0, false, 0x01, 2, 2, 0}), 1);
  // The press that began before the modal window opened is finished.
  MDispatchMouseInput(window, MMouseInput{MMouseInput::Release, 0, false, 0, 2, 2, 0});
  EXPECT_EQ(window.seen, (std::vector<MouseRecord>{{0, 1, 1, 0x01, 0}, {3, 2, 2, 0, 0}}));
  window.DependentWindows.Clear();
  dialog.OwnerWindow = nullptr;
}

}  // namespace

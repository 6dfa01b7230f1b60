/*
 * Tests controls that show and edit one value or an interval of two: the plain control, vertical
 * dragging, trackers, knobs, value buttons and switchers. A test binds an int, a double or a
 * step-recording value to a control, gives it a known place in a headless window and sends
 * simulated mouse, wheel and key input. It then reads the bound number, the shown text or the
 * recorded drawing calls. User edits queue their change events, so the shared listener's count is
 * read after the queue has run. Loading a state fires at once instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/MEventBase.h"
#include "core/MSynchronizationObject.h"
#include "gui/MRenderer.h"
#include "gui/MSystemEventParams.h"
#include "gui/MWindows.h"
#include "gui/MXmlLoader.h"
#include "io/MXmlItem.h"
#include "tests/richtext/ContentTestSupport.h"
#include "tests/support/MRecordingDrawer.h"
#include "tests/support/MTestText.h"
#include "tests/widgets/ValueTestSupport.h"
#include "widgets/MButton.h"
#include "widgets/MControlValueVerticalDragging.h"
#include "widgets/MKnob.h"
#include "widgets/MSwitcher.h"
#include "widgets/MEditTextDialog.h"
#include "widgets/MTracker.h"
#include "widgets/MValueButton.h"
#include "widgets/MValueNumber.h"
#include "tests/widgets/WidgetWindowTest.h"
#include "widgets/RegisterWidgets.h"

namespace {

using E = MSystemEventParams;
using valuetest::ContentText;
using valuetest::Parse;

// Counts change events.
class ControlValueListener : public MEventTarget {
public:
  void OnChange(MOnNotifyParams&) { ++changes; }
  int changes = 0;
};

// A value with n available values that records the steps it is given and moves its ratio by
// 1/1000 per step.
class StepValue : public valuetest::RatioValue {
public:
  explicit StepValue(int n, double ratio = 0.5) : RatioValue(n, ratio) {}
  // The count is logged before the clamp, so steps shows what a control asked for even when the
  // ratio is already at 0 or 1. A count of 5 at ratio 0.5 logs 5 and asks for 0.505.
  bool Increase(int count) override {
    steps.push_back(count);
    return SetRatio(std::clamp(ratio + count / 1000.0, 0.0, 1.0));
  }

  std::vector<int> steps;
};

// An integer 0..100 in its own slot, as the registry makes values.
class OwnInt : public MValueInt {
public:
  OwnInt() : MValueInt(MTypeStorage<int, int>(0), 0, 100) {}
};

// A style that gives trackers a plain geometry: the ratio is x over a 40-pixel track, and the
// button area is what a test sets.
class SliderStyle : public rttest::FontStyle {
public:
  // A 40-pixel track has positions 0 to 39, so dividing by 39 puts the last pixel at exactly 1.
  // With a value of 0..39 the number then equals the pointer's x within the control, which the
  // tracker tests rely on.
  double GetTrackerRatio(MTracker&, int position) override { return position / 39.0; }
  MRectT<int> GetTrackerButtonArea(MTracker&) override { return buttonArea; }
  // Rectangles here include their right and bottom edges, so -1 after 0 is an empty area that no
  // point falls into.
  MRectT<int> buttonArea{0, 0, -1, -1};
};

class ControlValueTest : public widgettest::WindowTest<SliderStyle> {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The fixture is built anew for each test while the loader's registry is static and outlives
    // it, so this flag keeps the type to one registration per process.
    static bool registered = false;
    if (!registered) {
      MControl::XmlLoader.RegisterValue<OwnInt>("testownint");
      registered = true;
    }
  }
  // Puts the control at (50, 50) of the window, 40 x 20, and listens to its changes.
  template <class T>
  T& Placed(T& control, bool listen = true) {
    // The geometry is written by hand, so these fields have to agree with each other. The position
    // is in window coordinates and the rectangles are in the control's own: a press at window (60,
    // 55) reaches the control at (10, 5). The edges are inclusive, hence 39 and 19 for a size of
    // 40 x 20.
    control.TotalPosition = control.Position = MVector2DT<int>(50, 50);
    control.Size = MVector2DT<int>(40, 20);
    control.VisibleRect = control.ControlRect = control.ClientRect = MRectT<int>(0, 0, 39, 19);
    if (listen) control.OnChange.Add(&listener, &ControlValueListener::OnChange);
    return control;
  }
  MControlValueVerticalDragging& Dragger(MValue* value, bool listen = true) {
    return Placed(*new MControlValueVerticalDragging(&window, MString("v"), value, 1), listen);
  }
  // The buttons mask carries held mouse buttons and modifier keys together, as in E::LeftButton |
  // E::ControlKey. The coordinates are those of the window, not of the control.
  int Send(E::Type type, int x, int y, unsigned char buttons = 0, int wheel = 0) {
    MSystemEventParams record;
    record.type = type;
    record.x = x;
    record.y = y;
    record.buttons = buttons;
    record.wheel = wheel;
    return system.SendInput(window, record);
  }
  // Queued change events delivered so far.
  int Changes() {
    // Change events of user edits wait in the global queue, so it is run before the count is read.
    // The count is then zeroed, so a call reports what came since the previous one, summed over
    // the controls placed with this listener.
    MEventProcessor::Global.ExecuteEvents();
    int const n = listener.changes;
    listener.changes = 0;
    return n;
  }
  static std::string Shown(MControlContent& control) { return ContentText(control.GetContent()); }
  static int Alignment(MControlContent& control) { return control.GetContent().Data().textAlignment.GetValue(); }

  ControlValueListener listener;
};

// ---- the value and its interval ----

TEST_F(ControlValueTest, ContentFollowsTheValueAndReversedIntervalsSwap) {
  MControlValue& none = Placed(*new MControlValue(&window, MString("n")));
  EXPECT_EQ(Shown(none), "");
  none.Actualise();
  // The alignment depends on whether there is something to show: 24 without a value, 25 with a
  // single value or an interval.
  EXPECT_EQ(Alignment(none), 24);
  EXPECT_EQ(ContentText(none.GetLabelContent()), "");

  int single = 42;
  MControlValue& one = Placed(*new MControlValue(&window, MString("s"), new MValueInt(&single, 0, 100), 1));
  EXPECT_EQ(Shown(one), "42");
  EXPECT_EQ(Alignment(one), 25);

  int low = 80, high = 20;
  // The constructor exchanges the numbers behind the two values, so 80 and 20 become low 20 and
  // high 80 before anything is shown.
  MControlValue& pair = Placed(
      *new MControlValue(&window, MString("i"), new MValueInt(&low, 0, 100), 1, new MValueInt(&high, 0, 100), 1));
  EXPECT_EQ(low, 20);
  EXPECT_EQ(high, 80);
  EXPECT_EQ(Shown(pair), "20 .. 80");
  EXPECT_EQ(Alignment(pair), 25);
  // Assigning the int goes past the control, so Actualise has to reread it. The ends are then 90
  // and 80 and come back in order as 80 .. 90.
  low = 90;
  pair.Actualise();
  EXPECT_EQ(Shown(pair), "80 .. 90") << "the smaller end first";
}

TEST_F(ControlValueTest, UserChangesFireTheChangeEventOnlyWhenTheValueMoved) {
  int v = 10, m = 60;
  auto* value = new MValueInt(&v, 0, 100);
  MControlValue& c = Placed(*new MControlValue(&window, MString("c"), value, 1, new MValueInt(&m, 0, 100), 1));
  // The defaults are the numbers held at construction, 10 and 60. These direct assignments fire no
  // event, so the single event counted below is Default's, one for both ends together.
  v = 30;
  m = 70;
  c.Default();
  EXPECT_EQ(v, 10);
  EXPECT_EQ(m, 60);
  EXPECT_EQ(Shown(c), "10 .. 60");
  EXPECT_EQ(Changes(), 1);
  c.Default();
  EXPECT_EQ(Changes(), 0) << "nothing changed";

  // A second argument of 1 picks the maximum; without it the call acts on the value. Clamping
  // turns 1.5 into ratio 1, so 100, and -2 into ratio 0.
  c.SetRatio(1.5, 1);
  EXPECT_EQ(m, 100) << "the ratio is clamped";
  c.SetRatio(-2);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(Changes(), 2);
  // Neither call moves anything: one has a count of zero, the other sets ratio 0 on a value
  // already at 0. So no event may follow.
  c.Increase(0);
  c.SetRatio(0);
  EXPECT_EQ(Changes(), 0);
  c.Increase(-8, 1);
  EXPECT_EQ(m, 98);  // integer values step a quarter of the count
  EXPECT_EQ(Shown(c), "0 .. 98");
  EXPECT_EQ(Changes(), 1);

  // The maximum's operations without a maximum touch nothing.
  int solo = 5;
  MControlValue& single = Placed(*new MControlValue(&window, MString("s"), new MValueInt(&solo, 0, 100), 1));
  single.Increase(4, 1);
  single.SetRatio(1, 1);
  EXPECT_EQ(solo, 5);
  EXPECT_EQ(Changes(), 0);
  // Neither do the operations without a value.
  MControlValue& empty = Placed(*new MControlValue(&window, MString("e")));
  empty.Increase(3);
  empty.Default();
  empty.SetRatio(0.5);
  empty.CycleValue(1);
  EXPECT_EQ(Changes(), 0);
}

TEST_F(ControlValueTest, CycleValueWrapsThroughTheAvailableValues) {
  int v = 0;
  MControlValue& c = Placed(*new MControlValue(&window, MString("c"), new MValueInt(&v, 0, 4), 1));
  ASSERT_TRUE(c.CanShowValueSetMenu());
  // There are five values, 0 to 4, so the result is the old value plus the step modulo 5, brought
  // into 0..4. From 2, a step of -7 gives -5 and so 0. From 0, a step of -2000000003 gives -3
  // modulo 5 and so 2. The huge steps must not upset the wrap.
  struct Step {
    int step, expected;
  } const steps[] = {{-1, 4}, {+1, 0}, {+2, 2}, {-7, 0}, {-2000000003, 2}, {2000000000, 2}};
  for (Step const& s : steps) {
    c.CycleValue(s.step);
    EXPECT_EQ(v, s.expected) << s.step;
  }
  // Six calls give six events. The last one counts too, though 2000000000 is a multiple of 5 and
  // leaves the value at 2.
  EXPECT_EQ(Changes(), 6);

  double d = 0.5;
  MControlValue& continuous = Placed(*new MControlValue(&window, MString("d"), new MValueDouble(&d, 0, 1), 1));
  EXPECT_FALSE(continuous.CanShowValueSetMenu()) << "no available values";
  int a = 1, b = 2;
  MControlValue& interval =
      Placed(*new MControlValue(&window, MString("i"), new MValueInt(&a, 0, 4), 1, new MValueInt(&b, 0, 4), 1));
  EXPECT_FALSE(interval.CanShowValueSetMenu()) << "an interval";
  interval.CycleValue(1);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(Changes(), 0);
}

TEST_F(ControlValueTest, SavedStateRoundTripsAndSelectedIsClamped) {
  int low = 20, high = 70;
  MControlValue& pair = Placed(
      *new MControlValue(&window, MString("i"), new MValueInt(&low, 0, 100), 1, new MValueInt(&high, 0, 100), 1));
  MXmlItem saved;
  // The value's state goes into the item's own attribute and the maximum's into a MaxValue
  // sub-item. Both ints are overwritten afterwards, so the numbers checked after LoadState can
  // have come from the item alone.
  EXPECT_TRUE(pair.SaveState(saved));
  EXPECT_EQ(Text(saved.GetAttribute(MString("value"), MString("-"))), "20");
  MXmlItem* maxItem = saved.GetExistingSubItem(MString("MaxValue"));
  ASSERT_NE(maxItem, nullptr);
  EXPECT_EQ(Text(maxItem->GetAttribute(MString("value"), MString("-"))), "70");
  low = 1;
  high = 2;
  pair.LoadState(saved);
  EXPECT_EQ(low, 20);
  EXPECT_EQ(high, 70);
  EXPECT_EQ(Shown(pair), "20 .. 70");
  // Read straight from the listener, without Changes(), to show that LoadState does not wait for
  // the queue. That is why the count is zeroed by hand.
  EXPECT_EQ(listener.changes, 1) << "the change event runs at once";
  listener.changes = 0;

  MXmlItem noMaximum;
  Parse(noMaximum, R"(<state value="30"/>)");
  pair.LoadState(noMaximum);
  EXPECT_EQ(low, 30);
  EXPECT_EQ(high, 70) << "a missing maximum item restores the maximum's default";
  high = 90;
  pair.SetDefaultState();
  EXPECT_EQ(low, 20);
  EXPECT_EQ(high, 70);
  // One event comes from loading the state without a maximum and one from SetDefaultState,
  // although the latter moves both ends.
  EXPECT_EQ(listener.changes, 2);
  listener.changes = 0;

  int v = 2;
  MControlValue& five = Placed(*new MControlValue(&window, MString("f"), new MValueInt(&v, 0, 4), 1));
  // The selected attribute wins over value: with value 3 and selected 1 the result is 1. It
  // chooses among the five available values, so 9 ends at 4 and -3 at 0. A number such as
  // 99999999999 does not fit a 32-bit int and must still clamp to the end its sign points to,
  // rather than wrap.
  struct Case {
    char const* selected;
    int expected;
  } const cases[] = {{"9", 4}, {"-3", 0}, {"1", 1}, {"99999999999", 4}, {"-99999999999", 0}};
  for (Case const& c : cases) {
    MXmlItem state;
    Parse(state, std::string("<state value=\"3\" selected=\"") + c.selected + "\"/>");
    five.LoadState(state);
    EXPECT_EQ(v, c.expected) << c.selected;
    EXPECT_EQ(Shown(five), std::to_string(c.expected));
  }

  // A value without available values ignores "selected" and loads nothing else.
  double d = 0.25;
  MControlValue& continuous = Placed(*new MControlValue(&window, MString("d"), new MValueDouble(&d, 0, 1), 1));
  MXmlItem state;
  Parse(state, R"(<state value="0.75" selected="1"/>)");
  continuous.LoadState(state);
  EXPECT_EQ(d, 0.25);
}

TEST_F(ControlValueTest, DefinitionMakesOwnedValuesAndKeepsABorrowedOne) {
  MControlValue& c = Placed(*new MControlValue(&window, MString("c")));
  MXmlItem definition;
  // Both ends are made through the type name registered in SetUp, and the control owns them. They
  // arrive reversed, 30 and then 10, so loading has to order them as the constructor does.
  Parse(
      definition,
      R"(<valuecontrol id="gain"><value type="testownint" value="30"/><maxvalue type="testownint" value="10"/></valuecontrol>)");
  c.LoadDefinition(definition);
  EXPECT_EQ(Text(c.ID), "gain");
  ASSERT_NE(c.Value, nullptr);
  ASSERT_NE(c.MaxValue, nullptr);
  EXPECT_TRUE(c.ValueOwned && c.MaxValueOwned);
  EXPECT_EQ(Shown(c), "10 .. 30") << "put in order at once";

  // Owned values are replaced (the sanitizer build sees the old ones freed); an unknown type
  // leaves that end empty.
  Parse(definition, R"(<valuecontrol><value type="testownint" value="5"/><maxvalue type="nothing"/></valuecontrol>)");
  c.LoadDefinition(definition);
  EXPECT_EQ(c.MaxValue, nullptr);
  EXPECT_EQ(Shown(c), "5");

  int borrowed = 7;
  MValueInt own(&borrowed, 0, 100);
  // The 0 leaves ownership with the test, since own lives on the stack and must not be freed by
  // the control. The SetValue call with owned further down replaces it before it goes out of
  // scope.
  c.SetValue(&own, 0);
  EXPECT_EQ(Shown(c), "7");
  Parse(definition, R"(<valuecontrol/>)");
  c.LoadDefinition(definition);
  EXPECT_EQ(c.Value, &own) << "a borrowed value stays when nothing replaces it";
  EXPECT_FALSE(c.ValueOwned);
  auto* owned = new MValueInt(&borrowed, 0, 100);
  c.SetValue(owned, 1);
  c.SetValue(owned, 1);  // the same value again is kept, not freed
  EXPECT_EQ(c.Value, owned);
  EXPECT_EQ(Shown(c), "7");
}

// ---- painting ----

// Notes the control's upper-case flag whenever the content asks for a font.
class CaseDrawer : public mdtest::RecordingDrawer {
public:
  // Notes the state in force during the paint and then passes the request on. The flag and the
  // font are back to their old settings when Paint returns, so a check made afterwards could not
  // tell what the text was drawn with. Without a control nothing is noted.
  MFont* GetFont(MStdFont::Enum font) override {
    if (control) upperCase.push_back(control->Flags.UpperCaseText);
    if (control) fonts.push_back(control->Font);
    return RecordingDrawer::GetFont(font);
  }
  MControl* control = nullptr;
  std::vector<bool> upperCase;
  std::vector<int> fonts;
};

TEST_F(ControlValueTest, PaintDrawsTheRatioBarThenTheTextInItsOwnCase) {
  // The expected right edge is inclusive over 40 pixels: 0.5 gives 20, 0.49 gives 19, and 1.0
  // stops at the last pixel, 39. Ratio 0 still leaves a bar one pixel wide, at x 0. It takes a
  // level of 0 to remove the bar.
  struct Case {
    double ratio;
    unsigned char level;
    int right;  // -2 for no bar
  } const cases[] = {{0.5, 50, 20}, {0.49, 50, 19}, {0.0, 50, 0}, {1.0, 255, 39}, {0.5, 0, -2}};
  for (Case const& c : cases) {
    auto* value = new StepValue(0, c.ratio);
    MControlValue& control = Placed(*new MControlValue(&window, MString("p"), value, 1));
    control.BarLevel = c.level;
    control.Flags.UpperCaseText = true;
    CaseDrawer drawer;
    drawer.control = &control;
    drawer.defaultFont = &style.font;
    drawer.colors[MStdColor::Shape] = MColor(10, 20, 30, 199);
    drawer.colors[MStdColor::Text] = MColor(0, 0, 0, 255);
    control.Paint(drawer);
    ASSERT_FALSE(drawer.calls.empty());
    if (c.right == -2) {
      EXPECT_NE(drawer.calls[0].name, "Fill") << "no bar at level 0";
    } else {
      ASSERT_EQ(drawer.calls[0].name, "Fill") << c.ratio;
      EXPECT_EQ(drawer.calls[0].rect, MRectT<int>(0, 0, c.right, 19)) << c.ratio;
      // The bar's alpha is the colour's own, scaled by the level with integer division. Level 50
      // gives 200 * 50 / 256 = 39, and level 255 gives 51000 / 256 = 199, the full alpha of the
      // Shape colour set above.
      EXPECT_EQ(drawer.calls[0].color, MColor(10, 20, 30, static_cast<unsigned char>(200 * c.level / 256)));
      EXPECT_EQ(drawer.calls[0].op, MColorOp::AlphaBlend);
    }
    EXPECT_EQ(drawer.calls.back().name, "Text");
    ASSERT_FALSE(drawer.upperCase.empty());
    for (bool upper : drawer.upperCase) EXPECT_FALSE(upper) << "the value's text keeps its own case";
    EXPECT_TRUE(control.Flags.UpperCaseText) << "restored after the paint";
    delete &control;
  }
}

// ---- dragging, wheel and keys ----

TEST_F(ControlValueTest, VerticalDragStepsByModifierAndButton) {
  // The pointer goes up 10 pixels, from y 60 to y 50, and one step moves this value by 1. The
  // plain left button makes four steps a pixel, so 1040; Control or the middle button makes one,
  // so 1010.
  struct Case {
    char const* name;
    E::Type press, release;
    unsigned char buttons;
    double expected;
  } const cases[] = {
      {"left", E::LeftDown, E::LeftUp, E::LeftButton, 1040},
      {"left with Control", E::LeftDown, E::LeftUp, E::LeftButton | E::ControlKey, 1010},
      {"middle", E::MiddleDown, E::MiddleUp, E::MiddleButton, 1010},
  };
  for (Case const& c : cases) {
    double d = 1000;
    auto& control = Dragger(new MValueDouble(&d, 0, 2000));
    ASSERT_EQ(control.PixelsPerStep, 1);
    Send(c.press, 60, 60, c.buttons);
    EXPECT_TRUE(control.Dragging) << c.name;
    Send(E::MouseMove, 60, 50, c.buttons);
    EXPECT_EQ(d, c.expected) << c.name;
    // A drag puts the pointer back to the press point after a move, so the next move is measured
    // from y 60 again. The y values in the later drag tests make sense only with this in mind.
    MVector2DT<int> pointer;
    system.GetWindowMouseCursorPos(window, pointer);
    EXPECT_EQ(pointer, MVector2DT<int>(60, 60)) << c.name << ": the pointer is put back";
    Send(c.release, 60, 60, 0);
    EXPECT_FALSE(control.Dragging) << c.name;
    Send(E::MouseMove, 60, 40, 0);
    EXPECT_EQ(d, c.expected) << c.name << ": no drag after the release";
    EXPECT_EQ(Changes(), 1) << c.name;
    // The next case places its control on the same pixels, so this one is deleted first to leave
    // the input to the new one.
    delete &control;
  }
}

TEST_F(ControlValueTest, FewValuesNeedLongerDragsAndLeftoverPixelsCarry) {
  // The fewer the available values, the more pixels a step takes: 9 for two values, 7 for fifty, 1
  // for ninety-nine. A count of 0 stands for a value without such a list, which is dragged at the
  // finest setting of 1 pixel.
  struct Count {
    int n, pixels;
  } const counts[] = {{2, 9}, {50, 7}, {99, 1}, {100, 1}, {1, 10}, {0, 1}};
  for (Count const& c : counts) {
    MControlValueVerticalDragging control(&window, MString("c"), new StepValue(c.n), 1);
    EXPECT_EQ(control.PixelsPerStep, c.pixels) << c.n;
  }

  auto* value = new StepValue(2);
  auto& control = Dragger(value);
  // With two values a step costs 9 pixels, and each distance counts from y 60. 13 up makes a step
  // and leaves 4, 5 more complete the next 9, and 8 wait for 1 more. 20 down makes two steps back
  // and leaves -2, which 7 more down turn into -9 and one more step. The left button makes single
  // steps here, not the four of the one-pixel setting.
  Send(E::LeftDown, 60, 60, E::LeftButton);
  Send(E::MouseMove, 60, 47, E::LeftButton);  // 13 pixels: one step, 4 left over
  Send(E::MouseMove, 60, 55, E::LeftButton);  // 4 + 5
  Send(E::MouseMove, 60, 52, E::LeftButton);  // 8: no step yet
  Send(E::MouseMove, 60, 59, E::LeftButton);  // 8 + 1
  Send(E::MouseMove, 60, 80, E::LeftButton);  // 20 down: two steps back, 2 pixels owed
  Send(E::MouseMove, 60, 67, E::LeftButton);  // -2 - 7
  EXPECT_EQ(value->steps, (std::vector<int>{1, 1, 1, -2, -1}));
  Send(E::LeftUp, 60, 60, 0);
  EXPECT_FALSE(control.Dragging);
}

TEST_F(ControlValueTest, EscapeDuringADragRestoresTheStartAndTheDragGoesOn) {
  // The left button makes four steps a pixel: 20 pixels give 1080, and after Escape the 5 pixels
  // from y 60 to y 55 give 1020. The middle button makes one step a pixel, so 1020 and then 1005.
  // The first 20 pixels leave nothing behind.
  struct Case {
    E::Type press;
    unsigned char held;
    double first, second;  // after 20 pixels, and after 5 more
  } const cases[] = {{E::LeftDown, E::LeftButton, 1080, 1020}, {E::MiddleDown, E::MiddleButton, 1020, 1005}};
  for (Case const& c : cases) {
    double d = 1000;
    auto& control = Dragger(new MValueDouble(&d, 0, 2000));
    Send(c.press, 60, 60, c.held);
    Send(E::MouseMove, 60, 40, c.held);
    EXPECT_EQ(d, c.first);
    system.PressKey(window, 27, 0);
    EXPECT_EQ(d, 1000);
    EXPECT_TRUE(control.Dragging);
    Send(E::MouseMove, 60, 55, c.held);
    EXPECT_EQ(d, c.second) << "the drag goes on from the restored value";
    system.PressKey(window, 8, 0);  // Backspace does the same
    EXPECT_EQ(d, 1000);
    // The two moves and the two restoring keys fire one event apiece.
    EXPECT_EQ(Changes(), 4);
    delete &control;
  }
}

TEST_F(ControlValueTest, WheelAndKeysStepTheValue) {
  double d = 1000;
  auto& control = Dragger(new MValueDouble(&d, 0, 2000));
  // 120 wheel units make a step, and a smaller turn still counts as one in its own direction: 60
  // gives +1, -119 gives -1 and -360 gives -3. Zero moves nothing.
  struct Turn {
    int wheel;
    double expected;
  } const turns[] = {{60, 1001}, {240, 1003}, {-60, 1002}, {-119, 1001}, {-360, 998}, {0, 998}};
  for (Turn const& t : turns) {
    Send(E::Wheel, 60, 60, 0, t.wheel);
    EXPECT_EQ(d, t.expected) << t.wheel;
  }

  control.SetFocus();
  ASSERT_TRUE(control.IsFocused());
  // An arrow makes 10 steps, or 1 with Control, so 998 goes to 988, 987, 997 and back to 998. The
  // bare codes 1 and 4 jump to the ends of the range, here 0 and 2000.
  struct Key {
    int key;
    unsigned char modifiers;
    double expected;
  } const keys[] = {{E::KeyCodeLeft, 0, 988},
                    {E::KeyCodeDown, E::ControlKey, 987},
                    {E::KeyCodeRight, 0, 997},
                    {E::KeyCodeUp, E::ControlKey, 998},
                    {1, 0, 0},
                    {4, 0, 2000}};
  for (Key const& k : keys) {
    system.PressKey(window, k.key, k.modifiers);
    EXPECT_EQ(d, k.expected) << k.key;
    EXPECT_TRUE(control.IsFocused()) << k.key << ": arrows do not move the focus";
  }
  MSystemEventParams release;
  release.type = E::KeyUp;
  for (int key : {1, 4, 28, 29, 30, 31}) {
    release.key = key;
    EXPECT_EQ(control.Event(release), 1) << key;
  }
}

TEST_F(ControlValueTest, ClicksResetCycleAndShiftStartsNoDrag) {
  // The default is 3 because the int holds 3 at construction. The first right click therefore
  // changes nothing and fires nothing, which matters for the event count at the end.
  int v = 3;
  auto& control = Dragger(new MValueInt(&v, 0, 4));
  Send(E::RightDown, 60, 60, E::RightButton);
  Send(E::RightUp, 60, 60, 0);
  EXPECT_EQ(v, 3) << "3 is the default";
  v = 1;
  Send(E::RightDown, 60, 60, E::RightButton);
  Send(E::RightUp, 60, 60, 0);
  EXPECT_EQ(v, 3);

  Send(E::LeftDown, 60, 60, E::LeftButton | E::ShiftKey);
  EXPECT_FALSE(control.Dragging) << "Shift edits text instead";
  Send(E::LeftUp, 60, 60, 0);
  control.TextEditingAllowed = false;
  Send(E::LeftDown, 60, 60, E::LeftButton | E::ShiftKey);
  EXPECT_TRUE(control.Dragging);
  Send(E::LeftUp, 60, 60, 0);

  control.ClickCycles = true;
  Send(E::LeftDown, 60, 60, E::LeftButton);
  EXPECT_FALSE(control.Dragging);
  Send(E::LeftUp, 60, 60, 0);
  EXPECT_EQ(v, 4);
  Send(E::LeftDown, 60, 60, E::LeftButton);
  Send(E::LeftUp, 60, 60, 0);
  EXPECT_EQ(v, 0) << "wraps";
  Send(E::RightDown, 60, 60, E::RightButton);
  Send(E::RightUp, 60, 60, 0);
  EXPECT_EQ(v, 4) << "the right button cycles back";
  Send(E::RightDown, 60, 60, E::RightButton | E::ControlKey);
  Send(E::RightUp, 60, 60, 0);
  EXPECT_EQ(v, 3) << "with Control it resets";
  Send(E::LeftUp, 60, 60, 0);
  EXPECT_EQ(v, 3) << "a release without its press";
  // The five changes are the reset from 1 to 3, then 4, 0, 4 and the reset to 3. The click on the
  // default, the Shift presses and the stray release add none.
  EXPECT_EQ(Changes(), 5);
}

TEST_F(ControlValueTest, CursorTellsWhatAClickDoes) {
  auto& control = Dragger(new StepValue(5));
  // Cycling gives the link cursor, and so does Shift where text editing is allowed. Otherwise it
  // is Hollow during a drag and ArrowUD before one. With editing switched off, Shift no longer
  // matters.
  struct Case {
    bool cycles, editing, shift, dragging;
    int expected;
  } const cases[] = {
      {true, true, false, false, MStdCursor::Link},     {false, true, true, false, MStdCursor::Link},
      {false, true, false, false, MStdCursor::ArrowUD}, {false, true, false, true, MStdCursor::Hollow},
      {false, false, true, false, MStdCursor::ArrowUD}, {false, false, true, true, MStdCursor::Hollow},
  };
  for (Case const& c : cases) {
    control.ClickCycles = c.cycles;
    control.TextEditingAllowed = c.editing;
    control.Dragging = c.dragging;
    // GetCursor is passed a position but no modifier keys, so Shift has to be held in the
    // simulated system.
    system.SetHeldButtons(c.shift ? E::ShiftKey : 0);
    EXPECT_EQ(control.GetCursor({5, 5}, nullptr), c.expected) << c.cycles << c.editing << c.shift << c.dragging;
  }
}

TEST_F(ControlValueTest, HelpListsTheSixWaysOfEditing) {
  auto& control = Dragger(new StepValue(0));
  control.SetHelpMessage(MString("Gain of the input."));
  EXPECT_TRUE(control.HasHelpInfo());
  MXmlItem help;
  control.GetHelpInfo(help);
  EXPECT_EQ(Text(help.GetAttribute(MString("info"), MString())), "Gain of the input.");
  MPointerList<MXmlItem> lines;
  // Searched at any depth, so the check does not depend on how the help groups its lines.
  help.GetListOfSubItemsAnyLevel(MString("controlitem"), lines);
  ASSERT_EQ(lines.GetCount(), 6);
  EXPECT_EQ(Text(lines[0]->GetValue()), "<control>Click/drag using left mouse button</control> to change the value.");
  EXPECT_EQ(Text(lines[1]->GetValue()), "<control>Right mouse button</control> selects default value.");
  EXPECT_EQ(Text(lines[4]->GetValue()),
            "<control>Esc or Backspace keys</control> restore the original value when hit during dragging.");
  EXPECT_NE(Text(lines[5]->GetValue()).find("lets you edit the value as text"), std::string::npos);
}

// ---- threads ----

// A worker sets and steps the value while the GUI thread drags, reads the content and paints.
TEST_F(ControlValueTest, ThreadsWorkerSetsTheValueWhileGuiDragsAndPaints) {
  window.WindowLock = new MERWLock;  // owned by the window
  window.Renderer = new MRenderer_MBitmap(0, 1);
  // A bitmap renderer, the initialized flag and a visible area of 300 x 200 prepare the window for
  // painting in the headless run, so the loop below can paint while the worker writes.
  window.Renderer->Initialize(windows);
  window.Flags.WindowInitialized = true;
  window.VisibleRect = MRectT<int>(0, 0, 299, 199);
  double d = 1000;
  // No listener here. SetDefaultState delivers its event at once, which in this test means on the
  // worker thread, and the listener counts in a plain int that the GUI thread would write too.
  auto& control = Dragger(new MValueDouble(&d, 0, 2000), false);
  control.BarLevel = 50;
  windows.AddWindow(window);
  std::atomic<bool> done{false};
  // The worker calls the control directly, past the window's input. It sets ratios from 0 to 0.9,
  // steps, resets in every 50th round and reads the content while the GUI loop drags, turns the
  // wheel and paints. What d holds meanwhile is left open; the numbers are checked after the join.
  std::thread worker([&] {
    for (int i = 0; i < 300; ++i) {
      control.SetRatio((i % 10) / 10.0);
      control.Increase(3);
      if (i % 50 == 0) control.SetDefaultState();
      ContentText(control.GetContent());
    }
    done = true;
  });
  Send(E::LeftDown, 60, 60, E::LeftButton);
  // The moves alternate between one pixel above and one below the press point. As the pointer goes
  // back to y 60 after a move, the drag steps up and down in turn.
  int y = 59;
  while (!done) {
    Send(E::MouseMove, 60, y, E::LeftButton);
    y = y == 59 ? 61 : 59;
    Send(E::Wheel, 60, 60, 0, 120);
    windows.OnTimer();
    system.Update(window);
    MEventProcessor::Global.ExecuteEvents();
  }
  // After the join and the button release nothing else writes the value, so the ratio set next
  // decides it: 0.25 of 0..2000 is 500.
  worker.join();
  Send(E::LeftUp, 60, 60, 0);
  control.SetRatio(0.25);
  EXPECT_EQ(d, 500);
  EXPECT_EQ(Shown(control), Text(control.Value->GetText()));
  windows.OnTimer();
  system.Update(window);
  // Undoes the AddWindow call above before the fixture takes the window down.
  windows.RemoveWindow(window);
}

// ---- trackers ----

TEST_F(ControlValueTest, TrackerPressFollowsThePointerAndEscapeRestoresThePressRatio) {
  // The range 0..39 makes the value equal to the pointer's x in the control, so window x 60 gives
  // 10 and x 80 gives 30. The 50 lies outside the range on purpose: it is cut to 39 before the
  // press, and 39 is what the drag remembers.
  int v = 50;
  MTracker& t = Placed(*new MTracker(&window, MString("t"), new MValueInt(&v, 0, 39), 1));
  Send(E::LeftDown, 60, 55, E::LeftButton);  // x 10 of 39
  EXPECT_EQ(v, 10);
  Send(E::MouseMove, 80, 55, E::LeftButton);
  EXPECT_EQ(v, 30);
  EXPECT_EQ(t.GetCursor(MVector2DT<int>(30, 5), nullptr), MStdCursor::Arrow);
  // Keys go to the focused control, so the tracker takes the focus before Escape is sent.
  t.SetFocus();
  system.PressKey(window, E::KeyCodeEscape, 0);
  EXPECT_EQ(v, 39) << "the ratio of the value when the button went down (50 was clamped to 39)";
  Send(E::LeftUp, 80, 55, 0);
  EXPECT_FALSE(t.DirectDragging);
  // Escape without a drag is not the tracker's.
  system.PressKey(window, E::KeyCodeEscape, 0);
  EXPECT_EQ(v, 39);
}

TEST_F(ControlValueTest, TrackerRightButtonResetsASingleValueAndDragsTheTopOfAnInterval) {
  int v = 0;
  auto* value = new MValueInt(&v, 0, 39);
  MTracker& single = Placed(*new MTracker(&window, MString("s"), value, 1));
  // Set by hand, because the default taken at construction is 0. The press is at x 20 in the
  // control and v is 20 as well, so a result of 7 can come from the reset alone.
  value->Default = 7;
  v = 20;
  Send(E::RightDown, 70, 55, E::RightButton);
  EXPECT_EQ(v, 7);
  Send(E::MouseMove, 85, 55, E::RightButton);
  EXPECT_EQ(v, 7) << "a right drag without a maximum moves nothing";
  Send(E::RightUp, 85, 55, 0);
  delete &single;

  int low = 5, high = 30;
  Placed(*new MTracker(&window, MString("i"), new MValueInt(&low, 0, 39), 1, new MValueInt(&high, 0, 39), 1));
  // With a maximum present, the right button drags that end instead of resetting. Window x 70 is
  // 20 in the control and x 85 is 35, and the maximum follows both while the low end keeps its 5.
  Send(E::RightDown, 70, 55, E::RightButton);
  EXPECT_EQ(high, 20);
  Send(E::MouseMove, 85, 55, E::RightButton);
  EXPECT_EQ(high, 35);
  EXPECT_EQ(low, 5);
  Send(E::RightUp, 85, 55, 0);
}

TEST_F(ControlValueTest, IntervalTrackerAltActsOnTheTopValue) {
  // From 10 .. 20 over 0..100; integer values step a quarter of the count.
  struct Case {
    char const* name;
    E::Type type;
    // A turn of 960 is 8 steps of 120, and a quarter of 8 moves an integer by 2: the low end from
    // 10 to 12, or with Alt the top from 20 to 22. The key is 0 in the wheel rows and the wheel is
    // 0 in the key rows.
    int key, wheel;
    bool alt;
    int low, high;
  } const cases[] = {
      {"wheel", E::Wheel, 0, 960, false, 12, 20},
      {"alt wheel", E::Wheel, 0, 960, true, 10, 22},
      {"up", E::KeyDown, E::KeyCodeUp, 0, false, 12, 20},
      {"alt up", E::KeyDown, E::KeyCodeUp, 0, true, 10, 22},
      {"alt left", E::KeyDown, E::KeyCodeLeft, 0, true, 10, 18},
      {"home", E::KeyDown, 1, 0, false, 0, 20},
      {"alt home", E::KeyDown, 1, 0, true, 0, 10},  // the ends are put in order
      {"alt end", E::KeyDown, 4, 0, true, 10, 100},
  };
  // Both ints start afresh in each round. In the alt home row the top goes to 0, below the low end
  // at 10, so the two swap and the row expects 0 and 10.
  for (Case const& c : cases) {
    int low = 10, high = 20;
    MTracker& t =
        Placed(*new MTracker(&window, MString("i"), new MValueInt(&low, 0, 100), 1, new MValueInt(&high, 0, 100), 1));
    unsigned char const alt = c.alt ? E::OptionKey : 0;
    if (c.type == E::Wheel) {
      Send(E::Wheel, 55, 55, alt, c.wheel);
    } else {
      t.SetFocus();
      system.PressKey(window, c.key, alt);
    }
    EXPECT_EQ(low, c.low) << c.name;
    EXPECT_EQ(high, c.high) << c.name;
    delete &t;
  }
}

TEST_F(ControlValueTest, TrackerWheelAndFineDragStepTheValue) {
  auto* value = new StepValue(0, 0.5);
  MTracker& t = Placed(*new MTracker(&window, MString("t"), value, 1));
  for (int delta : {240, 30, -30, -360, 119}) Send(E::Wheel, 55, 55, 0, delta);
  EXPECT_EQ(value->steps, (std::vector<int>{2, 1, -1, -3, 1}));
  value->steps.clear();
  // Ctrl with the left button drags vertically, one step a pixel, and holds the pointer.
  Send(E::LeftDown, 60, 60, E::LeftButton | E::ControlKey);
  EXPECT_DOUBLE_EQ(value->ratio, 0.5) << "no jump to the pointer";
  Send(E::MouseMove, 60, 55, E::LeftButton | E::ControlKey);
  EXPECT_EQ(t.GetCursor(MVector2DT<int>(10, 10), nullptr), MStdCursor::Hollow);
  // y 58 counts as 2 pixels up from the press at 60, not as 3 down from the last move to 55,
  // because the pointer is held at the press point. Hence the steps 5 and then 2.
  Send(E::MouseMove, 60, 58, E::LeftButton | E::ControlKey);
  EXPECT_EQ(value->steps, (std::vector<int>{5, 2}));
  Send(E::LeftUp, 60, 58, 0);
  EXPECT_FALSE(t.FineDragging);
}

// A value of many values is typed: Shift with a click or a double click opens its text editor.
TEST_F(ControlValueTest, ShiftClickAndDoubleClickOpenTheTextEditorOfAFineValue) {
  int v = 500;
  Dragger(new MValueInt(&v, 0, 1000));
  for (bool doubleClick : {false, true}) {
    if (doubleClick) {
      Send(E::LeftDoubleClick, 60, 60, E::LeftButton);
    } else {
      Send(E::LeftDown, 60, 60, E::LeftButton | E::ShiftKey);
      Send(E::LeftUp, 60, 60, E::ShiftKey);
    }
    auto* dialog = dynamic_cast<MEditTextDialog*>(window.GetModalChild());
    ASSERT_NE(dialog, nullptr) << doubleClick;
    system.TypeText(*dialog, MString("7"));
    system.ClickControl(*dialog, MString("Ok"));
    // The dialog does not block the test, so what its button queued has to run before v is read.
    guitest::PumpEvents();
    EXPECT_EQ(v, 7) << "the typed text replaces the selected value";
    v = 500;
  }
}

TEST_F(ControlValueTest, TrackerButtonAreaIsForTextNotDragging) {
  // The last 10 pixels of the track become the button area. Window x 85 is 35 in the control and
  // lies in it; x 60 is 10 and does not.
  style.buttonArea = MRectT<int>(30, 0, 39, 19);
  int v = 3;
  MTracker& t = Placed(*new MTracker(&window, MString("t"), new MValueInt(&v, 0, 39), 1));
  EXPECT_EQ(t.GetCursor(MVector2DT<int>(35, 5), nullptr), MStdCursor::Link);
  // The text editor that a release opened, answered with Cancel; false when none opened.
  auto editorOpened = [&] {
    auto* dialog = dynamic_cast<MEditTextDialog*>(window.GetModalChild());
    if (dialog) system.ClickControl(*dialog, MString("Cancel"));
    guitest::PumpEvents();
    return dialog != nullptr && window.GetModalChild() == nullptr;
  };
  Send(E::LeftDown, 85, 55, E::LeftButton);
  EXPECT_EQ(v, 3);
  Send(E::LeftUp, 85, 55, 0);
  EXPECT_TRUE(editorOpened()) << "a release in the button area edits the text";
  Send(E::LeftDown, 60, 55, E::LeftButton | E::ShiftKey);
  EXPECT_EQ(v, 3) << "Shift keeps the press for the text";
  Send(E::LeftUp, 60, 55, E::ShiftKey);
  EXPECT_TRUE(editorOpened());
  Send(E::LeftDoubleClick, 60, 55, E::LeftButton);
  EXPECT_TRUE(editorOpened()) << "a double click edits the text";
  Send(E::LeftDown, 60, 55, E::LeftButton);
  Send(E::LeftUp, 60, 55, 0);
  EXPECT_FALSE(editorOpened()) << "a direct drag ends without the editor";
  EXPECT_EQ(v, 10);
  // With text editing off, the button area behaves as ordinary track, so the same press at x 85
  // now sets the value to 35.
  t.TextEditingAllowed = false;
  Send(E::LeftDown, 85, 55, E::LeftButton);
  EXPECT_EQ(v, 35);
  Send(E::LeftUp, 85, 55, 0);
  EXPECT_NE(t.GetCursor(MVector2DT<int>(35, 5), nullptr), MStdCursor::Link);
  style.buttonArea = MRectT<int>(0, 0, -1, -1);
}

TEST_F(ControlValueTest, TrackerHelpNamesTheKindAndListsItsLines) {
  int v = 0, m = 0;
  MTracker& single = Placed(*new MTracker(&window, MString("s"), new MValueInt(&v, 0, 9), 1));
  MTracker& pair = Placed(*new MTracker(&window, MString("p"), new MValueInt(&v, 0, 9), 1, new MValueInt(&m, 0, 9), 1));
  struct Case {
    MTracker& tracker;
    bool text;
    char const* name;
    // Allowing text editing adds one help line for a single value, 5 to 6, and two for an
    // interval, 5 to 7.
    int lines;
  } const cases[] = {{single, true, "Tracker", 6},
                     {single, false, "Tracker", 5},
                     {pair, true, "Interval tracker", 7},
                     {pair, false, "Interval tracker", 5}};
  for (Case const& c : cases) {
    c.tracker.TextEditingAllowed = c.text;
    MXmlItem help;
    c.tracker.GetHelpInfo(help);
    EXPECT_EQ(Text(help.GetExistingAttribute(MControl::HelpInfoControlName)), c.name);
    EXPECT_EQ(help.GetSubItemCount(), c.lines) << c.name << " text " << c.text;
  }
}

// ---- knobs, rotators, value buttons ----

TEST_F(ControlValueTest, KnobPixelsPerStepComeFromTheConstructedValue) {
  // The knob works out its pixels per step from the value passed to its constructor; two available
  // values give 9, as for the dragging control.
  MKnob built(&window, MString("k"), new StepValue(2), 1);
  EXPECT_EQ(built.PixelsPerStep, 9);

  MXmlItem item;
  Parse(item, R"(<knob id="x"><value type="checkboxstate"/></knob>)");
  MControl::XmlLoader.GetCreator(item)->Create(window, item, 0);
  // Create puts the new control into the window, where it is the last child.
  auto* fromXml = dynamic_cast<MKnob*>(window.Children[window.Children.GetCount() - 1]);
  ASSERT_NE(fromXml, nullptr);
  ASSERT_NE(fromXml->Value, nullptr);
  EXPECT_EQ(fromXml->PixelsPerStep, 1);
  auto* value = new StepValue(2);
  // The knob made from XML got its value after construction and stays at 1 pixel a step. Giving it
  // a value with two choices here does not work the setting out again, as the drag below shows.
  fromXml->SetValue(value, 1);
  Placed(*fromXml);
  Send(E::LeftDown, 60, 60, E::LeftButton);
  // One pixel is enough for a step: four counts with the plain left button, one with Control. Both
  // moves go to y 59 because the pointer is back at 60 in between.
  Send(E::MouseMove, 60, 59, E::LeftButton);
  Send(E::MouseMove, 60, 59, E::LeftButton | E::ControlKey);
  Send(E::LeftUp, 60, 60, 0);
  EXPECT_EQ(value->steps, (std::vector<int>{4, 1}));
}

TEST_F(ControlValueTest, KnobLabelIsBoldInTheNormalFontAndAboveTheValue) {
  int v = 5;
  MKnob& knob = Placed(*new MKnob(&window, MString("k"), new MValueInt(&v, 0, 9), 1));
  // Taller than Placed made it, with the rectangles changed to match, so that the label has room
  // above the value.
  knob.Size = MVector2DT<int>(40, 60);
  knob.VisibleRect = knob.ControlRect = knob.ClientRect = MRectT<int>(0, 0, 39, 59);
  MXmlItem item;
  Parse(item, R"(<knob label="Gain"/>)");
  knob.LoadDefinition(item);
  EXPECT_EQ(ContentText(knob.GetLabelContent()), "Gain");
  EXPECT_EQ(knob.GetLabelContent().Data().textAlignment.GetValue(), 25);
  // In the Normal font the label turns bold, while in Large2 it is drawn in the control's own
  // font. The value uses the control's font in both cases.
  struct Case {
    int font, labelFont;
  } const cases[] = {{MStdFont::Normal, MStdFont::Bold}, {MStdFont::Large2, MStdFont::Large2}};
  for (Case const& c : cases) {
    knob.Font = c.font;
    knob.Flags.UpperCaseText = true;
    CaseDrawer drawer;
    drawer.control = &knob;
    drawer.defaultFont = &style.font;
    drawer.colors[MStdColor::Text] = MColor(0, 0, 0, 255);
    knob.Paint(drawer);
    // The label is drawn first and the value last, so the front and the back of the recorded fonts
    // belong to them. Fewer than two entries would make that comparison meaningless.
    ASSERT_GE(drawer.fonts.size(), 2u);
    EXPECT_EQ(drawer.fonts.front(), c.labelFont);
    EXPECT_EQ(drawer.fonts.back(), c.font);
    EXPECT_FALSE(drawer.upperCase.back()) << "the value in its own case";
    EXPECT_EQ(knob.Font, c.font) << "restored";
    EXPECT_TRUE(knob.Flags.UpperCaseText);
    // Collects the top edges of the text calls in drawing order; a smaller number is higher up in
    // the control.
    std::vector<int> tops;
    for (auto const& call : drawer.calls)
      if (call.name == "Text") tops.push_back(call.rect.top);
    ASSERT_EQ(tops.size(), 2u);
    EXPECT_LT(tops[0], tops[1]) << "the label above the value";
  }
  // The text area is right of the knob square (as wide as the knob is high).
  knob.Size = MVector2DT<int>(40, 20);
  // The client area shrinks along with the size, so x 45 lies past its right edge at 39 and is not
  // text, although it is right of the knob.
  knob.ClientRect = MRectT<int>(0, 0, 39, 19);
  EXPECT_FALSE(knob.IsTextArea(MVector2DT<int>(15, 5)));
  EXPECT_TRUE(knob.IsTextArea(MVector2DT<int>(25, 5)));
  EXPECT_FALSE(knob.IsTextArea(MVector2DT<int>(45, 5)));
  int w = 0, h = 0;
  knob.GetMinimalClientAreaSize(w, h);
  EXPECT_GT(w, 0);
  EXPECT_GT(h, 0);
}

TEST_F(ControlValueTest, ValueControlsTakeTheirTypesFromXml) {
  struct Case {
    char const* xml;
    int type;
  } const cases[] = {
      {R"(<tracker><value type="int"/></tracker>)", MControlType::Tracker},
      {R"(<knob><value type="int"/></knob>)", MControlType::Knob},
      {R"(<rotator><value type="int"/></rotator>)", MControlType::Rotator},
      {R"(<valuebutton><value type="int"/></valuebutton>)", MControlType::Edit},  // the XML form looks like an edit
      {R"(<switcher><value type="int"/></switcher>)", MControlType::Switcher},
  };
  for (Case const& c : cases) {
    MXmlItem item;
    Parse(item, c.xml);
    MControl::XmlLoader.GetCreator(item)->Create(window, item, 0);
    auto* control = dynamic_cast<MControlValue*>(window.Children[window.Children.GetCount() - 1]);
    ASSERT_NE(control, nullptr) << c.xml;
    EXPECT_EQ(control->ControlType, c.type) << c.xml;
    EXPECT_NE(control->Value, nullptr) << c.xml;
    EXPECT_EQ(control->DetectResizability(), 1) << c.xml;
  }
  int v = 0;
  MValueButton edit(&window, MString("e"), new MValueInt(&v, 0, 9), 1, 0);
  EXPECT_EQ(edit.ControlType, MControlType::Edit);
  EXPECT_EQ(edit.BarLevel, 50);
  MRotator rotator(&window, MString("r"));
  EXPECT_EQ(rotator.Font, MStdFont::Large2);
}

// ---- switchers ----

TEST_F(ControlValueTest, SwitcherStepsByButtonsKeysAndWheelAndFiresOnlyOnChange) {
  int v = 1;
  MSwitcher& s = Placed(*new MSwitcher(&window, MString("s"), new MValueInt(&v, 0, 3), 1));
  ASSERT_NE(s.RightButton, nullptr);
  ASSERT_NE(s.LeftButton, nullptr);
  EXPECT_EQ(Text(s.RightButton->ID), "Right");
  EXPECT_EQ(Text(s.LeftButton->ID), "Left");
  EXPECT_EQ(s.Layouts.GetCount(), 2);
  MOnNotifyParams params;
  // The handlers are called directly, without a mouse. A button or an arrow key moves by one whole
  // value: 1 to 2, then two presses of Down to 0, which makes three events.
  s.OnUpButtonClick(params);
  EXPECT_EQ(v, 2);
  s.SetFocus();
  system.PressKey(window, E::KeyCodeDown, 0);
  system.PressKey(window, E::KeyCodeDown, 0);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(Changes(), 3);
  // Unlike CycleValue, these steps stop at the end of the range: from 0 neither the button nor the
  // key wraps round to 3.
  s.OnDownButtonClick(params);
  system.PressKey(window, E::KeyCodeDown, 0);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(Changes(), 0) << "at the end nothing moves";
  Send(E::Wheel, 55, 55, 0, 480);
  EXPECT_EQ(v, 1) << "four counts are one integer step";
  EXPECT_EQ(Changes(), 1);

  // Built without a value and with 0 as its last argument, the switcher makes no buttons and has
  // no children. Code that uses RightButton or LeftButton has to allow for null.
  MSwitcher bare(&window, MString("b"), nullptr, 0, 0);
  EXPECT_EQ(bare.RightButton, nullptr);
  EXPECT_EQ(bare.Children.GetCount(), 0);
}

TEST_F(ControlValueTest, SwitcherRightButtonRepeatsAfter200MsThenFaster) {
  int v = 0;
  MSwitcher& s = Placed(*new MSwitcher(&window, MString("s"), new MValueInt(&v, 0, 100), 1));
  // The button gets the same rectangle as the switcher, so a press at (60, 60) lands on it. It
  // does not report to the listener.
  Placed(*s.RightButton, false);
  struct Moment {
    // The advance is the time since the row before, and steps is the value reached. The press
    // steps at once, the second step comes at 200 ms and the third 180 ms later, at 380. By 1000
    // ms there are four more. A constant 180 ms would give three, at 560, 740 and 920, so the
    // repeat must have sped up.
    int advance, steps;
  } const moments[] = {{0, 1}, {199, 1}, {1, 2}, {179, 2}, {1, 3}, {620, 7}};
  Send(E::LeftDown, 60, 60, E::LeftButton);
  for (Moment const& m : moments) {
    system.AdvanceTime(m.advance);
    // The queue is run after each advance, so v is read with the steps that have come due already
    // delivered.
    MEventProcessor::Global.ExecuteEvents();
    EXPECT_EQ(v, m.steps) << m.advance;
  }
  Send(E::LeftUp, 60, 60, 0);
  // Longer than the first delay of 200 ms, so a repeat still running would show up as an eighth
  // step.
  system.AdvanceTime(500);
  MEventProcessor::Global.ExecuteEvents();
  EXPECT_EQ(v, 7) << "released: no more steps";
}

TEST_F(ControlValueTest, SwitcherWithoutAvailableValuesShowsTheNormalCursor) {
  // A double has no list of values to choose from, so the switcher shows no link cursor and a
  // click leaves the number alone. The int 0..3 further down has four values and gets the link.
  double d = 0.5;
  MSwitcher& s = Placed(*new MSwitcher(&window, MString("s"), new MValueDouble(&d, 0, 1), 1));
  EXPECT_NE(s.GetCursor(MVector2DT<int>(5, 5), nullptr), MStdCursor::Link);
  Send(E::LeftDown, 55, 55, E::LeftButton);
  Send(E::LeftUp, 55, 55, 0);
  EXPECT_EQ(d, 0.5);
  int v = 0;
  MSwitcher& list = Placed(*new MSwitcher(&window, MString("l"), new MValueInt(&v, 0, 3), 1));
  EXPECT_EQ(list.GetCursor(MVector2DT<int>(5, 5), nullptr), MStdCursor::Link);
}

}  // namespace

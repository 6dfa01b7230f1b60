#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "editors/MColorEditor.h"
#include "editors/MColorSelectButton.h"
#include "gui/MWindowsModule.h"
#include "io/MModuleInstance.h"
#include "io/MClipboard.h"
#include "io/MXmlItem.h"
#include "presets/MPresetManagerTImpl.h"
#include "richtext/MContent.h"
#include "tests/editors/EditorControlTestSupport.h"
#include "tests/editors/EditorProgramTestSupport.h"
#include "tests/support/MSandboxFolder.h"
#include "tests/support/MTestText.h"
#include "widgets/MEdit.h"
#include "widgets/MTracker.h"

namespace {

using E = MSystemEventParams;

MColor ColorTestHsv(int h, int s, int v) {
  MColor c(0, 0, 0, 255);
  c.SetHSV(static_cast<unsigned char>(h), static_cast<unsigned char>(s), static_cast<unsigned char>(v));
  return c;
}

unsigned char ColorTestHsvValue(MColor c) {
  unsigned char h, s, v;
  c.GetHSV(h, s, v);
  return v;
}

// A colour editor over the whole window, on the in-process clipboard.
class ColorEditorTest : public edtest::ControlTest {
protected:
  void SetUp() override {
    windowSize = MVector2DT<int>(1000, 700);
    ControlTest::SetUp();
    previous = MClipboard::Install(&clipboard);
    editor = new MColorEditor(&window, MString("color"));
    Fill(*editor);
    editor->OnChange.Add(&changes, &edtest::ChangeCounter::OnNotify);
    scratch = MOnNotifyParams(editor);
  }
  void TearDown() override { MClipboard::Install(previous); }

  std::vector<MColorButton*> Swatches() {
    std::vector<MColorButton*> out;
    for (int i = 0; i < editor->Children.GetCount(); ++i)
      if (auto* b = dynamic_cast<MColorButton*>(editor->Children[i])) out.push_back(b);
    return out;
  }
  template <class T>
  T* Child(char const* id) {
    for (int i = 0; i < editor->Children.GetCount(); ++i)
      if (Text(editor->Children[i]->ID) == id) return dynamic_cast<T*>(editor->Children[i]);
    return nullptr;
  }
  int HsvValue(int k) const { return editor->HsvValues[k].Variable.Get(); }
  std::string Hex() { return Text(editor->HexEdit->GetText()); }
  // A left press (and a held move to `to`, when given) on the field, in field pixels.
  void Drag(MVector2DT<int> from, MVector2DT<int> const* to = nullptr) {
    MVector2DT<int> const at = editor->Field->TotalPosition;
    system.SendInput(window, Input(E::LeftDown, at.x + from.x, at.y + from.y, E::LeftButton));
    if (to) system.SendInput(window, Input(E::MouseMove, at.x + to->x, at.y + to->y, E::LeftButton));
    MVector2DT<int> const end = to ? *to : from;
    system.SendInput(window, Input(E::LeftUp, at.x + end.x, at.y + end.y));
  }

  MMemoryClipboard clipboard;
  MClipboardSystem* previous = nullptr;
  MColorEditor* editor = nullptr;
  edtest::ChangeCounter changes;
  MOnNotifyParams scratch;  // what a handler is called with
};

TEST_F(ColorEditorTest, SwatchesAreNineGreysAndAPaletteOfHues) {
  std::vector<MColorButton*> const swatches = Swatches();
  ASSERT_EQ(swatches.size(), 9u + 80u);
  int const greys[9] = {0, 31, 63, 95, 127, 159, 191, 223, 255};
  for (int j = 0; j < 9; ++j) {
    auto const g = static_cast<unsigned char>(greys[j]);
    EXPECT_EQ(swatches[j]->GetColor(), MColor(g, g, g, 255)) << j;
  }
  struct Case {
    int index, h, s, v;
  } const palette[] = {
      {0, 0, 255, 255},  {3, 76, 255, 255},   {9, 229, 255, 255}, {10, 0, 127, 255},
      {20, 0, 255, 191}, {45, 127, 255, 127}, {79, 229, 127, 63},
  };
  for (Case const& c : palette) {
    MColor expected(255, 255, 255, 255);
    expected.SetHSV(static_cast<unsigned char>(c.h), static_cast<unsigned char>(c.s), static_cast<unsigned char>(c.v));
    EXPECT_EQ(swatches[9 + c.index]->GetColor(), expected) << c.index;
  }
  EXPECT_EQ(swatches[12]->MinimalClientSize.y, 32);
  EXPECT_EQ(swatches[12]->ControlType, MControlType::NoBackground);

  // A click takes the swatch's colour and fires once.
  swatches[9 + 20]->Click(0, 0);
  edtest::PumpAll();
  EXPECT_EQ(editor->GetColor(), ColorTestHsv(0, 255, 191));
  EXPECT_EQ(changes.count, 1);
}

TEST_F(ColorEditorTest, BlackKeepsHueAndSaturationAndAGreyKeepsHue) {
  struct Case {
    MColor color;
    int hue, saturation, value;
  } const cases[] = {
      {MColor(0, 0, 255, 255), 170, 255, 255},
      {MColor(0, 0, 0, 255), 170, 255, 0},        // black: hue and saturation stay
      {MColor(100, 100, 100, 255), 170, 0, 100},  // a grey: the hue stays
      {MColor(255, 0, 0, 128), 0, 255, 255},
  };
  for (Case const& c : cases) {
    editor->SetColor(MColorStorage(c.color), 1);
    EXPECT_EQ(editor->GetColor(), c.color);
    EXPECT_EQ(HsvValue(0), c.hue);
    EXPECT_EQ(HsvValue(1), c.saturation);
    EXPECT_EQ(HsvValue(2), c.value);
    EXPECT_EQ(editor->Field->Hue, c.hue);
    EXPECT_EQ(editor->Field->Saturation, c.saturation);
    EXPECT_EQ(editor->Field->Value, c.value);
  }
  edtest::PumpAll();
  EXPECT_EQ(changes.count, 0) << "setters fire nothing";
}

TEST_F(ColorEditorTest, FieldPressesAndDragsSetTheComponentsUnderThePointer) {
  editor->SetColor(MColorStorage(MColor(255, 0, 0, 200)), 1);  // hue 0, saturation 255, value 255
  ASSERT_EQ(editor->Field->Fixed, 2) << "value on the strip, hue across, saturation up";
  struct Case {
    MVector2DT<int> from, to;
    int hue, saturation, value;
  } const cases[] = {
      {{100, 55}, {100, 55}, 100, 200, 255},
      {{259, 55}, {263, 55}, 255, 200, 255},    // the margin right of the field is still the field
      {{264, 155}, {264, 155}, 255, 200, 100},  // the strip
      {{10, 10}, {10, -30}, 10, 255, 100},      // dragged above the control
      {{10, 10}, {-5, 400}, 0, 0, 100},         // dragged below row 255 and left of the field
      {{280, 10}, {280, -1}, 0, 0, 255},
  };
  int count = 0;
  for (Case const& c : cases) {
    Drag(c.from, &c.to);
    EXPECT_EQ(editor->Field->Hue, c.hue) << c.to.x << "," << c.to.y;
    EXPECT_EQ(editor->Field->Saturation, c.saturation) << c.to.x << "," << c.to.y;
    EXPECT_EQ(editor->Field->Value, c.value) << c.to.x << "," << c.to.y;
    edtest::PumpAll();
    count += 2;  // the press and the held move
    EXPECT_EQ(changes.count, count);
    MColor expected = ColorTestHsv(c.hue, c.saturation, c.value);
    expected.alpha = 200;
    EXPECT_EQ(editor->GetColor(), expected) << "the editor takes the field's colour and keeps its alpha";
  }
  // A move without the button changes nothing.
  MVector2DT<int> const at = editor->Field->TotalPosition;
  system.SendInput(window, Input(E::MouseMove, at.x + 50, at.y + 50));
  EXPECT_EQ(editor->Field->Hue, 0);
}

TEST_F(ColorEditorTest, TheHexEditAlwaysShowsEightDigits) {
  editor->SetColor(MColorStorage(MColor(1, 2, 3, 4)), 1);
  EXPECT_EQ(Hex(), "01020304");
  editor->ChannelValues[3].Variable = 255;
  editor->OnTrackerChange(scratch);
  EXPECT_EQ(Hex(), "010203FF");
  editor->HsvValues[0].Variable = 0;
  editor->HsvValues[1].Variable = 255;
  editor->HsvValues[2].Variable = 255;
  editor->OnHSVTrackerChange(scratch);
  EXPECT_EQ(Hex(), "FF0000FF");
  struct Case {
    char const* typed;
    MColor color;
    char const* shown;
  } const typed[] = {
      {"00ff00", MColor(0, 255, 0, 255), "00FF00FF"},
      {"11223344", MColor(0x11, 0x22, 0x33, 0x44), "11223344"},
      {"abcdef80", MColor(0xab, 0xcd, 0xef, 0x80), "abcdef80"},  // differs only in case: left as typed
      {"", MColor(0, 0, 0, 255), "000000FF"},
  };
  for (Case const& c : typed) {
    editor->HexEdit->SetText(MString(c.typed));
    editor->OnHexChange(scratch);
    EXPECT_EQ(editor->GetColor(), c.color) << c.typed;
    EXPECT_EQ(Hex(), c.shown) << c.typed;
  }
  edtest::PumpAll();
  EXPECT_EQ(changes.count, 2 + 4);
}

TEST_F(ColorEditorTest, ChoosingHueShowsARainbowStrip) {
  editor->SetColor(MColorStorage(MColor(40, 30, 30, 255)), 1);
  auto* hue = Child<MCheckBox>("Huelabel");
  ASSERT_NE(hue, nullptr);
  EXPECT_EQ(Child<MCheckBox>("Valuelabel")->GetCheck(), 1);
  hue->Click(0, 0);
  edtest::PumpAll();
  EXPECT_EQ(editor->Field->Fixed, 0);
  EXPECT_EQ(Child<MCheckBox>("Valuelabel")->GetCheck(), 0);
  for (int b : {0, 40, 85, 128, 170, 255}) {
    EXPECT_EQ(editor->Field->SelectorBitmap.GetItem(0, 255 - b), ColorTestHsv(b, 255, 255)) << b;
    EXPECT_EQ(editor->Field->SelectorBitmap.GetItem(23, 255 - b), ColorTestHsv(b, 255, 255)) << b;
  }
  // The field spans saturation (x) and value (upwards) at the current hue.
  EXPECT_EQ(editor->Field->FieldBitmap.GetItem(255, 0), ColorTestHsv(editor->Field->Hue, 255, 255));
  EXPECT_EQ(editor->Field->FieldBitmap.GetItem(0, 255), ColorTestHsv(editor->Field->Hue, 0, 0));
  EXPECT_EQ(changes.count, 0) << "choosing the strip's component is no change of colour";
}

TEST_F(ColorEditorTest, FieldPaintingShowsBothMarkers) {
  editor->SetColor(MColorStorage(MColor(0, 0, 255, 255)), 1);  // hue 170 across, saturation 255 up
  graphtest::GraphDrawer d;
  editor->Field->Paint(d);
  auto const blits = d.Named("BitBlt");
  ASSERT_EQ(blits.size(), 2u);
  EXPECT_EQ(blits[0].rect, MRectT<int>(0, 0, 255, 255));
  EXPECT_EQ(blits[0].op, MColorOp::Copy);
  EXPECT_EQ(blits[1].rect.left, 272);
  auto const circles = d.Named("Circle");
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_EQ(circles[0].rect.left, 170);
  EXPECT_EQ(circles[0].rect.top, 0);
  EXPECT_EQ(circles[0].color, MColor(255, 255, 255, 255)) << "white over the dark blue";
  auto const lines = d.Named("Line");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rect, MRectT<int>(264, 0, 271, 0));
  EXPECT_EQ(lines[1].rect, MRectT<int>(296, 0, 304, 0));
}

// The swatch is a frame in the shape colour around the colour at the shape colour's alpha; the
// editor's background is its colour.
TEST_F(ColorEditorTest, SwatchesAndTheBackgroundShowTheColour) {
  MColorButton* swatch = Swatches()[3];
  swatch->ClientRect = MRectT<int>(0, 0, 39, 19);
  graphtest::GraphDrawer d;
  swatch->Paint(d);
  ASSERT_EQ(d.calls.size(), 2u);
  EXPECT_EQ(d.calls[0].name, "Rectangle");
  EXPECT_EQ(d.calls[0].rect, MRectT<int>(4, 4, 35, 15));
  EXPECT_EQ(d.calls[0].color, graphtest::ShapeColor);
  EXPECT_EQ(d.calls[1].name, "Fill");
  EXPECT_EQ(d.calls[1].rect, MRectT<int>(5, 5, 34, 14));
  EXPECT_EQ(d.calls[1].color, MColor(95, 95, 95, 255));

  editor->SetColor(MColorStorage(MColor(1, 2, 3, 4)), 1);
  graphtest::GraphDrawer background;
  editor->Paint(background);
  ASSERT_EQ(background.calls.size(), 1u);
  EXPECT_EQ(background.calls[0].rect, editor->ClientRect);
  EXPECT_EQ(background.calls[0].color, MColor(1, 2, 3, 4));
}

TEST_F(ColorEditorTest, PresetsAreColours) {
  editor->SetColor(MColorStorage(MColor(10, 20, 30, 40)), 1);
  MXmlItem saved;
  EXPECT_TRUE(editor->SavePreset(saved, 0, nullptr, 0));
  EXPECT_EQ(Text(saved.GetAttribute(MString("value"), MString())), "0A141E28");

  MXmlItem empty;
  EXPECT_TRUE(editor->LoadPreset(empty, nullptr));
  EXPECT_EQ(editor->GetColor(), MColor(0, 0, 0, 255)) << "no value: opaque black";
  EXPECT_TRUE(editor->LoadPreset(saved, nullptr));
  EXPECT_EQ(editor->GetColor(), MColor(10, 20, 30, 40));

  MContent content;
  EXPECT_TRUE(editor->GetPresetContent(saved, content, nullptr));
  auto const* swatch = dynamic_cast<MBitmap const*>(content.Data().picture);
  ASSERT_NE(swatch, nullptr);
  EXPECT_EQ(swatch->GetWidth(), 48);
  EXPECT_EQ(swatch->GetHeight(), 24);
  EXPECT_EQ(swatch->GetItem(47, 23), MColor(10, 20, 30, 40));
  edtest::PumpAll();
  EXPECT_EQ(changes.count, 0);
}

// Typing into the hex edit one key at a time, each keystroke's events run before the next, then
// Enter, a move of the focus or nothing.
TEST_F(ColorEditorTest, TypingIntoTheHexEditAppliesWholeColoursAndConfirmedTexts) {
  enum Ending { Nothing, Enter, FocusElsewhere };
  struct Case {
    char const* typed;
    Ending ending;
    MColor color;
    char const* shown;
    int changes;
  } const cases[] = {
      {"00FF0080", Nothing, MColor(0, 255, 0, 0x80), "00FF0080", 1},
      {"00ff00", Nothing, MColor(255, 255, 255, 255), "00ff00", 0},  // waits: alpha may follow
      {"00ff00", Enter, MColor(0, 255, 0, 255), "00FF00FF", 1},
      {"0F", FocusElsewhere, MColor(0, 0, 15, 255), "00000FFF", 1},
      {"ffffffff", Enter, MColor(255, 255, 255, 255), "ffffffff", 1},  // Enter adds nothing to a shown colour
  };
  for (Case const& c : cases) {
    editor->SetColor(MColorStorage(MColor(255, 255, 255, 255)), 1);
    editor->HexEdit->SetText(MString());
    editor->HexEdit->SetFocus();
    edtest::PumpAll();
    changes.count = 0;
    for (char const* k = c.typed; *k; ++k) {
      char const key[2] = {*k, 0};
      system.TypeText(window, MString(key));
      edtest::PumpAll();
    }
    if (c.ending == Enter) system.PressKey(window, E::KeyCodeReturn, 0);
    if (c.ending == FocusElsewhere) Child<MTracker>("Red")->SetFocus();
    edtest::PumpAll();
    EXPECT_EQ(editor->GetColor(), c.color) << c.typed;
    EXPECT_EQ(Hex(), c.shown) << c.typed;
    EXPECT_EQ(changes.count, c.changes) << c.typed;
  }
}

TEST_F(ColorEditorTest, TheColourTravelsOnTheClipboardAsAnElement) {
  std::vector<std::string> captions;
  for (int i = 0; i < editor->UserCaptionButtons.GetCount(); ++i)
    captions.push_back(Text(editor->UserCaptionButtons[i]->Name));
  EXPECT_EQ(captions, (std::vector<std::string>{"copy", "paste", "Random", "PresetsButton", "PresetPrevious",
                                                "PresetNext", "PresetRandom", "Copy", "Paste"}))
      << "the colour's own copy and paste, then the preset manager's buttons";

  editor->SetColor(MColorStorage(MColor(255, 0, 0, 255)), 1);
  editor->OnCopy(scratch);
  MBuffer bytes;
  ASSERT_TRUE(clipboard.Fetch(MString("QuorvantColor"), bytes));
  std::string const text(bytes.GetBytes(), std::size_t(bytes.GetSize()));
  EXPECT_NE(text.find("utf-8"), std::string::npos) << text;
  MXmlItem copied;
  MClipboard::Get(MString("QuorvantColor"), copied);
  EXPECT_EQ(Text(copied.GetName()), "MColor");
  EXPECT_EQ(Text(copied.GetValue()), "FF0000FF") << text;
  EXPECT_EQ(copied.GetSubItemCount(), 0);
  editor->SetColor(MColorStorage(MColor(1, 1, 1, 1)), 1);
  editor->OnPaste(scratch);
  EXPECT_EQ(editor->GetColor(), MColor(255, 0, 0, 255)) << "a copy pastes back";
  edtest::PumpAll();
  changes.count = 0;

  struct Case {
    char const* element;  // none: the flavour is absent
    MColor color;
    char const* hex;
    int changes;
  } const cases[] = {
      {"<MColor>00FF00</MColor>", MColor(0, 255, 0, 255), "00FF00FF", 1},
      {"<Anything>12345678</Anything>", MColor(0x12, 0x34, 0x56, 0x78), "12345678", 2},
      {"<MColor>not xml", MColor(0x12, 0x34, 0x56, 0x78), "12345678", 2},
      {nullptr, MColor(0x12, 0x34, 0x56, 0x78), "12345678", 2},
  };
  for (Case const& c : cases) {
    if (c.element) {
      std::string const doc = std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n") + c.element;
      MBuffer data;
      data.Allocate(static_cast<int>(doc.size()));
      std::copy(doc.begin(), doc.end(), const_cast<char*>(data.GetBytes()));
      clipboard.Put(MString("QuorvantColor"), data);
    } else {
      MClipboard::Set(MString("some text"));
    }
    editor->OnPaste(scratch);
    edtest::PumpAll();
    EXPECT_EQ(editor->GetColor(), c.color) << (c.element ? c.element : "absent");
    EXPECT_EQ(Hex(), c.hex);
    EXPECT_EQ(changes.count, c.changes);
  }
}

// The colour editor in the program "colors", whose manager keeps "mcolorpresets.xml" in the
// temporary HOME.
class ColorPresetTest : public edtest::ProgramTest<ColorEditorTest> {
protected:
  void SetUp() override {
    EnterProgram("colors");
    ColorEditorTest::SetUp();
  }
  void TearDown() override {
    ColorEditorTest::TearDown();
    LeaveProgram();
  }
  // The colours of the Presets window's rows, read from their swatches.
  std::vector<MColor> ListedSwatches() {
    auto& presets = *editor->Presets.SelectPreset(editor);
    std::vector<MColor> colors;
    for (int i = 0; i < presets.List->GetCount(); ++i) {
      MBitmap* swatch = presets.List->GetItem(i)->Content.Data().ownedPicture.get();
      EXPECT_NE(swatch, nullptr) << "row " << i;
      if (!swatch) continue;
      EXPECT_EQ(swatch->GetWidth(), 48);
      EXPECT_EQ(swatch->GetHeight(), 24);
      colors.push_back(swatch->GetItem(20, 10));
    }
    presets.EndModal(MModalValue::Cancel);
    edtest::PumpAll();
    return colors;
  }
};

TEST_F(ColorPresetTest, PresetsAddedThroughTheManagerListAsSwatchesAndLoadBack) {
  MColor const first(10, 20, 30, 40), second(200, 100, 50, 255);
  editor->SetColor(MColorStorage(first), 1);
  auto& presets = *editor->Presets.SelectPreset(editor);
  MOnNotifyParams add(&presets);
  presets.OnAdd(add);  // no naming dialog: colour presets are pictures
  edtest::PumpAll();
  editor->SetColor(MColorStorage(second), 1);
  editor->Presets.AddPreset();
  EXPECT_TRUE(std::filesystem::exists(folder.At("home/Library/Application Support/Quorvant/colors/mcolorpresets.xml")));
  EXPECT_EQ(ListedSwatches(), (std::vector<MColor>{first, second}));

  // The preset added in the window became the current one; stepping wraps round the file.
  editor->SetColor(MColorStorage(MColor(1, 2, 3, 4)), 1);
  changes.count = 0;
  struct Step {
    int step;
    MColor color;
  } const steps[] = {{1, second}, {1, first}, {-1, second}, {-1, first}};
  for (Step const& s : steps) {
    EXPECT_TRUE(editor->Presets.LoadNextPreset(editor, s.step));
    EXPECT_EQ(editor->GetColor(), s.color);
    EXPECT_EQ(Text(editor->HexEdit->GetText()), Text(s.color.GetString()));
    EXPECT_EQ(editor->Field->Value, ColorTestHsvValue(s.color));
  }
  edtest::PumpAll();
  EXPECT_EQ(changes.count, 4) << "each load reaches the editor's listeners once";

  // An editor that goes with its Presets window open takes the window along.
  editor->Presets.SelectPreset(editor);
  delete editor;
  editor = nullptr;
  edtest::PumpAll();
}

TEST_F(ColorEditorTest, TheStateCarriesTheColourOnlyWhenSubcontrolStateIsOn) {
  editor->SetColor(MColorStorage(MColor(1, 2, 3, 4)), 1);
  MXmlItem state;
  state.SetName(MString("state"));
  EXPECT_TRUE(editor->SaveState(state));
  EXPECT_EQ(Text(state.GetAttribute(MString("color"), MString())), "01020304");
  state.SetAttribute(MString("color"), MString("FFFFFFFF"));
  editor->LoadState(state);
  EXPECT_EQ(editor->GetColor(), MColor(1, 2, 3, 4)) << "off after construction";
  editor->Flags.SaveSubControlState = true;
  editor->LoadState(state);
  EXPECT_EQ(editor->GetColor(), MColor(255, 255, 255, 255));

  // The editor writes into a caller's colour.
  MColor mine(9, 9, 9, 9);
  editor->SetColor(MColorStorage(&mine), 1);
  EXPECT_EQ(editor->GetColor(), mine);
  editor->SetColor(MColorStorage(MColor(7, 7, 7, 7)), 1);
  EXPECT_EQ(mine, MColor(7, 7, 7, 7));
}

}  // namespace

namespace {

// Records the button's colour at each of its change events.
struct ColorSelectListener : MEventTarget {
  void OnNotify(MOnNotifyParams& p) { seen.push_back(static_cast<MColorButton*>(p.sender)->GetColor()); }
  std::vector<MColor> seen;
};

class ColorSelectButtonTest : public edtest::ControlTest {};

TEST_F(ColorSelectButtonTest, TheWindowKeepsOrRestoresTheColourAndTheButtonFiresOnceMore) {
  MColor const before(10, 20, 30, 255);
  MColor const moved(200, 20, 30, 255);
  struct Case {
    MModalValue::Enum end;
    MColor result;
  } const cases[] = {{MModalValue::Cancel, before}, {MModalValue::Ok, moved}};
  for (Case const& c : cases) {
    auto* button = new MColorSelectButton(&window, MString("pick"), MColorStorage(before));
    Lay(*button, MVector2DT<int>(40, 20), MVector2DT<int>(5, 5));
    ColorSelectListener listener;
    button->OnChange.Add(&listener, &ColorSelectListener::OnNotify);
    system.ScriptCall([&] {
      auto* editor = dynamic_cast<MColorEditor*>(system.GetInnermostModalWindow());
      ASSERT_NE(editor, nullptr);
      EXPECT_EQ(Text(editor->ID), "pickEditor");
      EXPECT_EQ(Text(editor->Caption), "Select a color");
      EXPECT_EQ(editor->GetColor(), before);
      // The user drags the red tracker.
      editor->ChannelValues[0].Variable = 200;
      editor->Trackers[0]->ExecuteOnChange();
    });
    system.ScriptAdvanceClock(100);  // ticks run the queued change events
    system.ScriptCall([&] { EXPECT_EQ(button->GetColor(), moved) << "the button follows the editor"; });
    system.ScriptEndModal(c.end);
    button->Click(0, 0);
    edtest::PumpAll();
    EXPECT_EQ(button->GetColor(), c.result) << c.end;
    ASSERT_EQ(listener.seen.size(), 2u) << "the live change and one more at the end";
    EXPECT_EQ(listener.seen.back(), c.result);
    EXPECT_EQ(system.GetPendingActionCount(), 0);
    delete button;
  }
}

}  // namespace

/*
 * Drives a text edit with the same event records a window system would send and compares its text,
 * cursor, selection, line list and painting with expected values. The fixture places an edit at a
 * fixed spot without a full layout, and small helpers turn keys, characters and mouse points into
 * events. Change and Enter notifications are queued, so a test must run the event queue before it
 * reads the listener's counters. Painting is checked through a drawer that records its calls and
 * once on a real bitmap. Most pixel values are derived from the fixture font's measures, so that
 * they follow the font.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MEventBase.h"
#include "core/MException.h"
#include "core/MSynchronizationObject.h"
#include "draw/MBitmap.h"
#include "draw/MDrawerToMBitmap.h"
#include "draw/MDrawerUsingStyle.h"
#include "gui/MSystemEventParams.h"
#include "gui/MXmlLoader.h"
#include "io/MClipboard.h"
#include "io/MXmlItem.h"
#include "tests/richtext/ContentTestSupport.h"
#include "tests/support/MRecordingDrawer.h"
#include "tests/support/MTestText.h"
#include "tests/widgets/WidgetWindowTest.h"
#include "widgets/MEdit.h"
#include "widgets/MEditText.h"
#include "widgets/MMessageDialog.h"
#include "widgets/MScrollBar.h"
#include "widgets/RegisterWidgets.h"

namespace {

using E = MSystemEventParams;
// Bits of the event's buttons field, so they can be combined with each other and with a mouse
// button.
constexpr int Ctrl = E::ControlKey, Shift = E::ShiftKey;

// Counts notifications. The counters belong to the fixture's one listener, so they add up over all
// the edits a test makes with Make, and they rise only when the event queue runs.
class EditListener : public MEventTarget {
public:
  void OnChange(MOnNotifyParams&) { ++changes; }
  void OnEnter(MOnNotifyParams&) { ++enters; }
  int changes = 0;
  int enters = 0;
};

// A clipboard that refuses every operation.
class FailingClipboard : public MClipboardSystem {
public:
  // Copying and pasting both end in the same exception, so one object serves for both directions.
  void Put(MString const&, MBuffer const&) override { throw MException(MString(), MString("No clipboard."), 0); }
  bool Fetch(MString const&, MBuffer&) override { throw MException(MString(), MString("No clipboard."), 0); }
};

class EditTest : public widgettest::WindowTest<rttest::FontStyle> {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The edit's operations nest reader and writer holds of the window's lock.
    if (!window.WindowLock) window.WindowLock = new MERWLock;
    ASSERT_EQ(window.GetWindowLockObject(), window.WindowLock);
    // The clipboard is shared by the whole process. Resetting it and storing a known text keeps
    // one test's copy from being pasted in the next.
    MClipboard::Install(nullptr);
    MClipboard::Set(MString("untouched"));
    // The units of most expected positions: pixels are written as multiples of these two, which
    // are measured and not assumed.
    charWidth = style.font.GetTextWidth(MString("a"));
    lineHeight = style.font.GetLineHeight();
  }
  // An edit of w x h pixels at (5, 7) of the window, laid out.
  MEdit& Make(char const* text, bool multiLine, int w = 200, int h = 20) {
    // The order matters: the size is set before the lines are built, because wrapping depends on
    // the width, and the listener is added last, so that preparing the edit is not counted. The
    // edit is a child of the window; loops that make many delete each one themselves.
    auto* edit = new MEdit(&window, MString("e"), MString(text));
    Place(*edit, w, h);
    edit->SetMultiLine(multiLine);
    edit->ActualiseLineList();
    edit->OnChange.Add(&listener, &EditListener::OnChange);
    return *edit;
  }
  static void Place(MEdit& edit, int w, int h) {
    // Sets by hand what a layout would compute. The rectangles include their right and bottom
    // edge, hence the minus one; a width of 0 gives a right edge of -1, which is an empty field.
    edit.TotalPosition = edit.Position = MVector2DT<int>(5, 7);
    edit.Size = MVector2DT<int>(w, h);
    edit.VisibleRect = edit.ControlRect = edit.ClientRect = MRectT<int>(0, 0, w - 1, h - 1);
  }
  // Returns what the edit answers to the event: 1 when it used the key, 0 when the key should go
  // on to others. Several tests check only this answer.
  static int Key(MEdit& edit, int key, int modifiers = 0, E::Type type = E::KeyDown) {
    MSystemEventParams e;
    e.type = type;
    e.key = key;
    e.buttons = static_cast<std::uint8_t>(modifiers);
    return edit.Event(e);
  }
  static void Type(MEdit& edit, char const* text) {
    for (char const* p = text; *p; ++p) {
      MSystemEventParams e;
      e.type = E::Character;
      // The cast keeps a byte above 127 from becoming negative. Each byte is sent as one
      // character, so this helper suits plain ASCII text; longer characters are sent by hand.
      e.character = static_cast<unsigned char>(*p);
      edit.Event(e);
    }
  }
  // A mouse record at a point of the edit's client area.
  static int Mouse(MEdit& edit, E::Type type, int x, int y, int buttons = E::LeftButton) {
    MSystemEventParams e;
    e.type = type;
    // Events carry window coordinates. Adding the edit's position, (5, 7) here, lets tests give
    // points relative to the edit's own corner.
    e.x = x + edit.TotalPosition.x;
    e.y = y + edit.TotalPosition.y;
    e.buttons = static_cast<std::uint8_t>(buttons);
    return edit.Event(e);
  }
  // The last index is part of the selection, whereas SetSelection takes an end that is not:
  // SetSelection(1, 3) is read back as (1, 2). Without a selection, last is smaller than first.
  static std::pair<int, int> Selection(MEdit& edit) {
    int first, last;
    edit.GetSelection(first, last);
    return {first, last};
  }
  // Lets a test write the expected lines as pairs of start and length inside a comparison macro.
  static std::vector<MEdit::MEditLine> Lines(std::initializer_list<MEdit::MEditLine> lines) { return lines; }
  // The fixture font and an opaque text colour, so the drawer's text helpers record the text.
  void Prepare(mdtest::RecordingDrawer& drawer) {
    drawer.defaultFont = &style.font;
    drawer.colors[MStdColor::Text] = MColor(0, 0, 0, 255);
  }
  // Runs the queued notifications first; without that the count would lag behind the edits. The
  // value is the total since the test began, not since the last call.
  int Changes() {
    MEventProcessor::Global.ExecuteEvents();
    return listener.changes;
  }

  EditListener listener;
  int charWidth = 0;
  int lineHeight = 0;
};

TEST_F(EditTest, TextModelAndLineList) {
  MEdit& edit = Make("name", true);
  edit.SetText(MString("NAME"));
  EXPECT_EQ(Text(edit.GetText()), "NAME") << "a text differing in case is a different text";
  edit.SetText(MString("NAME"));
  EXPECT_EQ(Changes(), 0) << "programmatic setters fire nothing";

  // An empty text still has one line of length 0, so the cursor has a line to stand on. A line
  // feed belongs to no line: in "ab\n" it sits at index 2, and the next line starts at 3.
  edit.SetText(MString(""));
  EXPECT_EQ(edit.GetLines(), Lines({{0, 0}}));
  edit.SetText(MString("ab\n"));
  EXPECT_EQ(edit.GetLines(), Lines({{0, 2}, {3, 0}}));
  edit.SetWrapLines(0);
  edit.ActualiseLineList();
  EXPECT_EQ(edit.GetLines(), Lines({{0, 2}, {3, 0}}));

  edit.SetText(MString("abcdef"));
  edit.SetTextCursorPos(5);
  // Lowering the limit cuts the text that is already there and pulls the cursor back from 5 to the
  // new end at 3.
  edit.SetMaxLength(3);
  EXPECT_EQ(Text(edit.GetText()), "abc");
  EXPECT_EQ(edit.GetTextCursorPos(), 3);
  EXPECT_EQ(edit.GetMaxLength(), 3);
}

// A field narrower than a pixel has no lines: nothing that reads the cursor's line may act.
TEST_F(EditTest, FieldNarrowerThanAPixelHasNoLines) {
  MEdit& edit = Make("one\ntwo", true, 0, 40);
  EXPECT_TRUE(edit.GetLines().empty());
  EXPECT_EQ(edit.GetTextCursorLine(), -1);
  edit.SetTextCursorPos(5);
  // The keys that move the cursor within a line, between lines and by pages, as their effects in
  // KeyTable show. The edit still reports them as used, but with no line to move on the cursor
  // stays at 5.
  for (int key : {1, 4, 30, 31, 11, 12}) {
    EXPECT_EQ(Key(edit, key), 1) << key;
    EXPECT_EQ(edit.GetTextCursorPos(), 5) << key;
  }
  Type(edit, "x");
  Key(edit, 8);
  Key(edit, 28);
  EXPECT_EQ(Text(edit.GetText()), "one\ntwo");
  EXPECT_EQ(edit.GetFirstVisibleLine(), 0);
  EXPECT_EQ(edit.GetXYIndex(3, 3), 0);
}

// Wrapping always advances, and an over-long word loses no character at its cuts.
TEST_F(EditTest, WrappingKeepsEveryCharacter) {
  struct Row {
    char const* text;
    int widthInChars;
  };
  // The texts cover a word longer than the field, a field of no width, empty lines in a row and a
  // field of one character, which are the cases where a wrapping loop could stall or drop
  // something.
  Row const rows[] = {
      {"abcdefghijkl", 5}, {"ab abcdefghij cd", 4}, {"abcdef", 0}, {"x\n\nlong-word-here\n", 3}, {"a b c d", 1},
  };
  for (Row const& r : rows) {
    // Wrapping measures at width - 1; a field of 0 characters is still a pixel wide.
    MEdit& edit = Make(r.text, true, r.widthInChars * charWidth + 1, 100);
    MString const text(r.text);
    std::vector<bool> covered(static_cast<std::size_t>(text.GetLength()), false);
    int previousEnd = -1;
    for (MEdit::MEditLine const& line : edit.GetLines()) {
      // The next line may start exactly where the last one ended, as when a long word is cut, but
      // it may not overlap it.
      EXPECT_GT(line.Start, previousEnd - 1) << r.text;
      // A line takes at least one character even when the field has no room for it; otherwise the
      // wrapping would never advance. That is why the allowed width does not drop below one
      // character.
      EXPECT_LE(line.Length * charWidth, std::max(1, r.widthInChars) * charWidth) << r.text;
      for (int i = line.Start; i < line.Start + line.Length; ++i) covered[static_cast<std::size_t>(i)] = true;
      previousEnd = line.Start + line.Length;
    }
    for (int i = 0; i < text.GetLength(); ++i) {
      // Spaces and line feeds may fall between two lines and belong to neither. Any character
      // above code 32 has to be on some line.
      bool const shown = text[i].code <= 32 || covered[static_cast<std::size_t>(i)];
      EXPECT_TRUE(shown) << r.text << " index " << i;
    }
    delete &edit;
  }
  MEdit& edit = Make("ab cd", true, 3 * charWidth + 1, 100);
  EXPECT_EQ(edit.GetLines(), Lines({{0, 2}, {3, 2}})) << "the breaking space belongs to no line";
}

// Typing re-lays out only the edited paragraph; the lines must be those of a full layout.
TEST_F(EditTest, EditsKeepTheLinesOfAFullLayout) {
  for (bool wrap : {true, false}) {
    MEdit& edit = Make("", true, 9 * charWidth + 1, 100);
    edit.SetWrapLines(wrap);
    edit.SetText(MString("alpha beta gamma\ndelta epsilonzetaeta\n\ntheta"));
    edit.ActualiseLineList();
    // A fixed seed makes a failure repeatable: the same step number always meets the same text.
    // The helper uses the upper bits because the low bits of such a generator repeat after few
    // steps. Its argument must be above zero, which the callers ensure by adding one to the
    // length.
    unsigned seed = 7;
    auto next = [&seed](int n) {
      seed = seed * 1103515245u + 12345u;
      return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
    };
    char const typed[] = "ab \nxyz  q\n";
    for (int step = 0; step < 400; ++step) {
      int const length = edit.GetText().GetLength();
      edit.SetTextCursorPos(next(length + 1));
      edit.ClearSelection();
      switch (next(5)) {
        case 0:
          Key(edit, 8);
          break;
        case 1:
          Key(edit, 127);
          break;
        case 2:
          // The second end is random as well and may lie before the cursor, so selections in both
          // directions are tried.
          edit.SetSelection(edit.GetTextCursorPos(), next(length + 1));
          Key(edit, 8);
          break;
        default:
          // The size of the array includes the terminating null, so one is taken off to keep it
          // from being typed. The set contains spaces and line feeds, which make the edits split
          // and join paragraphs.
          edit.InsertCharacter(MChar(typed[next(static_cast<int>(sizeof typed) - 1)]));
          break;
      }
      // Must be a copy: the full layout on the next line rebuilds the edit's own list, and a
      // reference would then compare that list with itself.
      std::vector<MEdit::MEditLine> const incremental = edit.GetLines();
      edit.ActualiseLineList();
      ASSERT_EQ(incremental, edit.GetLines()) << "wrap " << wrap << " step " << step << " text \""
                                              << Text(edit.GetText()) << "\"";
    }
    delete &edit;
  }
}

TEST_F(EditTest, KeyTable) {
  // The keys of a row are sent in turn to the same edit. A wantFirst of -1 means that no selection
  // may be left at the end.
  struct Row {
    char const* text;
    bool multi;
    int cursor;
    std::vector<std::pair<int, int>> keys;
    char const* wantText;
    int wantCursor;
    int wantFirst, wantLast;  // selection
  };
  // Some rows are easier to read with numbers. Going up from index 6 of "ab\ncdef\ng" leaves
  // column 3, but the line above has only two characters, so the cursor stops at its end, index 2.
  // With indexes 1 and 2 selected in "abcd", a plain arrow moves no further than the edge of the
  // selection: to 3 on the right, to 1 on the left.
  Row const rows[] = {
      {"one two", false, 4, {{28, Ctrl}}, "one two", 0, -1, -1},
      {"one two", false, 0, {{29, Ctrl}}, "one two", 3, -1, -1},
      {"one two", false, 7, {{28, Ctrl | Shift}}, "one two", 4, 4, 6},
      {"abc", false, 1, {{4, Shift}}, "abc", 3, 1, 2},
      {"abc", false, 3, {{1, 0}}, "abc", 0, -1, -1},
      {"abc", false, 3, {{8, 0}, {8, 0}}, "a", 1, -1, -1},
      {"abc", false, 0, {{127, 0}}, "bc", 0, -1, -1},
      {"abc", false, 3, {{127, 0}}, "abc", 3, -1, -1},
      {"abcd", false, 1, {{29, Shift}, {29, Shift}, {127, 0}}, "ad", 1, -1, -1},
      {"abcd", false, 3, {{28, Shift}, {28, Shift}, {29, 0}}, "abcd", 3, -1, -1},
      {"abcd", false, 1, {{29, Shift}, {29, Shift}, {28, 0}}, "abcd", 1, -1, -1},
      {"abc", false, 1, {{'A', Ctrl}}, "abc", 3, 0, 2},
      {"abc", false, 1, {{'A', Ctrl}, {8, 0}}, "", 0, -1, -1},
      {"abc", false, 1, {{9, Ctrl}}, "a\tbc", 2, -1, -1},
      {"ab\ncdef\ng", true, 6, {{30, 0}}, "ab\ncdef\ng", 2, -1, -1},
      {"ab\ncdef\ng", true, 1, {{31, 0}, {31, 0}}, "ab\ncdef\ng", 9, -1, -1},
      {"ab\ncdef\ng", true, 5, {{1, 0}}, "ab\ncdef\ng", 3, -1, -1},
      {"ab\ncdef\ng", true, 5, {{4, Shift}}, "ab\ncdef\ng", 7, 5, 6},
      {"ab\ncdef\ng", true, 1, {{12, 0}}, "ab\ncdef\ng", 9, -1, -1},
      {"ab\ncdef\ng", true, 9, {{11, 0}}, "ab\ncdef\ng", 1, -1, -1},
      {"ab", true, 1, {{13, 0}}, "a\nb", 2, -1, -1},
  };
  for (Row const& r : rows) {
    // Three lines high, so the longest text of the table is fully in view and a page key reaches
    // the first or last line in one step.
    MEdit& edit = Make(r.text, r.multi, 200, 3 * lineHeight);
    edit.SetTextCursorPos(r.cursor);
    edit.ClearSelection();
    for (auto const& [key, modifiers] : r.keys) Key(edit, key, modifiers);
    std::string const where = std::string(r.text) + " @" + std::to_string(r.cursor);
    EXPECT_EQ(Text(edit.GetText()), r.wantText) << where;
    EXPECT_EQ(edit.GetTextCursorPos(), r.wantCursor) << where;
    auto const [first, last] = Selection(edit);
    // An absent selection is recognised by its order only, last before first; the exact pair of
    // numbers is not part of the check.
    if (r.wantFirst >= 0) {
      EXPECT_EQ(first, r.wantFirst) << where;
      EXPECT_EQ(last, r.wantLast) << where;
    } else {
      EXPECT_LT(last, first) << where;
    }
    delete &edit;
  }
}

// BackSpace, Delete and the arrows take a character as the user sees it: a surrogate pair, a letter
// with its combining marks, emoji joined by U+200D or followed by a skin tone, a flag. Half a pair would
// leave a text that is no text, and a folder named by it that is not the one shown.
TEST_F(EditTest, KeysMoveOverWholeCharacters) {
  struct Row {
    std::vector<unsigned short> text;
    int cursor;
    int key;
    std::vector<unsigned short> wantText;
    int wantCursor;
  };
  // The first is a leading surrogate half that several emoji share; each is completed by a
  // different trailing half. The last two are combining marks that attach to the letter before
  // them.
  unsigned short const hi = 0xD83D, grin = 0xDE00, acute = 0x0301, diaeresis = 0x0308;
  // Cursor positions count 16-bit units, not visible characters. In the row with e and one mark,
  // BackSpace at 3 takes both units and leaves the cursor at 1; in the row with two marks an arrow
  // crosses three units, from 1 to 4.
  Row const rows[] = {
      {{'a', hi, grin}, 3, 8, {'a'}, 1},
      {{hi, grin, 'b'}, 0, 127, {'b'}, 0},
      {{hi, grin, 'b'}, 0, 29, {hi, grin, 'b'}, 2},
      {{hi, grin, 'b'}, 2, 28, {hi, grin, 'b'}, 0},
      {{'a', 'e', acute, 'b'}, 3, 8, {'a', 'b'}, 1},
      {{'a', 'e', acute, diaeresis, 'b'}, 1, 127, {'a', 'b'}, 1},
      {{'a', 'e', acute, diaeresis, 'b'}, 1, 29, {'a', 'e', acute, diaeresis, 'b'}, 4},
      {{'a', 'e', acute, diaeresis, 'b'}, 4, 28, {'a', 'e', acute, diaeresis, 'b'}, 1},
      // Man, joiner, woman; thumbs up with a skin tone.
      {{'x', hi, 0xDC68, 0x200D, hi, 0xDC69}, 6, 8, {'x'}, 1},
      {{hi, 0xDC4D, 0xD83C, 0xDFFD, 'y'}, 0, 127, {'y'}, 0},
      // A mark at the start belongs to no letter: it goes alone.
      {{acute, 'a'}, 1, 8, {'a'}, 0},
      // A lone half of a pair goes as one unit.
      {{'a', grin, 'b'}, 2, 8, {'a', 'b'}, 1},
      // Flags: two regional indicators each (F, R; D, E), paired from the start of their run.
      {{'a', 0xD83C, 0xDDEB, 0xD83C, 0xDDF7}, 5, 8, {'a'}, 1},
      {{0xD83C, 0xDDEB, 0xD83C, 0xDDF7, 'b'}, 0, 127, {'b'}, 0},
      {{0xD83C, 0xDDEB, 0xD83C, 0xDDF7, 0xD83C, 0xDDE9, 0xD83C, 0xDDEA}, 8, 8, {0xD83C, 0xDDEB, 0xD83C, 0xDDF7}, 4},
      {{0xD83C, 0xDDEB, 0xD83C, 0xDDF7, 0xD83C, 0xDDE9, 0xD83C, 0xDDEA}, 0, 29,
       {0xD83C, 0xDDEB, 0xD83C, 0xDDF7, 0xD83C, 0xDDE9, 0xD83C, 0xDDEA}, 4},
      {{0xD83C, 0xDDEB, 0xD83C, 0xDDF7, 0xD83C, 0xDDE9, 0xD83C, 0xDDEA}, 8, 28,
       {0xD83C, 0xDDEB, 0xD83C, 0xDDF7, 0xD83C, 0xDDE9, 0xD83C, 0xDDEA}, 4},
      // An odd run: the last indicator stands alone.
      {{0xD83C, 0xDDEB, 0xD83C, 0xDDF7, 0xD83C, 0xDDE9}, 6, 8, {0xD83C, 0xDDEB, 0xD83C, 0xDDF7}, 4},
  };
  auto units = [](std::vector<unsigned short> const& v) {
    MString text;
    // Built one unit at a time, so that lone surrogate halves and marks reach the edit exactly as
    // the row lists them.
    for (unsigned short u : v) text.Insert(text.GetLength(), MChar(u));
    return text;
  };
  for (Row const& r : rows) {
    MEdit& edit = Make("", false);
    edit.SetText(units(r.text));
    edit.SetTextCursorPos(r.cursor);
    Key(edit, r.key);
    std::string const where = "row of key " + std::to_string(r.key) + " @" + std::to_string(r.cursor) + " over " +
                              std::to_string(r.text.size()) + " units";
    EXPECT_TRUE(MEditLayout::SameText(edit.GetText(), units(r.wantText))) << where;
    EXPECT_EQ(edit.GetTextCursorPos(), r.wantCursor) << where;
    delete &edit;
  }
  // Typed as the window system sends it (two halves), one BackSpace takes the emoji whole.
  MEdit& typed = Make("", false);
  // The letter is cast so that all the values in the braces have one type, which the loop needs to
  // deduce its list.
  for (unsigned short u : {static_cast<unsigned short>('D'), hi, grin}) {
    MSystemEventParams e;
    e.type = E::Character;
    e.character = u;
    typed.Event(e);
  }
  Key(typed, 8);
  EXPECT_EQ(Text(typed.GetText()), "D");
}

TEST_F(EditTest, LengthLimitFilterAndReadOnly) {
  MEdit& edit = Make("", true);
  edit.SetMaxLength(3);
  // The fourth letter is refused and fires nothing. The three that were accepted, with the tab and
  // the line feed after them, make up the five changes expected below.
  Type(edit, "abcd");
  EXPECT_EQ(Text(edit.GetText()), "abc") << "typing stops at the limit";
  Key(edit, 9, Ctrl);
  Key(edit, 13);
  EXPECT_EQ(Text(edit.GetText()), "abc\t\n") << "Ctrl+Tab and Enter insert past the limit";
  EXPECT_EQ(Changes(), 5);

  MEdit& digits = Make("", false);
  // The filter judges single characters and not whether they form a number: a minus in the middle
  // is accepted, so "1a-2." leaves "1-2".
  digits.SetCharFilter(MCharFilter::Integer);
  Type(digits, "1a-2.");
  EXPECT_EQ(Text(digits.GetText()), "1-2");
  Type(digits, "\x01");
  EXPECT_EQ(Text(digits.GetText()), "1-2") << "control characters are never typed";

  // Read-only blocks typing and deleting, and it also changes the answer to key releases, which
  // are no longer used up by the edit.
  digits.SetReadOnly(1);
  Type(digits, "3");
  Key(digits, 8);
  EXPECT_EQ(Text(digits.GetText()), "1-2");
  EXPECT_EQ(Key(digits, 8, 0, E::KeyUp), 0) << "a read-only edit lets releases through";
  digits.SetReadOnly(0);
  EXPECT_EQ(Key(digits, 8, 0, E::KeyUp), 1);
  EXPECT_EQ(Key(digits, 'Q', 0, E::KeyUp), 1);
}

TEST_F(EditTest, EnterInSingleLineEdit) {
  MEdit& edit = Make("x", false);
  EXPECT_EQ(Key(edit, 13), 0) << "without a handler Enter goes on";
  EXPECT_EQ(Key(edit, 13, 0, E::KeyUp), 0);
  // The handler is what makes Enter belong to the edit: from here on the press and the release are
  // both reported as used, so neither travels on to another control.
  edit.OnEnter.Add(&listener, &EditListener::OnEnter);
  EXPECT_EQ(Key(edit, 13), 1);
  EXPECT_EQ(Key(edit, 13, 0, E::KeyUp), 1);
  EXPECT_EQ(listener.enters, 0) << "queued, not run inside the input";
  MEventProcessor::Global.ExecuteEvents();
  EXPECT_EQ(listener.enters, 1);
  EXPECT_EQ(Text(edit.GetText()), "x");
}

TEST_F(EditTest, MouseSelection) {
  // e-acute counts as a letter; the underscore splits the word.
  MString text("ab_c");
  // The text is now eight characters: a, b, underscore, e-acute, c, a space and two z. A double
  // click near index 4 selects 3 to 4, and the cursor stays at the clicked position and does not
  // jump to the end of the word.
  text.Insert(3, MChar(0xe9));
  text << " zz";
  MEdit& edit = Make("", false);
  edit.SetText(text);
  Mouse(edit, E::LeftDoubleClick, 4 * charWidth + 1, 5);
  EXPECT_EQ(Selection(edit), std::make_pair(3, 4));
  EXPECT_EQ(edit.GetTextCursorPos(), 4);
  Mouse(edit, E::LeftDoubleClick, charWidth / 2 + 1, 5);
  EXPECT_EQ(Selection(edit), std::make_pair(0, 1));

  // This press sets the anchor at 1. Dragging to 3 selects indexes 1 and 2, and the later click
  // with Shift at 5 still measures from the same anchor, giving 1 to 4.
  Mouse(edit, E::LeftDown, charWidth + 1, 5);
  EXPECT_EQ(edit.GetTextCursorPos(), 1);
  Mouse(edit, E::MouseMove, 3 * charWidth + 1, 5);
  EXPECT_EQ(Selection(edit), std::make_pair(1, 2));
  Mouse(edit, E::LeftUp, 3 * charWidth + 1, 5, 0);
  Mouse(edit, E::MouseMove, 6 * charWidth + 1, 5, 0);
  EXPECT_EQ(Selection(edit), std::make_pair(1, 2)) << "moving without the button changes nothing";
  Mouse(edit, E::LeftDown, 5 * charWidth + 1, 5, E::LeftButton | Shift);
  EXPECT_EQ(Selection(edit), std::make_pair(1, 4)) << "Shift extends from the anchor";

  EXPECT_EQ(Mouse(edit, E::RightDown, 1, 1, E::RightButton), 1);
  EXPECT_EQ(Selection(edit), std::make_pair(1, 4)) << "the right button alone does nothing";

  MEdit& lines = Make("abc\ndefg\nhi", true, 200, 3 * lineHeight);
  // The second line starts at index 4, so column 2 on it is index 6. The other click lies below
  // and to the right of the text and ends at 11, the end of the last line.
  Mouse(lines, E::LeftDown, 2 * charWidth + 1, lineHeight + 1);
  EXPECT_EQ(lines.GetTextCursorPos(), 6);
  Mouse(lines, E::LeftDown, 100, 10 * lineHeight);
  EXPECT_EQ(lines.GetTextCursorPos(), 11) << "below the text: the last line";
}

TEST_F(EditTest, ClipboardRoundTrip) {
  MEdit& from = Make("hello world", false);
  from.SetSelection(6, 11);
  Key(from, 'C', Ctrl);
  EXPECT_EQ(Text(MClipboard::Get()), "world");
  MEdit& into = Make("say ", false);
  into.SetTextCursorPos(4);
  Key(into, 'V', Ctrl);
  EXPECT_EQ(Text(into.GetText()), "say world");
  EXPECT_EQ(into.GetTextCursorPos(), 9);
  // Only the paste counts as a change; copying from the first edit fires nothing.
  EXPECT_EQ(Changes(), 1);

  // A line feed in the middle becomes a space in a single line edit, so the two words stay apart,
  // while a multi-line edit takes it as it is.
  MClipboard::Set(MString("two\nwords"));
  MEdit& single = Make("", false);
  single.PasteSelection();
  EXPECT_EQ(Text(single.GetText()), "two words");
  MEdit& multi = Make("", true);
  multi.PasteSelection();
  EXPECT_EQ(Text(multi.GetText()), "two\nwords");
  // A line copied with its line end (from a terminal) pastes without it into a single line.
  for (char const* line : {"/Users/tester/Pasted Demo\n", "\r\n/Users/tester/Pasted Demo\r\n"}) {
    MClipboard::Set(MString(line));
    MEdit& path = Make("", false);
    path.PasteSelection();
    EXPECT_EQ(Text(path.GetText()), "/Users/tester/Pasted Demo") << line;
  }
  MClipboard::Set(MString("two\n"));
  MEdit& lines = Make("", true);
  lines.PasteSelection();
  EXPECT_EQ(Text(lines.GetText()), "two\n") << "a multi-line edit keeps it";

  MClipboard::Set(MString("12ab34"));
  MEdit& digits = Make("", false);
  digits.SetCharFilter(MCharFilter::Integer);
  // The order of the two steps shows in the result: filtering "12ab34" first leaves "1234", and
  // the limit then cuts it to "123". Cutting first would have given only "12".
  digits.SetMaxLength(3);
  digits.PasteSelection();
  EXPECT_EQ(Text(digits.GetText()), "123") << "filtered, then cut to the room left";

  MEdit& full = Make("abcd", false);
  full.SetMaxLength(4);
  // The selected "bc" is counted as free room: two characters fit again, so the first two of the
  // clipboard text take its place between a and d.
  full.SetSelection(1, 3);
  full.PasteSelection();
  EXPECT_EQ(Text(full.GetText()), "a12d") << "the room the selection leaves is filled";
  // The limit is set before the text, because setting it cuts what is there, whereas SetText may
  // exceed it. The edit thus holds three characters with a limit of 2; removing the selected one
  // leaves no room for the paste.
  full.SetMaxLength(2);
  full.SetText(MString("bcd"));
  full.SetSelection(0, 1);
  full.PasteSelection();
  EXPECT_EQ(Text(full.GetText()), "cd") << "no room left: the selection goes, nothing comes in";

  full.SetReadOnly(1);
  MClipboard::Set(MString("keep"));
  full.SetSelection(0, 1);
  Key(full, 'V', Ctrl);
  EXPECT_EQ(Text(full.GetText()), "cd");
  // Turns copying off too, so the clipboard must still hold the text put there before the key was
  // pressed.
  full.ClipboardAllowed = false;
  Key(full, 'C', Ctrl);
  EXPECT_EQ(Text(MClipboard::Get()), "keep");
}

// A clipboard far longer than a line: a single-line edit takes its first MaxSingleLinePaste
// characters, and a paint measures and draws only the run in view (it once measured the whole
// text for every character the view moved: minutes for such a paste).
TEST_F(EditTest, AHugePasteIsCutAndPaintedByItsVisibleRunOnly) {
  std::string pasted;
  // Mixes wide and narrow letters, so a view position worked out from an average width would be
  // off. The text grows well past the limit, to at least three times its length.
  for (int i = 0; static_cast<int>(pasted.size()) < 3 * MEdit::MaxSingleLinePaste; ++i) pasted += i % 3 ? "iw" : "W ";
  MClipboard::Set(MString(pasted));
  MEdit& edit = Make("", false, 200, 20);
  edit.PasteSelection();
  int const length = edit.GetText().GetLength();
  ASSERT_EQ(length, MEdit::MaxSingleLinePaste);
  EXPECT_EQ(edit.GetTextCursorPos(), length);

  mdtest::RecordingDrawer drawer;
  Prepare(drawer);
  edit.Paint(drawer);
  edit.Paint(drawer);
  MRectT<int> const field = edit.GetFieldRect(edit.ClientRect);
  // The right edge is part of the rectangle, so this is one less than the number of pixels.
  int const width = field.right - field.left;
  // The view begins at the first position from which the text up to the cursor fits.
  MString const& text = edit.GetText();
  // Works out the expected view by a plain backward search from the cursor, adding characters
  // while they fit, independently of how the edit finds it.
  int begin = length;
  while (begin > 0 && MEditMeasure::Width(&style.font, text, begin - 1, length - begin + 1) <= width) --begin;
  EXPECT_EQ(edit.GetViewBeginPos(), begin);
  // One text per paint, so the painting asks for a single run. The second is compared, which also
  // shows that repeating the paint keeps the view.
  ASSERT_EQ(drawer.texts.size(), 2u);
  EXPECT_EQ(Text(drawer.texts[1].first), pasted.substr(static_cast<std::size_t>(begin), length - begin));

  // Back at the start, the run drawn ends with the first character cut at the right edge.
  edit.SetTextCursorPos(0);
  drawer.texts.clear();
  edit.Paint(drawer);
  ASSERT_EQ(drawer.texts.size(), 1u);
  std::string const shown = Text(drawer.texts[0].first);
  // The whole run is wider than the field, and without its last character it fits. So the drawing
  // stops at the first character that crosses the edge and goes no further.
  EXPECT_GT(MEditMeasure::Width(&style.font, text, 0, static_cast<int>(shown.size())), width);
  EXPECT_LE(MEditMeasure::Width(&style.font, text, 0, static_cast<int>(shown.size()) - 1), width + 1);
}

TEST_F(EditTest, ClipboardFailureShowsTheErrorAndKeepsTheEdit) {
  FailingClipboard failing;
  // The object is local, so the previous clipboard is put back before the test ends and before the
  // results are compared.
  MClipboardSystem* previous = MClipboard::Install(&failing);
  MEdit& edit = Make("abc", false);
  edit.SetSelection(0, 2);
  edit.SetTextCursorPos(2);
  int boxes = 0;
  for (int key : {'V', 'C'}) {
    // Both steps are queued before the key is sent, because the error box opens while the key is
    // being handled. The first looks at the box and counts it, the second presses its button so
    // that the call can return.
    system.ScriptCall([&] {
      auto* box = dynamic_cast<MMessageDialogWindow*>(system.GetInnermostModalWindow());
      ASSERT_NE(box, nullptr);
      ++boxes;
    });
    system.ScriptClick(MString(), MString("Button0"));
    Key(edit, key, Ctrl);
  }
  MClipboard::Install(previous);
  EXPECT_EQ(boxes, 2);
  EXPECT_EQ(system.GetPendingActionCount(), 0);
  EXPECT_EQ(Text(edit.GetText()), "abc");
  EXPECT_EQ(Selection(edit), std::make_pair(0, 1));
  EXPECT_EQ(Changes(), 0);
}

TEST_F(EditTest, PaintingSelectionCaretAndPassword) {
  MEdit& edit = Make("secret", false, 200, 20);
  edit.ShowCharacter = MChar('*');
  EXPECT_EQ(Text(edit.GetDisplayedText()), "******");
  // Measured separately, since the masking character need not be as wide as a letter, and the
  // selection is placed by what is drawn and not by the real text.
  int const star = style.font.GetTextWidth(MString("*"));
  edit.SetSelection(1, 3);
  edit.SetTextCursorPos(3);
  mdtest::RecordingDrawer drawer;
  Prepare(drawer);
  edit.Paint(drawer);
  ASSERT_EQ(drawer.texts.size(), 1u);
  EXPECT_EQ(Text(drawer.texts[0].first), "******");
  std::vector<mdtest::RecordingDrawer::Call> fills, lines;
  for (auto const& c : drawer.calls) {
    if (c.name == "Fill") fills.push_back(c);
    if (c.name == "Line") lines.push_back(c);
  }
  ASSERT_EQ(fills.size(), 1u);
  // Characters 1 and 2 are selected, so the bar starts after one star and ends on the last pixel
  // of the third.
  EXPECT_EQ(fills[0].rect, MRectT<int>(star, 0, 3 * star - 1, 19)) << "measured on the masked text";
  EXPECT_EQ(fills[0].op, MColorOp::Invert);
  EXPECT_TRUE(lines.empty()) << "no caret without focus";

  MSystemEventParams focus;
  focus.type = E::FocusGained;
  edit.Event(focus);
  EXPECT_TRUE(edit.IsTextCursorShown());
  drawer.calls.clear();
  edit.Paint(drawer);
  // The caret is the last call, so it is drawn over the text and the selection. It stands at the
  // cursor, three stars from the left.
  ASSERT_EQ(drawer.calls.back().name, "Line");
  EXPECT_EQ(drawer.calls.back().rect, MRectT<int>(3 * star, 0, 3 * star, 19));
  // The test moves the clock itself: 199 ms keep the first phase, one more ends it, and a further
  // 200 bring the caret back.
  system.AdvanceTime(199);
  EXPECT_TRUE(edit.IsTextCursorShown());
  system.AdvanceTime(1);
  EXPECT_FALSE(edit.IsTextCursorShown()) << "the phase changes every 200 ms";
  system.AdvanceTime(200);
  EXPECT_TRUE(edit.IsTextCursorShown());
  focus.type = E::FocusLost;
  edit.Event(focus);
  system.AdvanceTime(1000);
  EXPECT_FALSE(edit.IsTextCursorShown()) << "the blink stops with the focus";

  MEdit& empty = Make("", false);
  // Shown in place of the text because that is empty; it is drawn as a single text, so nothing
  // else may be recorded.
  empty.PlaceholderText = MString("Type here");
  drawer.calls.clear();
  drawer.texts.clear();
  empty.Paint(drawer);
  ASSERT_EQ(drawer.texts.size(), 1u);
  EXPECT_EQ(Text(drawer.texts[0].first), "Type here");
}

TEST_F(EditTest, MultiLinePaintAndScrolling) {
  MEdit& edit = Make("l0\nl1\nl2\nl3\nl4", true, 100, 2 * lineHeight);
  EXPECT_EQ(edit.GetVisibleLineCount(), 2);
  EXPECT_TRUE(edit.VScrollBar->Flags.Visible);
  EXPECT_FALSE(edit.HScrollBar->Flags.Visible) << "wrapping needs no horizontal bar";
  edit.SetTextCursorPos(0);
  Key(edit, 12);
  EXPECT_EQ(edit.GetTextCursorLine(), 2);
  EXPECT_EQ(edit.GetFirstVisibleLine(), 1);
  EXPECT_EQ(edit.VScrollBar->Pos, 1);
  // Covers index 4, the line feed at 5 and index 6: the second character of "l1" and the first of
  // "l2". Each line gets its own bar, and the line feed adds no width.
  edit.SetSelection(4, 7);
  mdtest::RecordingDrawer drawer;
  Prepare(drawer);
  edit.Paint(drawer);
  ASSERT_EQ(drawer.texts.size(), 2u);
  EXPECT_EQ(Text(drawer.texts[0].first), "l1");
  EXPECT_EQ(Text(drawer.texts[1].first), "l2");
  std::vector<MRectT<int>> fills;
  for (auto const& c : drawer.calls)
    if (c.name == "Fill") fills.push_back(c.rect);
  ASSERT_EQ(fills.size(), 2u) << "a selection over a line feed paints on both lines";
  EXPECT_EQ(fills[0], MRectT<int>(charWidth, 0, 2 * charWidth - 1, lineHeight - 1));
  EXPECT_EQ(fills[1], MRectT<int>(0, lineHeight, 0 + charWidth - 1, 2 * lineHeight - 1));

  MSystemEventParams wheel;
  wheel.type = E::Wheel;
  wheel.wheel = -120;
  edit.Event(wheel);
  EXPECT_EQ(edit.VScrollBar->Pos, 2) << "the wheel scrolls the vertical bar";
  // The wheel moves the bar at once, but the edit follows through a queued notification, so the
  // visible line changes only after the queue has run.
  MEventProcessor::Global.ExecuteEvents();
  EXPECT_EQ(edit.GetFirstVisibleLine(), 2);

  edit.SetWrapLines(0);
  edit.SetText(MString("0123456789012345678901234567890"));
  edit.ActualiseLineList();
  EXPECT_TRUE(edit.HScrollBar->Flags.Visible);
  edit.SetTextCursorPos(30);
  edit.EnsureTextCursorVisible();
  // Without wrapping the view position is counted in pixels, while in a single line edit it is a
  // character index. The value puts the caret, 30 characters in, on pixel 99, the last one of a
  // field 100 wide.
  EXPECT_EQ(edit.GetViewBeginPos(), 30 * charWidth - 100 + 1);
}

TEST_F(EditTest, DefinitionAndSavedState) {
  MXmlItem item;
  item.SetName(MString("edit"));
  item.SetAttribute(MString("maxlength"), 5);
  item.SetAttribute(MString("text"), MString("1234567"));
  // Lies beyond the seven characters of the text and is brought back to its end. Of the two
  // characters given for showchar only the first is used, and the selection's end is not part of
  // the selection.
  item.SetAttribute(MString("cursorpos"), 9);
  item.SetAttribute(MString("showchar"), MString("#x"));
  item.SetAttribute(MString("selectionstart"), 1);
  item.SetAttribute(MString("selectionend"), 3);
  item.SetAttribute(MString("filter"), MString("INT"));
  item.SetAttribute(MString("readonly"), 1);
  MEdit edit(&window, MString());
  edit.LoadDefinition(item);
  EXPECT_EQ(Text(edit.GetText()), "1234567") << "the limit holds typing, not the definition's text";
  EXPECT_EQ(edit.GetTextCursorPos(), 7);
  EXPECT_EQ(edit.ShowCharacter.code, '#');
  EXPECT_EQ(Selection(edit), std::make_pair(1, 2));
  EXPECT_TRUE(edit.IsReadOnly());
  edit.SetReadOnly(0);
  Type(edit, "");
  edit.SetMaxLength(100);
  edit.SetText(MString("12345"));
  edit.SetTextCursorPos(5);
  edit.ClearSelection();
  Type(edit, "x9");
  EXPECT_EQ(Text(edit.GetText()), "123459") << "the int filter";

  MXmlItem state;
  state.SetName(MString("state"));
  EXPECT_TRUE(edit.SaveState(state));
  EXPECT_EQ(Text(state.GetAttribute(MString("text"), MString())), "123459");
  // A saved state may be shorter than the text it replaces. The cursor stood at 6 and has to move
  // to the new end, or the next typed character would go to a position that does not exist.
  MXmlItem shorter;
  shorter.SetName(MString("state"));
  shorter.SetAttribute(MString("text"), MString("ab"));
  edit.LoadState(shorter);
  EXPECT_EQ(Text(edit.GetText()), "ab");
  Type(edit, "7");
  EXPECT_EQ(Text(edit.GetText()), "ab7") << "the cursor stays inside the restored text";
  MMultiLineEdit lines(&window, MString("ml"), MString("one\ntwo\nthree"));
  Place(lines, 200, 60);
  lines.ActualiseLineList();
  // The cursor is put at the end of three lines, so restoring the two characters must shrink the
  // line list as well as the text.
  lines.SetTextCursorPos(13);
  lines.LoadState(shorter);
  EXPECT_EQ(lines.GetLines(), Lines({{0, 2}})) << "no line reaches past the restored text";

  MXmlItem multi;
  multi.SetName(MString("multilineedit"));
  // Overrides the class's own default, which the plain object below shows to be multi-line.
  multi.SetAttribute(MString("multiline"), 0);
  MControl::XmlLoader.GetCreator(multi)->Create(window, multi, 0);
  // The creator adds the new control to the window, so it is the last child. The cast also checks
  // that the definition's name led to the right class.
  MControl* made = window.Children[window.Children.GetCount() - 1];
  auto* multiEdit = dynamic_cast<MMultiLineEdit*>(made);
  ASSERT_NE(multiEdit, nullptr);
  EXPECT_FALSE(multiEdit->IsMultiLine());
  EXPECT_EQ(multiEdit->LayoutRatio.y, 100);
  MMultiLineEdit plain(&window, MString("m"));
  EXPECT_TRUE(plain.IsMultiLine());
  EXPECT_EQ(plain.DetectResizability(), 3);
}

TEST_F(EditTest, HelpAndClone) {
  MEdit& edit = Make("abc", true);
  MXmlItem help;
  help.SetName(MString("help"));
  edit.GetHelpInfo(help);
  EXPECT_EQ(Text(help.GetAttribute(MString("controlname"), MString())), "Edit");
  MPointerList<MXmlItem> items;
  help.GetListOfSubItemsAnyLevel(MString("controlitem"), items);
  EXPECT_EQ(items.GetCount(), 5);

  edit.SetMaxLength(7);
  edit.SetCharFilter(MCharFilter::Float);
  edit.SetSelection(1, 2);
  // Starts with the opposite settings, empty and single-line, so whatever matches afterwards must
  // have come from the copy. The filter has no check of its own and shows by refusing a letter.
  MEdit& copy = Make("", false);
  edit.CloneEditState(copy);
  EXPECT_EQ(Text(copy.GetText()), "abc");
  EXPECT_TRUE(copy.IsMultiLine());
  EXPECT_EQ(copy.GetMaxLength(), 7);
  EXPECT_EQ(Selection(copy), std::make_pair(1, 1));
  Type(copy, "a");
  EXPECT_EQ(Text(copy.GetText()), "abc") << "the filter came along";
}

// The fixture font's style with black text, for pictures a person looks at.
class InkStyle : public rttest::FontStyle {
public:
  MColor GetColor(MStdColor::Enum color, MControl* c, MControlState::Set s) override {
    return color == MStdColor::Text ? MColor(0, 0, 0, 255) : rttest::FontStyle::GetColor(color, c, s);
  }
};

// The software drawer paints an edit with a selection; the image is kept for a look.
TEST_F(EditTest, SoftwarePaintingOfASelection) {
  MEdit& edit = Make("Hello, edit box", false, 160, 24);
  // Selects the word "edit", indexes 7 to 10. The pixel counts below rely on this: they look at
  // columns 7 to 10 for the inverted part and at columns 0 to 6 for plain text.
  edit.SetSelection(7, 11);
  edit.SetTextCursorPos(11);
  edit.ShowTextCursor();
  MBitmap bitmap(MVector2DT<int>(160, 24));
  bitmap.Fill(MColor(255, 255, 255, 255));
  {
    // The drawer gets a reference to this style, so the style is declared first. Both are gone
    // before the pixels are read.
    InkStyle ink;
    MDrawerUsingStyle<MDrawerToMBitmap> drawer(edit, ink);
    drawer.targetBitmap = &bitmap;
    drawer.SetClipRect(MRectT<int>(0, 0, 159, 23));
    edit.Paint(drawer);
  }
  int inverted = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 7 * charWidth; x < 11 * charWidth; ++x) inverted += bitmap.GetRow(y)[x].red < 128;
  // Inverting white gives black, so more than half of the selected area must be dark. The
  // unselected part must be the reverse: some dark pixels from the letters, but less than half.
  EXPECT_GT(inverted, 4 * charWidth * 24 / 2) << "the selection is mostly dark over white";
  int ink = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 7 * charWidth; ++x) ink += bitmap.GetRow(y)[x].red < 128;
  EXPECT_GT(ink, 20) << "black text before the selection";
  EXPECT_LT(ink, 7 * charWidth * 24 / 2);
  // Saving is optional: unless the variable is set, no file is written, and the outcome of the
  // test does not depend on it.
  if (char const* folder = std::getenv("M_EDIT_SCREENSHOT")) bitmap.SavePNG(MString(folder));
}

}  // namespace

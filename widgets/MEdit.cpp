/*
 * Keeps one string together with the state derived from it: visual lines, their widths, the view
 * origin and the selection. A change of the text in a multi-line edit runs through RelayOut, which
 * rebuilds or updates the lines and then hands the new ranges to the scroll bars; the positions
 * the bars settle on are read back as the view origin. Paint draws from that state, and in a
 * single-line edit it also scrolls the view to the cursor. Code that edits the string changes it
 * first, then places the cursor and updates the lines, because clamping and layout both read the
 * new text.
 */
#include "widgets/MEdit.h"

#include <algorithm>

#include "core/MDrawingEnumerations.h"
#include "core/MLocale.h"
#include "draw/MDrawer.h"
#include "draw/MFont.h"
#include "gui/MControlLock.h"
#include "gui/MEventLoop.h"
#include "gui/MLayouts.h"
#include "gui/MRenderer.h"
#include "io/MXmlItem.h"
#include "widgets/MButton.h"
#include "widgets/MEditText.h"
#include "widgets/MReadInt.h"
#include "widgets/MScrollBar.h"

// The two bars are created here, hidden, and stay for good: SetMultiLine and ActualiseScrollBars
// use them without a null check, so a derived constructor may call these setters once this one is
// done.
MEdit::MEdit(MControl* parent, MString const& id, MString const& text, char keyboardButton)
    : MControl(parent, id), Text(text) {
  ControlType = MControlType::Edit;
  Flags.HoverRepaint = true;
  Flags.UpperCaseText = false;
  LayoutRatio.y = 0;
  VScrollBar = new MScrollBar(this, MString("VScrollBar"), MOrientation::Vertical, 0, 100, 0, 10, 1);
  VScrollBar->OnChange.Add(this, &MEdit::OnScrollBarMove);
  VScrollBar->Flags.Visible = false;
  (new MLayoutRight(this))->Add(VScrollBar);
  HScrollBar = new MScrollBar(this, MString("HScrollBar"), MOrientation::Horizontal, 0, 100, 0, 10, 1);
  HScrollBar->OnChange.Add(this, &MEdit::OnScrollBarMove);
  HScrollBar->Flags.Visible = false;
  (new MLayoutBottom(this))->Add(HScrollBar);
  if (keyboardButton) CreateKeyboardButton();
}

MEdit::~MEdit() {
  delete KeyboardWindow;
  // Takes the edit off the timer list, so that no blink tick reaches a destroyed object.
  MTimerList::Global.Remove(*this);
}

// The base uses the whole client area; an override can narrow it. Right and bottom are inclusive,
// which is why callers compute the width as right + 1 - left.
MRectT<int> MEdit::GetFieldRect(MRectT<int> clientRect) { return clientRect; }

MString MEdit::GetText() const {
  MTreeLock lock(*this, 0);
  return Text;
}

MString MEdit::GetDisplayedText() const {
  MTreeLock lock(*this, 0);
  if (MultiLine || ShowCharacter.code == 0) return Text;
  MString masked;
  // One mask character per text unit keeps the indices equal, so cursor, selection and view
  // positions fit the mask and the text alike.
  masked.AddCharacters(ShowCharacter, Text.GetLength());
  return masked;
}

void MEdit::SetText(MString const& text) {
  MTreeLock lock(*this, 1);
  if (MEditLayout::SameText(text, Text)) return;
  Text = text;
  // Clamps the old cursor to the new text: from 10 it goes to 4 when the text now has 4
  // characters. ClearSelection below then takes this position as the anchor.
  SetTextCursorPos(CursorPos);
  ActualiseLineList();
  ClearSelection();
  Invalidate();
}

void MEdit::SetTextCursorPos(int position) {
  MTreeLock lock(*this, 1);
  // The text length itself is a valid position, the one after the last character. The selection is
  // left alone, so callers extend or clear it afterwards.
  int const p = std::clamp(position, 0, Text.GetLength());
  if (p == CursorPos) return;
  CursorPos = p;
  Invalidate();
}

// The values are stored as given; GetSelection limits them to the text's end when they are read. A
// negative end means that nothing is selected.
void MEdit::SetSelection(int anchor, int end) {
  MTreeLock lock(*this, 0);
  if (anchor == SelectionAnchor && end == SelectionEnd) return;
  SelectionAnchor = anchor;
  SelectionEnd = end;
  Invalidate();
}

void MEdit::GetSelection(int& first, int& last) const {
  MTreeLock lock(*this, 0);
  int const length = Text.GetLength();
  if (SelectionEnd < 0) {
    // No selection: an empty range at the anchor, never the text before it.
    first = std::clamp(SelectionAnchor, 0, std::max(0, length - 1));
    last = first - 1;
    return;
  }
  // The stored end is exclusive and may lie before the anchor, while the results are inclusive:
  // anchor 2 with end 5, or anchor 5 with end 2, both give first 2 and last 4.
  first = std::min(std::min(SelectionAnchor, SelectionEnd), length - 1);
  last = std::min(std::max(SelectionAnchor, SelectionEnd) - 1, length - 1);
}

void MEdit::ClearSelection() {
  MTreeLock lock(*this, 1);
  if (SelectionEnd >= 0) Invalidate();
  SelectionEnd = -1;
  // The anchor goes to the cursor, so a later ExpandSelectionToCursor selects from here.
  SelectionAnchor = CursorPos;
}

// Moves the end and leaves the anchor, so the cursor must have its new position before this is
// called.
void MEdit::ExpandSelectionToCursor() {
  MTreeLock lock(*this, 1);
  if (SelectionEnd == CursorPos) return;
  SelectionEnd = CursorPos;
  Invalidate();
}

// The caller holds the writer lock. With "abcdef", anchor 2 and end 5, three characters go, the
// text becomes "abf", the cursor stands at 2 and the lines are told of -3 at index 2.
void MEdit::DeleteSelectionNoLock() {
  if (SelectionEnd < 0) return;
  int first, last;
  GetSelection(first, last);
  // For an empty text GetSelection gives -1 for both ends; then nothing is removed and the clamp
  // below puts the cursor at 0.
  int const removed = first >= 0 && last >= first ? last - first + 1 : 0;
  if (removed > 0) Text.Delete(first, removed);
  CursorPos = std::clamp(first, 0, Text.GetLength());
  ClearSelection();
  UpdateLines(CursorPos, -removed);
}

void MEdit::DeleteSelection() {
  MTreeLock lock(*this, 1);
  DeleteSelectionNoLock();
}

void MEdit::InsertCharacter(MChar c) {
  MTreeLock lock(*this, 1);
  DeleteSelectionNoLock();
  Text.Insert(CursorPos, c);
  // The lines need the index at which the character went in, so they are updated before the cursor
  // steps past it.
  UpdateLines(CursorPos, 1);
  ++CursorPos;
  SelectionAnchor = CursorPos;
  AfterUserEdit();
}

// Expects text, cursor and lines to be up to date already, since scrolling to the cursor reads all
// three.
void MEdit::AfterUserEdit() {
  EnsureTextCursorVisible();
  Invalidate();
  ExecuteOnChange();
}

void MEdit::SetMaxLength(int length) {
  if (length == MaxLength) return;
  // A negative limit counts as 0. Text beyond the limit is cut at once: with 10 characters, the
  // cursor at 7 and a limit of 4, four characters stay and the cursor goes to 4.
  MaxLength = std::max(0, length);
  if (Text.GetLength() <= MaxLength) return;
  Text = Text.GetSubString(0, MaxLength);
  CursorPos = std::min(CursorPos, MaxLength);
  RebuildLinesIfInitialized();
  Invalidate();
}

void MEdit::SetCharFilter(MCharFilter::Interface& filter) {
  MTreeLock lock(*this, 1);
  if (&filter == Filter) return;
  // Just the address is kept, so the filter object must outlive its use by this edit and by edits
  // that CloneEditState copied it to.
  Filter = &filter;
  Initialize();
}

void MEdit::SetReadOnly(char readOnly) {
  ReadOnly = readOnly != 0;
  if (KeyboardButton) KeyboardButton->SetVisible(ReadOnly ? 0 : 1);
}

void MEdit::RebuildLinesIfInitialized() {
  // Before the window is initialized there is nothing to lay out for; InitializeControl builds the
  // lines later.
  if (!Window || !Window->Flags.WindowInitialized) return;
  ActualiseLineList();
  Invalidate();
}

void MEdit::SetMultiLine(char multiLine) {
  bool const value = multiLine != 0;
  if (value != MultiLine) {
    MultiLine = value;
    // Done here as well as in RelayOut, because the rebuild below returns early while the window
    // is not initialized.
    if (!MultiLine) Lines.clear();
    RebuildLinesIfInitialized();
  }
  ActualiseScrollBars();
}

void MEdit::SetWrapLines(char wrap) {
  bool const value = wrap != 0;
  if (value == WrapLines) return;
  WrapLines = value;
  RebuildLinesIfInitialized();
}

void MEdit::SetCenterText(char center) {
  bool const value = center != 0;
  if (value == CenterText) return;
  CenterText = value;
  Invalidate();
}

// The unit depends on the mode: in a multi-line edit the position is the number of pixels scrolled
// off at the left, in a single-line edit the index of the first character shown. No repaint is
// requested here; Paint itself calls this.
void MEdit::SetViewBeginPos(int position) {
  MTreeLock lock(*this, 1);
  int const p = std::max(0, position);
  if (p == ViewBegin) return;
  ViewBegin = p;
  ActualiseScrollBars();
}

int MEdit::GetTextCursorLine() const {
  MTreeLock lock(*this, 0);
  if (Lines.empty()) return -1;
  // The last line starting at or before the cursor, or the one before it when the cursor stands
  // at that line's end (a word cut without a break character).
  auto it = std::upper_bound(Lines.begin(), Lines.end(), CursorPos,
                             [](int c, MEditLine const& line) { return c < line.Start; });
  int i = static_cast<int>(it - Lines.begin()) - 1;
  if (i < 0) return 0;
  // With lines {0,5} and {5,3} a cursor at 5 belongs to the first line, as 5 - 0 <= 5. With {0,5}
  // and {6,3}, where a break character lies between, a cursor at 6 stays on the second.
  if (i > 0 && CursorPos - Lines[i - 1].Start <= Lines[i - 1].Length) --i;
  return i;
}

void MEdit::EnsureTextCursorVisible() {
  MTreeLock lock(*this, 1);
  // A single-line edit needs nothing here, as Paint moves its view to the cursor.
  if (!MultiLine) return;
  int const line = GetTextCursorLine();
  if (line < 0) return;
  bool moved = false;
  if (line < FirstVisibleLine) {
    FirstVisibleLine = line;
    moved = true;
  } else if (line >= FirstVisibleLine + VisibleLineCount) {
    FirstVisibleLine = line - VisibleLineCount + 1;
    moved = true;
  }
  if (moved) {
    ActualiseScrollBars();
    Invalidate();
  }
  if (WrapLines) return;
  MEditMeasure measure(*this);
  // Cursor offset in pixels from the start of its line. In a field 100 wide with the view at 0, an
  // offset of 120 moves the view to 21, which puts the cursor on the field's last column, 99.
  int const x = measure.Width(Text, Lines[line].Start, CursorPos - Lines[line].Start);
  MRectT<int> const field = GetFieldRect(ClientRect);
  int const width = field.right + 1 - field.left;
  if (x < ViewBegin)
    SetViewBeginPos(x);
  else if (x >= ViewBegin + width)
    SetViewBeginPos(x - width + 1);
}

void MEdit::ActualiseLineList() {
  MTreeLock lock(*this, 1);
  RelayOut(nullptr, 0, 0);
}

// Text must already hold the change while Lines still describes the state before it; index and
// delta bridge the two.
void MEdit::UpdateLines(int index, int delta) {
  MTreeLock lock(*this, 1);
  bool const laidOut = !Lines.empty();
  RelayOut(&laidOut, index, delta);
}

// Does a full layout when incremental is null or points to false, otherwise adapts the existing
// lines to the change at index.
void MEdit::RelayOut(bool const* incremental, int index, int delta) {
  if (!MultiLine) {
    Lines.clear();
    LineWidths.clear();
    ActualiseScrollBars();
    return;
  }
  MRectT<int> const field = GetFieldRect(ClientRect);
  int const width = field.right + 1 - field.left;
  // A field without width gets no lines. GetTextCursorLine then returns -1, which the scrolling
  // and key code check for.
  if (width <= 0) {
    Lines.clear();
    LineWidths.clear();
    return;
  }
  MEditMeasure measure(*this);
  if (incremental && *incremental)
    MEditLayout::Update(measure, Text, width - 1, WrapLines, Lines, LineWidths, index, delta);
  else
    MEditLayout::Layout(measure, Text, width - 1, WrapLines, Lines, LineWidths);
  WidestLine = LineWidths.empty() ? 0 : *std::max_element(LineWidths.begin(), LineWidths.end());
  // Keeps the first visible line within the new list: 8 becomes 4 when five lines are left, and 0
  // when none are.
  FirstVisibleLine = std::max(0, std::min(FirstVisibleLine, static_cast<int>(Lines.size()) - 1));
  // Counts whole lines: a field 50 high with lines of 16 shows 3. The bars need this value, so
  // they are set last.
  VisibleLineCount = (field.bottom + 1 - field.top) / measure.LineHeight();
  ActualiseScrollBars();
}

void MEdit::ActualiseScrollBars() {
  MTreeLock lock(*this, 1);
  if (!MultiLine) {
    VScrollBar->SetVisible(0);
    HScrollBar->SetVisible(0);
    return;
  }
  MRectT<int> const field = GetFieldRect(ClientRect);
  HScrollBar->SetVisible(WrapLines ? 0 : 1);
  if (!WrapLines) {
    HScrollBar->SetAll(0, WidestLine, ViewBegin, field.right - field.left, 0);
    // The bar's resulting position is taken back, so view and bar agree. This bar counts pixels,
    // the vertical one lines.
    ViewBegin = HScrollBar->Pos;
  }
  VScrollBar->SetVisible(1);
  VScrollBar->SetAll(0, static_cast<int>(Lines.size()) - 1, FirstVisibleLine, VisibleLineCount, 0);
  FirstVisibleLine = VScrollBar->Pos;
}

int MEdit::GetXYIndex(int x, int y) {
  MTreeLock lock(*this, 0);
  // Positions in centred text are not mapped: the cursor's own index comes back, so a click leaves
  // the cursor where it is.
  if (CenterText) return CursorPos;
  MRectT<int> const field = GetFieldRect(ClientRect);
  MEditMeasure measure(*this);
  if (!MultiLine) {
    MString const shown = GetDisplayedText();
    int dx = x - field.left;
    if (dx >= 0) return ViewBegin + measure.FitNoBreak(shown, ViewBegin, dx);
    // May return -1 when the view starts at 0; SetTextCursorPos turns that into 0, other callers
    // must clamp it themselves.
    if (ViewBegin <= 1) return ViewBegin - 1;
    // For a point left of the field, walks back from the first shown character. With characters 10
    // wide, the view at 5 and dx at -15, index 4 gives -5 and index 3 gives 5, so 3 is returned.
    for (int i = ViewBegin - 1; i > 0; --i) {
      dx += measure.Width(shown, i, 1);
      if (dx >= 0) return i;
    }
    return 0;
  }
  if (Lines.empty()) return 0;
  int const h = measure.LineHeight();
  int const line = std::clamp((y + h * FirstVisibleLine - field.top) / h, 0, static_cast<int>(Lines.size()) - 1);
  MEditLine const& l = Lines[line];
  int const fit = measure.FitNoBreak(Text.GetSubString(l.Start, l.Length), 0, x + ViewBegin - field.left);
  return l.Start + std::max(0, fit);
}

void MEdit::ShowTextCursor() {
  MTreeLock lock(*this, 1);
  // The cursor shows at once; OnTimer then flips it at each tick until HideTextCursor removes the
  // timer.
  CursorShown = true;
  Invalidate();
  Start(CaretPeriodMs);
}

void MEdit::HideTextCursor() {
  MTreeLock lock(*this, 1);
  CursorShown = false;
  Invalidate();
  MTimerList::Global.Remove(*this);
}

void MEdit::OnTimer() {
  MTreeLock lock(*this, 1);
  CursorShown = !CursorShown;
  Invalidate(ClientRect);
  Update();
}

void MEdit::CloneEditState(MEdit& target) {
  // The text goes first, because SetText clears the target's selection and the cursor is clamped
  // to the target's text. The read-only flag and the view position are not carried over.
  target.SetText(GetText());
  target.Font = Font;
  target.CursorPos = std::clamp(CursorPos, 0, target.Text.GetLength());
  target.SelectionAnchor = SelectionAnchor;
  target.SelectionEnd = SelectionEnd;
  target.MaxLength = MaxLength;
  target.Filter = Filter;
  target.ShowCharacter = ShowCharacter;
  target.PlaceholderText = PlaceholderText;
  target.MinimalLineCount = MinimalLineCount;
  target.SetMultiLine(MultiLine);
  target.SetWrapLines(WrapLines);
  target.SetCenterText(CenterText);
  target.ClipboardAllowed = ClipboardAllowed;
  target.MinimalClientSize = MinimalClientSize;
}

// Serves both bars, so it reads both positions whichever one moved. Scrolling does not change the
// lines, hence a repaint is enough.
void MEdit::OnScrollBarMove(MOnNotifyParams&) {
  MTreeLock lock(*this, 1);
  FirstVisibleLine = VScrollBar->Pos;
  ViewBegin = HScrollBar->Pos;
  Invalidate();
}

void MEdit::InitializeControl() {
  MControl::InitializeControl();
  ActualiseLineList();
}

// Sets the height alone; the width stays as the caller passed it.
void MEdit::GetMinimalClientAreaSize(int&, int& height) {
  MEditMeasure measure(*this);
  height = measure.LineHeight() * MinimalLineCount;
}

int MEdit::DetectResizability() {
  return MultiLine ? MOrientation::Horizontal | MOrientation::Vertical : MOrientation::Horizontal;
}

int MEdit::GetCursor(MVector2DT<int> const&, MCursor**) { return MStdCursor::IBeam; }

void MEdit::LoadDefinition(MXmlItem& item) {
  MControl::LoadDefinition(item);
  int value = 0;
  if (MReadInt(item, "wraplines", value)) SetWrapLines(value != 0);
  if (MReadInt(item, "readonly", value)) SetReadOnly(value != 0);
  if (MReadInt(item, "multiline", value)) SetMultiLine(value != 0);
  if (MReadInt(item, "centertext", value)) SetCenterText(value != 0);
  if (MReadInt(item, "maxlength", value)) SetMaxLength(value);
  if (item.HasAttribute("text")) SetText(item.GetAttribute());
  // Read after the text, because the position is clamped to the text's length at this moment.
  if (MReadInt(item, "cursorpos", value)) SetTextCursorPos(value);
  if (item.HasAttribute("showchar")) {
    MString const mask = item.GetAttribute();
    if (!mask.IsEmpty()) ShowCharacter = mask[0];
  }
  int first, last;
  GetSelection(first, last);
  bool const start = MReadInt(item, "selectionstart", first);
  // The end is read on the left of the || so that it is read even when a start was given. A
  // missing attribute keeps the value GetSelection delivered.
  if (MReadInt(item, "selectionend", last) || start) SetSelection(first, last);
  if (item.HasAttribute("filter")) {
    MString const filter = item.GetAttribute();
    if (MLocale::CompareStringsNoCS(filter, MString("int")) == 0)
      Filter = &MCharFilter::Integer;
    else if (MLocale::CompareStringsNoCS(filter, MString("float")) == 0)
      Filter = &MCharFilter::Float;
    else
      Filter = &MCharFilter::All;
  }
}

bool MEdit::SaveState(MXmlItem& item) {
  MTreeLock lock(*this, 1);
  MControl::SaveState(item);
  item.SetAttribute(MString("text"), Text);
  return true;
}

void MEdit::LoadState(MXmlItem& item) {
  MTreeLock lock(*this, 1);
  MControl::LoadState(item);
  // Without a saved text the current one stays.
  Text = item.GetAttribute(MString("text"), Text);
  // The restored text may be shorter than where the cursor stood and the lines ended.
  CursorPos = std::min(CursorPos, Text.GetLength());
  if (MultiLine) ActualiseLineList();
  Invalidate();
  OnStateRestored.ExecuteImmediately(MOnNotifyParams(this));
}

void MEdit::Paint(MDrawer& drawer) {
  // Painting needs the writer lock, since it may clear the selection and move the view.
  MTreeLock lock(*this, 1);
  MString const shown = GetDisplayedText();
  if (shown.IsEmpty()) ClearSelection();
  MFont* font = drawer.GetFont(static_cast<MStdFont::Enum>(Font));
  if (!font) return;
  int first, last;
  GetSelection(first, last);
  MRectT<int> const field = GetFieldRect(ClientRect);
  MRectT<int> const savedClip = drawer.GetClipRect();
  MRectT<int> const clip = savedClip.Intersection(field);
  if (clip.IsEmpty()) return;
  drawer.SetClipRect(clip);
  MColor const textColor = drawer.GetColor(MStdColor::Text);
  MColor const white(255, 255, 255, 255);
  MDrawer::LineParams caret;
  caret.color = white;
  caret.op = MColorOp::Invert;
  MSet<char> const centre = CenterText ? MSet<char>(1) : MSet<char>(0);
  // The placeholder shows while the edit is empty and unfocused. With focus an empty edit takes a
  // branch below, which draws the cursor.
  if (shown.IsEmpty() && !IsFocused()) {
    if (!PlaceholderText.IsEmpty()) {
      MFont* italic = drawer.GetFont(MStdFont::Italic);
      if (italic)
        drawer.AlignedTextOut(*italic, field, PlaceholderText,
                              MSet<char>(MFont::AlignVCenter | MFont::SingleLine) | centre, textColor,
                              MColorOp::AlphaBlend);
    }
  } else if (MultiLine) {
    int const h = std::max(1, font->GetLineHeight());
    int const x0 = field.left - ViewBegin;
    int y = field.top;
    int const count = static_cast<int>(Lines.size());
    // Starts at the first visible line and ends below the field; a line that fits partly is drawn
    // and clipped.
    for (int i = FirstVisibleLine; i < count && y <= field.bottom; ++i, y += h) {
      MEditLine const& line = Lines[i];
      MString const lineText = shown.GetSubString(line.Start, line.Length);
      drawer.AlignedTextOut(*font, MRectT<int>(x0, y, field.right, y + h - 1), lineText, MSet<char>(0x10) | centre,
                            textColor, MColorOp::AlphaBlend);
      if (last >= first) {
        // Converts the selection to offsets in this line. For a line at 10 with length 5 and a
        // selection from 12 to 20, s is 2 and e is 4; for a line outside the selection e is less
        // than s.
        int const s = std::max(first - line.Start, 0);
        int const e = std::min(last - line.Start, line.Length - 1);
        if (e >= s) {
          int const left = x0 + MEditMeasure::Width(font, lineText, 0, s);
          int const right = left + MEditMeasure::Width(font, lineText, s, e - s + 1) - 1;
          drawer.FillRectangle(MRectT<int>(left, y, right, y + h - 1), white, MColorOp::Invert);
        }
      }
      int const c = CursorPos - line.Start;
      // The last line accepts a cursor beyond its length; the min below then keeps it at the
      // line's end.
      if (CursorShown && c >= 0 && (i == count - 1 || c <= line.Length)) {
        int const x = x0 + MEditMeasure::Width(font, lineText, 0, std::min(c, line.Length));
        drawer.Line(MVector2DT<int>(x, y), MVector2DT<int>(x, y + h - 1), caret);
      }
    }
  } else {
    int const width = field.right - field.left;
    // The view must be settled before the visible run is cut out, as the offsets below count from
    // ViewBegin.
    if (CursorPos < ViewBegin)
      SetViewBeginPos(CursorPos);
    else
      SetViewBeginPos(MEditMeasure::StartToFit(font, shown, ViewBegin, std::min(CursorPos, shown.GetLength()), width));
    // Only the run that shows is measured and drawn: the text may be as long as a paste.
    MString const visible = shown.GetSubString(ViewBegin, MEditMeasure::RunToShow(font, shown, ViewBegin, width + 1));
    drawer.AlignedTextOut(*font, field, visible, MSet<char>(MFont::AlignVCenter | MFont::SingleLine) | centre,
                          textColor, MColorOp::AlphaBlend);
    // With the view at 4 and a selection from 2 to 7, s is 0 and e is 3: the characters 4 to 7 are
    // inverted.
    int const s = std::max(first - ViewBegin, 0);
    int const e = last - ViewBegin;
    if (e >= s) {
      int const left = field.left + MEditMeasure::Width(font, visible, 0, s);
      int const right = left + MEditMeasure::Width(font, visible, s, e - s + 1) - 1;
      drawer.FillRectangle(MRectT<int>(left, field.top, right, field.bottom), white, MColorOp::Invert);
    }
    if (CursorShown) {
      int const x = field.left + MEditMeasure::Width(font, visible, 0, CursorPos - ViewBegin);
      drawer.Line(MVector2DT<int>(x, field.top), MVector2DT<int>(x, field.bottom), caret);
    }
  }
  drawer.SetClipRect(savedClip);
}

MMultiLineEdit::MMultiLineEdit(MControl* parent, MString const& id, MString const& text, char keyboardButton)
    : MEdit(parent, id, text, keyboardButton) {
  // Must follow the base constructor, which creates the bars this call uses.
  SetMultiLine(1);
  LayoutRatio.y = 100;
}

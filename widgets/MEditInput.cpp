// The edit's keyboard and mouse input, clipboard and help.
#include <algorithm>

#include "core/MException.h"
#include "core/MTranslator.h"
#include "gui/MControlLock.h"
#include "gui/MSystemEventParams.h"
#include "io/MClipboard.h"
#include "io/MXmlItem.h"
#include "richtext/MContent.h"
#include "widgets/MEdit.h"
#include "widgets/MEditText.h"
#include "widgets/MMessageDialog.h"
#include "widgets/MScrollBar.h"

namespace {

using E = MSystemEventParams;

// Values compared with event.key. Letter and digit keys have no entry here; they are compared with
// their characters, such as 'A'.
enum : int {
  KeyHome = 1,
  KeyEnd = 4,
  KeyBackspace = 8,
  KeyTab = 9,
  KeyPageUp = 11,
  KeyPageDown = 12,
  KeyReturn = 13,
  KeyLeft = 28,
  KeyRight = 29,
  KeyUp = 30,
  KeyDown = 31,
  KeySpace = 32,
  KeyDelete = 127,
};

// Classifier that PasteSelection uses to strip line feeds and carriage returns from both ends of
// the clipboard text.
struct LineEnd {
  bool Belongs(MChar c) const { return c.code == 10 || c.code == 13; }
};

// Accepts Latin letters and digits after diacritics are removed; anything else, an underscore for
// example, ends a word.
bool IsWordCharacter(MChar c) {
  unsigned short const b = c.GetWithoutDiacritics().code;
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

char const* const HelpLines[] = {
    "<control>Shift+arrows/home/end</control> modifies selection.",
    "<control>Ctrl+C</control> copies selected text to clipboard.",
    "<control>Ctrl+V</control> pastes text from clipboard replacing selected text or inserting it into current "
    "cursor position.",
    "<control>Ctrl+A</control> selects the whole text.",
    "<control>Ctrl+Tab</control> inserts a tabulator character. This combination is provided because tab key alone "
    "moves keyboard focus to the next control.",
};

}  // namespace

// Call it after the cursor has moved, since both branches read the new position.
void MEdit::Extend(bool shift) {
  if (shift)
    ExpandSelectionToCursor();
  else
    ClearSelection();
  EnsureTextCursorVisible();
}

// The caller holds the writer lock and passes an index into Lines, which must not be empty. Moving
// the cursor does not rebuild Lines, so both references stay valid.
void MEdit::MoveToLine(int line, bool shift) {
  int const current = GetTextCursorLine();
  MEditMeasure measure(*this);
  MEditLine const& from = Lines[current];
  MEditLine const& to = Lines[line];
  int const x = measure.Width(Text, from.Start, CursorPos - from.Start);
  SetTextCursorPos(to.Start + measure.FitNoBreak(Text.GetSubString(to.Start, to.Length), 0, x));
  Extend(shift);
}

// Returns 1 for an event used up here. Focus changes and mouse events that EventMouse answers with
// 0 go on to the base class.
int MEdit::Event(MSystemEventParams const& event) {
  switch (event.type) {
    case E::KeyDown:
      return EventKeyDown(event);
    case E::KeyUp:
      return EventKeyUp(event);
    case E::Character: {
      MTreeLock lock(*this, 1);
      MChar const c(event.character);
      // A character beyond U+FFFF comes as two records: its halves go in together or not at all.
      bool const high = c.code >= 0xD800 && c.code <= 0xDBFF;
      bool const low = c.code >= 0xDC00 && c.code <= 0xDFFF;
      // The first half needs room for both: with a limit of 10 it is refused at length 9 and
      // accepted at 8. The second half skips the length test and needs a first half right before
      // the cursor, so it is refused when the first one was.
      bool const fits = low ? CursorPos > 0 && Text[CursorPos - 1].code >= 0xD800 && Text[CursorPos - 1].code <= 0xDBFF
                            : Text.GetLength() + (high ? 2 : 1) <= MaxLength;
      // Codes up to 31 are left out; tab and line feed are inserted by EventKeyDown. The event
      // counts as handled even when the character is refused.
      if (!ReadOnly && fits && c.code > 31 && Filter->IsGoodCharacter(c)) InsertCharacter(c);
      return 1;
    }
    case E::FocusGained:
      ShowTextCursor();
      break;
    case E::FocusLost:
      HideTextCursor();
      break;
    default:
      if (int const handled = EventMouse(event)) return handled;
      break;
  }
  return MControl::Event(event);
}

int MEdit::EventKeyDown(MSystemEventParams const& event) {
  bool const ctrl = (event.buttons & E::ControlKey) != 0;
  bool const shift = (event.buttons & E::ShiftKey) != 0;
  // The clipboard keys hold no lock of their own: a failure's error box runs a modal loop.
  if (ctrl && ClipboardAllowed && event.key == 'C') {
    CopySelection();
    return 1;
  }
  // Pasting needs a writable edit, whereas copying above also works in a read-only one.
  if (ctrl && ClipboardAllowed && !ReadOnly && event.key == 'V') {
    PasteSelection();
    return 1;
  }
  MTreeLock lock(*this, 0);
  // Taken once for the branches below, under the shared lock; a branch that changes something
  // takes the writer lock as well.
  int const line = GetTextCursorLine();
  int const lineCount = static_cast<int>(Lines.size());
  switch (event.key) {
    case KeyHome:
    case KeyEnd: {
      MTreeLock writer(*this, 1);
      if (MultiLine) {
        // Without lines (a field narrower than a pixel) there is no line to go to.
        if (line < 0) return 1;
        // End stops after the line's last character, before the break. A single-line edit goes to
        // the ends of the whole text instead.
        SetTextCursorPos(Lines[line].Start + (event.key == KeyEnd ? Lines[line].Length : 0));
      } else {
        SetTextCursorPos(event.key == KeyEnd ? Text.GetLength() : 0);
      }
      Extend(shift);
      return 1;
    }
    case KeyBackspace:
    case KeyDelete: {
      if (ReadOnly) break;
      MTreeLock writer(*this, 1);
      if (SelectionEnd >= 0) {
        DeleteSelectionNoLock();
      } else {
        // A character goes whole: half a surrogate pair, or a mark without its letter, is not text.
        int const from = event.key == KeyBackspace ? MEditLayout::PreviousCharacter(Text, CursorPos) : CursorPos;
        int const to = event.key == KeyBackspace ? CursorPos : MEditLayout::NextCharacter(Text, CursorPos);
        // Equal positions mean there is nothing to delete, as with Backspace at the start of the
        // text. Otherwise the cursor moves to the start of the gap, and removing 4 to 6 reports -2
        // at index 4.
        if (to > from) {
          CursorPos = from;
          Text.Delete(from, to - from);
          UpdateLines(from, from - to);
        }
      }
      ClearSelection();
      AfterUserEdit();
      return 1;
    }
    case KeyTab:
      // Without Ctrl the key goes on to the base class. The tab is inserted directly because the
      // Character branch refuses codes below 32.
      if (!ctrl || ReadOnly) break;
      InsertCharacter(MChar(9));
      return 1;
    case KeyReturn:
      if (ReadOnly) break;
      if (MultiLine) {
        InsertCharacter(MChar(10));
        return 1;
      }
      // When Execute returns false, the key is passed on to the base class.
      if (OnEnter.Execute(MEventProcessor::Global, MOnNotifyParams(this))) return 1;
      break;
    case KeyLeft:
    case KeyRight: {
      MTreeLock writer(*this, 1);
      bool const left = event.key == KeyLeft;
      int p = left ? MEditLayout::PreviousCharacter(Text, CursorPos) : MEditLayout::NextCharacter(Text, CursorPos);
      // One character is stepped over first, then the run up to the next blank. In "ab cd"
      // Ctrl+Left goes from 5 to 3, and Ctrl+Right goes from 0 to 2 and then to 5.
      if (ctrl) {
        if (left)
          while (p > 0 && Text[p - 1].code >= 33) --p;
        else
          while (p < Text.GetLength() && Text[p].code > 32) ++p;
      }
      SetTextCursorPos(p);
      if (shift) {
        ExpandSelectionToCursor();
      } else if (SelectionEnd >= 0) {
        // Without Shift an existing selection collapses to its edge, which replaces the step made
        // above: anchor 2 and end 6 lead to 2 with Left and to 6 with Right.
        SetTextCursorPos(left ? std::min(SelectionAnchor, SelectionEnd) : std::max(SelectionAnchor, SelectionEnd));
        ClearSelection();
      }
      EnsureTextCursorVisible();
      return 1;
    }
    case KeyUp:
    case KeyDown:
    case KeyPageUp:
    case KeyPageDown: {
      if (!MultiLine) break;
      MTreeLock writer(*this, 1);
      if (line < 0) return 1;
      // A page is the number of visible lines, but at least one, so that the key still moves when
      // not a single whole line fits.
      int const step = event.key == KeyUp || event.key == KeyDown ? 1 : std::max(1, VisibleLineCount);
      int const target = event.key == KeyUp || event.key == KeyPageUp ? std::max(0, line - step)
                                                                      : std::min(lineCount - 1, line + step);
      // At the first or last line the key is used up without effect, and the selection stays.
      if (target != line) MoveToLine(target, shift);
      return 1;
    }
    case KeySpace:
      if (ReadOnly) break;
      // Uses up the key press; the blank itself is inserted by the Character event.
      return 1;
    case 'A':
      if (!ctrl) break;
      {
        MTreeLock writer(*this, 1);
        SelectionAnchor = 0;
        CursorPos = Text.GetLength();
        ExpandSelectionToCursor();
        // ExpandSelectionToCursor does not repaint if the end was already there, though the anchor
        // may have moved to 0.
        Invalidate();
      }
      return 1;
    default:
      break;
  }
  return MControl::Event(event);
}

int MEdit::EventKeyUp(MSystemEventParams const& event) {
  int const k = event.key;
  bool consumed = false;
  if (!ReadOnly) {
    // Claims the releases of keys the edit works with, depending on its mode: Up and Down in a
    // multi-line edit, Return there or when OnEnter has a handler. A read-only edit claims none.
    consumed = k == KeyHome || k == KeyEnd || k == KeyBackspace || k == KeyLeft || k == KeyRight || k == KeySpace ||
               k == KeyDelete || (k >= 'A' && k <= 'Z') || (k >= '0' && k <= '9') ||
               ((k == KeyUp || k == KeyDown) && MultiLine) ||
               (k == KeyReturn && (MultiLine || OnEnter.GetHandlerCount() > 0));
  }
  return consumed ? 1 : MControl::Event(event);
}

// The index must lie within the text, so the caller passes the clamped cursor. In "one two" index
// 5 gives anchor 4 and end 7, the end being exclusive.
void MEdit::SelectWordAt(int index) {
  int anchor = index, end = index;
  while (anchor > 0 && IsWordCharacter(Text[anchor - 1])) --anchor;
  while (end < Text.GetLength() && IsWordCharacter(Text[end])) ++end;
  SetSelection(anchor, end);
}

int MEdit::EventMouse(MSystemEventParams const& event) {
  // Event positions are made relative to the control, as GetXYIndex expects.
  int const x = event.x - TotalPosition.x;
  int const y = event.y - TotalPosition.y;
  switch (event.type) {
    case E::LeftDown: {
      MTreeLock lock(*this, 1);
      LeftDrag = true;
      SetTextCursorPos(GetXYIndex(x, y));
      // A plain click clears the selection and thereby sets the anchor from which a drag then
      // extends; with Shift the old anchor stays.
      Extend((event.buttons & E::ShiftKey) != 0);
      return 1;
    }
    case E::LeftUp:
      LeftDrag = false;
      return 0;
    case E::LeftDoubleClick: {
      MTreeLock lock(*this, 1);
      SetTextCursorPos(GetXYIndex(x, y));
      SelectWordAt(CursorPos);
      EnsureTextCursorVisible();
      Invalidate();
      return 1;
    }
    case E::MouseMove: {
      if (!LeftDrag) return 0;
      MTreeLock lock(*this, 1);
      SetTextCursorPos(GetXYIndex(x, y));
      ExpandSelectionToCursor();
      EnsureTextCursorVisible();
      return 1;
    }
    case E::RightDown:
      return 1;
    case E::RightUp:
      ShowEditMenu();
      return 1;
    case E::Wheel:
      if (!MultiLine) return 0;
      // The vertical bar handles the wheel; its change event updates the view through
      // OnScrollBarMove.
      return VScrollBar->EventDispatcher(event);
    default:
      return 0;
  }
}

template <class F>
void MEdit::GuardClipboard(F&& operation) {
  // The operation takes its locks inside its own scope, so unwinding has released them before the
  // error box opens. Exceptions other than MException pass through.
  try {
    operation();
  } catch (MException const& e) {
    MShowError(MContent(e.message), this, MString());
  }
}

void MEdit::CopySelection() {
  GuardClipboard([this] {
    MString selected;
    {
      // The lock covers just the copying of the selected text; the block ends before the clipboard
      // is called.
      MTreeLock lock(*this, 0);
      if (SelectionEnd < 0) return;
      int first, last;
      GetSelection(first, last);
      if (last < first) return;
      selected = Text.GetSubString(first, last - first + 1);
    }
    MClipboard::Set(selected);
  });
}

void MEdit::PasteSelection() {
  GuardClipboard([this] {
    // Read before the lock is taken and the selection deleted: if this throws, the edit is
    // unchanged.
    MString pasted = MClipboard::Get();
    MTreeLock lock(*this, 1);
    // Has to be noted now, because the deletion below resets the selection.
    bool const hadSelection = SelectionEnd >= 0;
    DeleteSelectionNoLock();
    if (Text.GetLength() >= MaxLength) {
      // The selection goes even when nothing fits in its place.
      if (hadSelection) ExecuteOnChange();
    } else {
      if (!MultiLine) {
        if (pasted.GetLength() > MaxSingleLinePaste) pasted = pasted.GetSubString(0, MaxSingleLinePaste);
        // The line end of a line copied whole (from a terminal, say) is not part of the text: as a
        // space it would end a name with a blank nobody sees.
        LineEnd lineEnd;
        // Line ends are stripped before white space becomes spaces, as they could not be told
        // apart afterwards. A line feed inside the text remains as a space.
        pasted.CutOffFromBeginningT(lineEnd);
        pasted.CutOffFromEndT(lineEnd);
        pasted.WhiteSpaceToSpace();
      }
      if (Filter != &MCharFilter::All) {
        CutOffClassificators::Filter filter{Filter};
        pasted.CutOffInsideT(filter);
      }
      // Computed after filtering, so the limit counts just what the filter left. With a limit of
      // 10 and 7 characters present, 3 more go in; the check above ensures that room is positive.
      int const room = MaxLength - Text.GetLength();
      if (pasted.GetLength() > room) pasted = pasted.GetSubString(0, room);
      Text.Insert(CursorPos, pasted);
      // Reported at the old cursor position, before the cursor moves behind the pasted text.
      UpdateLines(CursorPos, pasted.GetLength());
      CursorPos += pasted.GetLength();
      SelectionAnchor = CursorPos;
      EnsureTextCursorVisible();
      ExecuteOnChange();
    }
    Invalidate();
  });
}

void MEdit::GetHelpInfo(MXmlItem& item) {
  MTreeLock lock(*this, 0);
  MControl::GetHelpInfo(item);
  item.SetAttribute(MString("controlname"), MTranslated("Edit"));
  item.SetAttribute(
      MString("control"),
      MTranslated("Edit control provides standard way to specify any kind of text string. It can have limited "
                  "length or limited set of allowed characters. "));
  MString const element(MControl::HelpInfoControlItemElement);
  // Each entry of HelpLines becomes one child element, translated on its own.
  for (char const* line : HelpLines) (new MXmlItem(item, element))->SetValue(MTranslated(line));
}

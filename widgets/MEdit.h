#pragma once

#include <memory>
#include <vector>

#include "core/MCharFilter.h"
#include "core/MEvent.h"
#include "draw/MAlphaMask.h"
#include "draw/MBitmap.h"
#include "gui/MControl.h"
#include "gui/MTimer.h"

class MButton;
class MKeyboardControl;
class MScrollBar;

// The text entry control: a single- or multi-line editor of one string with a blinking text
// cursor, a selection, keyboard and mouse editing, the clipboard, a character filter, a length
// limit and an optional password mask. Multi-line edits keep a list of visual lines (wrapped at
// the field width or only at line feeds) and scroll with two child bars. It paints its text,
// selection and cursor over the style's "edit" background, inverting the pixels beneath them.
// Setters that change the text, cursor or selection take the window lock as writer, readers take
// it shared; the flag setters and SetMaxLength take none. Programmatic setters fire nothing; user
// edits queue the change event, Enter in a writable single-line edit queues OnEnter. The right
// button's release opens a context menu, which the lists make (MPopupMenuFunctions); the edit
// owns the last one it showed. On request it carries a "Key" button that opens an on-screen
// keyboard window over it; the edit owns that window until the next opening or its own end.
class MEdit : public MControl, public MTimer {
public:
  // One visual line: its first index into the text and its length; the line feed or the space at
  // which it was broken belongs to no line.
  struct MEditLine {
    int Start = 0;
    int Length = 0;
    bool operator==(MEditLine const&) const = default;
  };

  static constexpr int CaretPeriodMs = 200;
  // What a single-line edit takes from one paste; the rest of the clipboard text is dropped.
  static constexpr int MaxSingleLinePaste = 65536;

  MEdit(MControl* parent, MString const& id, MString const& text = MString(), char keyboardButton = 0);
  ~MEdit() override;

  void LoadDefinition(MXmlItem& item) override;
  void GetMinimalClientAreaSize(int& width, int& height) override;
  int DetectResizability() override;
  void InitializeControl() override;
  void Paint(MDrawer& drawer) override;
  void GetHelpInfo(MXmlItem& item) override;
  bool HasHelpInfo() const override { return true; }
  int Event(MSystemEventParams const& event) override;
  int GetCursor(MVector2DT<int> const& position, MCursor** cursor) override;
  bool SaveState(MXmlItem& item) override;
  void LoadState(MXmlItem& item) override;
  void OnTimer() override;
  // The rectangle the text is laid out in.
  virtual MRectT<int> GetFieldRect(MRectT<int> clientRect);

  MString GetText() const;
  // The text, or for a single-line password edit as many show characters.
  MString GetDisplayedText() const;
  // Takes over any text not equal unit for unit (names differing in case are different paths).
  void SetText(MString const& text);
  void SetTextCursorPos(int position);
  int GetTextCursorPos() const { return CursorPos; }
  void SetSelection(int anchor, int end);
  // First and last selected index (clamped); empty when last < first.
  void GetSelection(int& first, int& last) const;
  void ClearSelection();
  void ExpandSelectionToCursor();
  void DeleteSelection();
  // Inserts at the cursor, replacing the selection; checks neither limit nor filter.
  void InsertCharacter(MChar c);
  void CopySelection();
  void PasteSelection();
  void SetMaxLength(int length);
  int GetMaxLength() const { return MaxLength; }
  void SetCharFilter(MCharFilter::Interface& filter);
  void SetReadOnly(char readOnly);
  void SetMultiLine(char multiLine);
  void SetWrapLines(char wrap);
  void SetCenterText(char center);
  bool IsReadOnly() const { return ReadOnly; }
  bool IsMultiLine() const { return MultiLine; }
  void SetViewBeginPos(int position);
  int GetViewBeginPos() const { return ViewBegin; }
  // The line holding the cursor; -1 without lines.
  int GetTextCursorLine() const;
  void EnsureTextCursorVisible();
  void ActualiseLineList();
  void ActualiseScrollBars();
  // The text index under a point in control coordinates.
  int GetXYIndex(int x, int y);
  void ShowTextCursor();
  void HideTextCursor();
  bool IsTextCursorShown() const { return CursorShown; }
  void CloneEditState(MEdit& target);
  void OnScrollBarMove(MOnNotifyParams& params);
  // The "Key" button's click: a keyboard window with a copy of this edit; whatever ends it, the
  // copy's text and state come back and the change event is queued.
  void OnShowKeyboard(MOnClickParams& params);
  void OnShowKeyboardClose(MOnNotifyParams& params);
  // A keyboard ("Keyboard") for this edit's filter and line mode, typing into this edit; the
  // caller places it.
  MKeyboardControl* CreateVirtualKeyboard(MControl* parent);
  // Close handler of the context menu: acts on the chosen row.
  void OnEditMenu(MOnNotifyParams& params);
  // The context menu while it exists (it stays until the next one or the edit's end); null before.
  MControl* GetEditMenu() const { return EditMenu.get(); }

  std::vector<MEditLine> const& GetLines() const { return Lines; }
  int GetFirstVisibleLine() const { return FirstVisibleLine; }
  int GetVisibleLineCount() const { return VisibleLineCount; }

  MChar ShowCharacter = MChar(0);
  MString PlaceholderText;
  int MinimalLineCount = 1;
  bool ClipboardAllowed = true;
  MScrollBar* VScrollBar = nullptr;
  MScrollBar* HScrollBar = nullptr;
  MEvent<MOnNotifyParams> OnEnter;
  MAlphaMask KeyboardIcon;
  MButton* KeyboardButton = nullptr;
  MControl* KeyboardWindow = nullptr;
  MEdit* KeyboardEdit = nullptr;

private:
  int EventKeyDown(MSystemEventParams const& event);
  int EventKeyUp(MSystemEventParams const& event);
  int EventMouse(MSystemEventParams const& event);
  // Shift extends the selection to the cursor, otherwise clears it; then keeps the cursor in view.
  void Extend(bool shift);
  // Moves to the line `line` keeping the pixel offset of the cursor in its own line.
  void MoveToLine(int line, bool shift);
  void SelectWordAt(int index);
  // The text changed by the user: lines, view, repaint and the change event.
  void AfterUserEdit();
  // Runs a clipboard operation; its failure goes to the error box and leaves the edit as it was.
  template <class F>
  void GuardClipboard(F&& operation);
  void DeleteSelectionNoLock();
  // The lines after `delta` characters were inserted or removed at `index`; a full layout when
  // there are none yet.
  void UpdateLines(int index, int delta);
  void RelayOut(bool const* incremental, int index, int delta);
  void RebuildLinesIfInitialized();
  void CreateKeyboardButton();
  // Replaces the context menu by a new one and shows it; nothing while no menu maker is installed.
  void ShowEditMenu();

  std::vector<MEditLine> Lines;
  std::vector<int> LineWidths;  // without wrapping: each line's width
  int CursorPos = 0;
  int ViewBegin = 0;
  int FirstVisibleLine = 0;
  int VisibleLineCount = 1;
  int WidestLine = 0;
  bool CursorShown = false;
  MString Text;
  int SelectionAnchor = 0;
  int SelectionEnd = -1;
  int MaxLength = 0x7fffffff;
  MCharFilter::Interface* Filter = &MCharFilter::All;
  bool ReadOnly = false;
  bool MultiLine = false;
  bool CenterText = false;
  bool WrapLines = true;
  bool LeftDrag = false;
  std::unique_ptr<MControl> EditMenu;
};

// An edit that starts multi-line and stretches vertically in layouts.
class MMultiLineEdit : public MEdit {
public:
  MMultiLineEdit(MControl* parent, MString const& id, MString const& text = MString(), char keyboardButton = 0);
};

/*
 * Builds an on-screen keyboard out of buttons and turns each press into keyboard events. The
 * constructor picks the blocks from the filter's character mask and gives each key its code under
 * KeyProperty, with one of two click handlers. Character keys go through OnPressCharacter, which
 * settles upper or lower case, and edit keys through OnPressKey. Both handlers read the code back
 * from the sender, build the event with MakeEvent and pass it on through Send. The capitals check
 * boxes write straight into AutoCaps and CapsLock, which the character handler reads at each
 * press.
 */
#include "widgets/MKeyboardControl.h"

#include "core/MTranslator.h"
#include "gui/MLayouts.h"
#include "gui/MSystemEventParams.h"
#include "richtext/MContent.h"
#include "widgets/MButton.h"
#include "widgets/MCollapsableContainer.h"
#include "widgets/MEdit.h"
#include "widgets/MKeyboardMasks.h"
#include "widgets/MPanel.h"

namespace {

using E = MSystemEventParams;

// Bits of the filter's mask. MaskSpecials is 0x02 | 0x04 | 0x10 = 0x16, and the constructor wants
// all three of its bits before it adds the special characters.
enum CharacterMask : unsigned char {
  MaskLetters = 0x01,
  MaskDigits = 0x02,
  MaskNumberSigns = 0x04,
  MaskHexLetters = 0x08,
  MaskOthers = 0x10,
  MaskSpecials = MaskDigits | MaskNumberSigns | MaskOthers,
};

enum KeyCode : int { KeyBackspace = 8, KeyTab = 9, KeyEnter = 13, KeyDelete = 127 };

// A container holding a vertical layout: one block of keys.
MContainer* MakeBlock(MControl* parent, char const* id, int ratioX) {
  auto* block = new MContainer(parent, MString(id));
  block->LayoutRatio.x = ratioX;
  new MLayoutVertical(block);
  return block;
}

// Needs a control with at least one layout. It finds the vertical layout that MakeBlock made, so a
// layout added to a block later would take its place here.
MLayout* LastLayout(MControl* control) { return control->Layouts[control->Layouts.GetCount() - 1]; }

MSpacer* MakeSpacer(MControl* parent) { return new MSpacer(parent, MString("spacer"), MVector2DT<int>(8, 8)); }

bool IsAsciiLetterOrDigit(unsigned short c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Adds 32 to A-Z only ('A' 65 becomes 'a' 97). Digits, signs and the space come back unchanged, so
// the press handler can apply it to any key.
MChar LowerCase(MChar c) { return c.code >= 'A' && c.code <= 'Z' ? MChar(c.code + 32) : c; }

}  // namespace

MKeyboardControl::MKeyboardControl(MControl* parent, MString const& id, MCharFilter::Interface* filter,
                                   char multiLine)
    : MControl(parent, id) {
  // Without a filter the mask is 0x17: letters, digits, number signs and others, which is enough
  // for every block. The filter is used only while the keys are built and is not kept, so a later
  // change in what it accepts does not reach the keys.
  unsigned char const mask = filter ? filter->GetCharacterMask() : 0x17;
  ControlType = MControlType::Empty;
  TopLayout = new MLayoutTop(this);
  BottomLayout = new MLayoutBottom(this);
  auto* blocks = new MLayoutHorizontal(this);
  // The icons must be loaded before the edit keys below are made, since the Backspace and Enter
  // captions use them.
  EnterIcon.Load(const_cast<unsigned char*>(MKeyboardControlEnter), sizeof MKeyboardControlEnter);
  BackspaceIcon.Load(const_cast<unsigned char*>(MKeyboardControlBackspace), sizeof MKeyboardControlBackspace);

  // Hex letters alone also bring the whole letter block; the filter then disables the single keys
  // it refuses, such as G.
  bool const letters = (mask & (MaskLetters | MaskHexLetters)) != 0;
  if (letters) {
    MContainer* block = MakeBlock(this, "Letters", 10);
    blocks->RegisterControl(*block);
    CreateButtonLine(block, MString("QWERTYUIOP"), filter, 0, 0);
    CreateButtonLine(block, MString("ASDFGHJKL"), filter, 10, 10);
    CreateButtonLine(block, MString("ZXCVBNM"), filter, 20, 30);
    auto* spaceRow = new MContainer(block, MString("SpacebarContainer"));
    LastLayout(block)->RegisterControl(*spaceRow);
    // The rows are indented step by step, 0, 10, 20 and here 30 pixels at the left, to give the
    // stagger of a real keyboard.
    new MLayoutOccupyBorder(spaceRow, 30, 0, 40, 0);
    auto* space = new MButton(spaceRow, MString("Spacebar"), MContent(MString(), MContent::SingleLine));
    space->Flags.TabStop = false;
    // The space key has no caption and a row to itself, so it is made here and not by
    // CreateButtonLine. It needs the same property, handler and filter test as the other character
    // keys.
    space->Properties.SetInt(KeyProperty, ' ');
    space->OnButtonClick.Add(this, &MKeyboardControl::OnPressCharacter);
    if (filter && !filter->IsGoodCharacter(MChar(' '))) space->Flags.Enabled = false;
    spaceRow->SetClientLayout(space);
    blocks->RegisterControl(*MakeSpacer(this));
  }
  if (mask & MaskDigits) {
    MContainer* block = MakeBlock(this, "Numbers", 3);
    blocks->RegisterControl(*block);
    for (char const* row : {"789", "456", "123", ".0-"}) CreateButtonLine(block, MString(row), filter, 0, 0);
    // With no letter block beside it the number block gets a minimal width of its own.
    if (!letters) block->MinimalClientSize.x = 150;
  }

  blocks->RegisterControl(*MakeSpacer(this));
  MContainer* editKeys = MakeBlock(this, "SpecKeys2", 0);
  blocks->RegisterControl(*editKeys);
  struct EditKey {
    char const* id;
    int code;
    MAlphaMask* icon;
  };
  EditKey const keys[] = {{"BackSpace", KeyBackspace, &BackspaceIcon},
                          {"Delete", KeyDelete, nullptr},
                          {"Tab", KeyTab, nullptr},
                          {"Enter", KeyEnter, &EnterIcon}};
  for (EditKey const& key : keys) {
    // A single-line edit gets only Backspace and Delete.
    if (!multiLine && (key.code == KeyTab || key.code == KeyEnter)) continue;
    char const* caption = key.code == KeyBackspace ? "Backspace" : key.id;
    MContent content = key.icon ? MContent(MTranslated(caption), *key.icon, MStdColor::Text, MSide::Right)
                                : MContent(MTranslated(caption), MContent::SingleLine);
    auto* button = new MButton(editKeys, MString(key.id), content);
    button->Flags.TabStop = false;
    // This is a key code, not a character, so it must go with OnPressKey: OnPressCharacter would
    // send it as typed text.
    button->Properties.SetInt(KeyProperty, key.code);
    button->OnButtonClick.Add(this, &MKeyboardControl::OnPressKey);
    LastLayout(editKeys)->RegisterControl(*button);
  }

  // All three bits must be set. A mask of 0x06 (digits and number signs) gives 0x06, not 0x16, so
  // a numeric filter gets no special characters.
  bool const specials = (mask & MaskSpecials) == MaskSpecials;
  // The folding panel would be empty, so it is not made at all.
  if (!letters && !specials) return;
  blocks->RegisterControl(*MakeSpacer(this));
  auto* panel = new MCollapsableContainer(this, MString("RightPanel"), MSide::Left, MSide::Right);
  // Unfolded it takes only what its keys need: the letter and number blocks keep their share.
  panel->LayoutRatio.x = 0;
  blocks->RegisterControl(*panel);
  panel->SetCollapsedState(MTypeStorage<char, char>(char(1)));
  MContainer* client = panel->Container;
  auto* row = new MLayoutHorizontal(client);
  if (letters) {
    MContainer* modes = MakeBlock(client, "SpecKeys1", 0);
    row->RegisterControl(*modes);
    MLayout* column = LastLayout(modes);
    column->RegisterControl(*new MPanel(modes, MString("Filler"), 0));
    struct Mode {
      char const* id;
      char const* caption;
      char* state;
    };
    // The first two boxes are tied to the addresses of AutoCaps and CapsLock, so a click changes
    // the mode with no handler. The third has no variable: it stands for both being zero, when
    // letters are typed small.
    for (Mode const& mode : {Mode{"AutoCapsLock", " Auto Caps ", &AutoCaps}, Mode{"CapsLock", " Caps Lock ", &CapsLock},
                             Mode{"NoCapsLock", " Disabled ", nullptr}}) {
      auto* box = new MCheckBox(modes, MString(mode.id), MContent(MTranslated(mode.caption), MContent::SingleLine),
                                mode.state ? MTypeStorage<char, char>(mode.state) : MTypeStorage<char, char>());
      box->Flags.TabStop = false;
      ModeGroup.Add(*box);
      column->RegisterControl(*box);
    }
  }
  if (specials) {
    MContainer* block = MakeBlock(client, "SpecChar", 0);
    row->RegisterControl(*block);
    // These are ordinary character keys: they share OnPressCharacter, where the change of case
    // leaves them alone.
    for (char const* line : {"+-/*=", ".,!?:", "`@#$%", "<>()~"}) CreateButtonLine(block, MString(line), filter, 0, 0);
  }
}

MKeyboardControl::~MKeyboardControl() = default;

void MKeyboardControl::CreateButtonLine(MControl* block, MString characters, MCharFilter::Interface* filter, int left,
                                        int right) {
  auto* line = new MContainer(block, MString("ButtonLine"));
  LastLayout(block)->RegisterControl(*line);
  new MLayoutOccupyBorder(line, left, 0, right, 0);
  auto* keys = new MLayoutHorizontal(line);
  for (int i = 0; i < characters.GetLength(); ++i) {
    MChar const c = characters[i];
    MString caption;
    caption.AddCharacters(c, 1);
    auto* button = new MButton(line, MString(), MContent(caption, MContent::SingleLine));
    button->Font = MStdFont::Large1;
    button->Flags.TabStop = false;
    // Holds the character as captioned, a capital for letters. The caption stays a capital in
    // every mode; the case is settled at the press.
    button->Properties.SetInt(KeyProperty, c.code);
    button->OnButtonClick.Add(this, &MKeyboardControl::OnPressCharacter);
    if (filter && !filter->IsGoodCharacter(c)) button->Flags.Enabled = false;
    keys->RegisterControl(*button);
  }
}

MSystemEventParams MKeyboardControl::MakeEvent(std::uint32_t type) {
  MSystemEventParams event;
  event.type = type;
  MVector2DT<int> const cursor = GetCursorPos();
  // The cursor position is relative to this control; adding TotalPosition takes it out of the
  // control's own coordinates.
  event.x = cursor.x + TotalPosition.x;
  event.y = cursor.y + TotalPosition.y;
  event.buttons = GetButtons();
  return event;
}

void MKeyboardControl::Send(MSystemEventParams const& event) {
  // Either pointer may be null, and with both null a press does nothing. Target is read after the
  // receiver has returned, so a receiver that changes it redirects this same event.
  if (Receiver) Receiver->Event(event);
  if (Target) Target->Event(event);
}

void MKeyboardControl::OnPressCharacter(MOnNotifyParams& params) {
  auto* key = dynamic_cast<MControl*>(params.sender);
  int code = 0;
  // A sender that is no control or carries no code is ignored.
  if (!key || !key->Properties.GetInt(KeyProperty, code)) return;
  MChar c(static_cast<unsigned short>(code));
  // AutoCaps is tested first, so CapsLock counts only when it is off. With no target there is no
  // text to judge by and the capital stays.
  if (AutoCaps) {
    if (Target) {
      MString const text = Target->GetText();
      int first, last;
      Target->GetSelection(first, last);
      // A last below first means that nothing is selected, and the cursor position counts.
      // Otherwise the typed character will replace the selection, so the text before its start
      // decides. The scan runs backwards from there: after "Hi" it meets 'i' and types a small
      // letter; after "Hi. " it skips the space, meets '.' and keeps the capital.
      int const insertion = last >= first ? first : Target->GetTextCursorPos();
      // A letter or digit before the insertion point asks for a small letter; a sentence end
      // (or the start of the text) keeps the capital.
      for (int i = insertion - 1; i >= 0; --i) {
        unsigned short const before = text[i].code;
        if (IsAsciiLetterOrDigit(before)) {
          c = LowerCase(c);
          break;
        }
        if (before == '.' || before == '!' || before == '?') break;
      }
    }
  } else if (!CapsLock) {
    c = LowerCase(c);
  }
  MSystemEventParams event = MakeEvent(E::Character);
  event.character = c.code;
  Send(event);
}

void MKeyboardControl::OnPressKey(MOnNotifyParams& params) {
  auto* key = dynamic_cast<MControl*>(params.sender);
  int code = 0;
  if (!key || !key->Properties.GetInt(KeyProperty, code)) return;
  MSystemEventParams event = MakeEvent(E::KeyDown);
  // With Ctrl a Tab is typed into the edit instead of moving the focus.
  if (code == KeyTab) event.buttons |= E::ControlKey;
  event.key = code;
  Send(event);
  // The same event is sent again with only its type changed, so the release carries the same key,
  // position and buttons as the press, including the Ctrl added for Tab.
  event.type = E::KeyUp;
  Send(event);
}

#pragma once

#include "core/MEvent.h"
#include "gui/MCaptionButton.h"
#include "gui/MTimer.h"
#include "richtext/MControlContent.h"
#include "widgets/MApplyStorage.h"

// The push button of dialogs. It can also be a two-state switch (its own char or a caller's), one
// of several buttons sharing an int (switched on while the int holds its switched value), or a
// dialog button that ends its window's modal run with a modal value. Every caption it shows is
// centred. Operations other than the constructors take the window lock (readers: IsSwitched,
// SetSwitched, GetContent, DisableSwitchedContent) and repaint. A click queues the change event
// (a switch) and then OnButtonClick on the global event processor, before ending a modal run.
class MButton : public MControlContent, public MSwitchable {
public:
  struct Preset {
    enum Enum { Ok, Cancel, Close, Yes, No, Process };
  };

  MButton(MControl* parent, MString const& id, Preset::Enum preset);
  MButton(MControl* parent, MString const& id, MContent const& content = MContent(),
          MHandler<MOnClickParams, MEventTarget, MHandlerNoAdditionals> handler = {});
  ~MButton() override;

  void LoadDefinition(MXmlItem& item) override;
  int GetControlState() override;
  bool PaintBackground(MDrawer& drawer) override;
  int PostEvent(MSystemEventParams const& event) override;
  int Event(MSystemEventParams const& event) override;
  int GetCursor(MVector2DT<int> const& position, MCursor** cursor) override;
  bool SaveState(MXmlItem& item) override;
  void LoadState(MXmlItem& item) override;
  void InitContent(MContent& content) override;
  MContent GetContent() override;

  virtual void Click(int x, int y);
  virtual void Push(int x, int y);
  virtual void Unpush(int x, int y);
  virtual void PushKey(int x, int y);
  virtual void UnpushKey(int x, int y);

  void Init();
  void SetSwitchedContent(MContent const& content);
  void DisableSwitchedContent();
  bool IsSwitched() const override;
  void SetSwitched(char switched);
  void SetSwitchedValue(int value);
  void SetUnswitchedValue(int value);
  void SetValueStorage(int* storage);
  void SetSwitchStorage(MTypeStorage<char, char> const& storage);
  // Makes it the window's default button (in bold): Return that no control of the window takes
  // clicks it, while it is enabled and shown.
  void SetDefault();
  bool IsPushed() const;

  bool Switchable = false;
  bool Unswitchable = false;
  bool ShowSwitchedContent = false;
  bool Default = false;
  bool PushedByMouse = false;
  bool PushedByKey = false;
  bool NoPushedLook = false;
  MStdColor::Enum BackgroundColor = MStdColor::Shape;
  MModalValue::Enum ModalValue = MModalValue::None;
  MEvent<MOnClickParams, MHandlerNoAdditionals> OnButtonClick;

protected:
  // The caption shown now (switched or normal); the caller holds the content lock.
  MContent& ShownContent();

  MContent SwitchedContent;
  MTypeStorage<char, char> SwitchStorage{char(0)};
  int* ValueStorage = nullptr;
  int SwitchedValue = 0;
  int UnswitchedValue = -1;

private:
  // Return (and Space, at the focused button) pushes on its press and clicks on its release;
  // true when the record was such a key's. The default button (asDefault) takes Return alone,
  // and its release always repaints.
  bool HandlePushKey(MSystemEventParams const& event, bool asDefault);
};

// A button that keeps clicking while it is held: at once, then after 200 ms and ever shorter
// periods (x 0.9 each time, at least 40 ms). It does not click on release.
class MRepeaterButton : public MButton, public MTimer {
public:
  MRepeaterButton(MControl* parent, MString const& id, MContent const& content = MContent());

  void Push(int x, int y) override;
  void Unpush(int x, int y) override;
  void PushKey(int x, int y) override;
  void UnpushKey(int x, int y) override;
  void OnTimer() override;

  static constexpr int FirstDelayMs = 200;
  static constexpr int MinimumPeriodMs = 40;
  int PeriodMs = FirstDelayMs;

private:
  void StartRepeating();
};

// A button whose caption is one rich-text row: a standard icon (none for -1), a bold title and an
// explanatory text, placed left and centred vertically.
class MButtonWithInfo : public MButton {
public:
  MButtonWithInfo(MControl* parent, MString const& id, MString const& title, MString const& info, MStdIcon::Enum icon);
  ~MButtonWithInfo() override;
};

class MLayoutBottom;

// The close-button row of a window: a bottom layout holding one "closebutton" (the Close preset)
// that is the window's default button. Both belong to the control they were made for.
struct MButtonClose {
  void Create(MControl& control);

  MLayoutBottom* Layout = nullptr;
  MButton* Button = nullptr;
};

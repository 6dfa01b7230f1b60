#pragma once

// The caption bar's panel and buttons the textured style lays over a captioned control.
#include "core/MEventParams.h"
#include "styles/MTexturedStyle.h"
#include "widgets/MButton.h"
#include "widgets/MPanel.h"

class MTexturedStyle::ControlCaptionInstance : public MObject {
public:
  // A plain overlay panel over the caption bar: its layouts hold the buttons from the right, and
  // what they leave is the caption text area.
  class MCaptionPanel : public MPanel {
  public:
    MCaptionPanel(MControl* parent, CaptionDescriptor* descriptor);
    // The borders, 8 pixels and the width of the captioned control's caption; the height stays.
    void GetMinimalClientAreaSize(int& width, int& height) override;

    CaptionDescriptor* Descriptor;
  };

  class MCaptionButtonControl : public MButton {
  public:
    MCaptionButtonControl(MCaptionPanel* panel, MString const& name, MContent const& content)
        : MButton(panel, name, content), Panel(panel) {}
    MCaptionPanel* Panel;
  };

  // On a user caption button: owns the button control made for it.
  class SpecialCaptionButtonTag : public MObject {
  public:
    ~SpecialCaptionButtonTag() override { delete Control; }
    MCaptionButtonControl* Control = nullptr;
  };

  using ClickHandler = MHandler<MOnClickParams, MEventTarget, MHandlerNoAdditionals>;

  ControlCaptionInstance(MTexturedStyle& style, MControl& control, CaptionDescriptor* descriptor);

  // Places the panel over the caption bar and builds (or re-uses) the buttons; hides the panel
  // when the control has no caption bar.
  void Update(MTexturedStyle& style, MControl& control);
  // Hides the button in `slot` when not `show`; else re-uses or makes it and stacks it at the
  // right of the panel (8 pixels further left when `separated`). True when it made the control.
  bool ManageButton(MCaptionButtonControl*& slot, int show, MTexturedStyle& style, MString const& name,
                    MContent const& content, ClickHandler const& onClick, ClickHandler const& onRightClick,
                    char separated, MCaptionButton* userButton);

  MCaptionPanel* panel = nullptr;  // a child of the control: the control tree owns it
  MCaptionButtonControl* close = nullptr;
  MCaptionButtonControl* minimize = nullptr;
  MCaptionButtonControl* maximize = nullptr;
  MCaptionButtonControl* help = nullptr;
  MCaptionButtonControl* collapse = nullptr;
  int count = 0;  // buttons placed by the last Update
};

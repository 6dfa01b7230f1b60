#pragma once

#include "widgets/MStatic.h"

// The container most pages and dialogs are built on: framed (the style's "panel") or plain
// ("empty", showing its parent's help). Collapsing or expanding it fires its change event.
class MPanel : public MControl {
public:
  MPanel(MControl* parent, MString const& id, char framed = 1);
  void OnCollapsedChanged() override;
};

// An unframed panel.
class MContainer : public MPanel {
public:
  MContainer(MControl* parent, MString const& id);
};

// A vertical gradient band with optional one-pixel edge lines and its caption over it (window
// headers, progress windows). A left press fires the change event and is still passed on.
class MPanelGradient : public MStatic {
public:
  MPanelGradient(MControl* parent, MString const& id,
                 MContent const& content = MContent(MString(), MContent::SingleLine));
  void Paint(MDrawer& drawer) override;
  int Event(MSystemEventParams const& event) override;
  int GetCursor(MVector2DT<int> const& position, MCursor** cursor) override;
  // Fires the change event.
  virtual void Click();

  MStdColor::Enum FirstColorIndex = MStdColor::Shape;
  MStdColor::Enum SecondColorIndex = MStdColor::Shape;
  MColor FirstCustomColor{255, 255, 255, 0};
  MColor SecondCustomColor{255, 255, 255, 0};
  // -1: no line on that edge.
  int EdgeColorLeft = -1, EdgeColorRight = -1, EdgeColorTop = -1, EdgeColorBottom = -1;
  float FirstFactor = 0.8f, SecondFactor = 0.2f;
  float EdgeFactorLeft = 1.0f, EdgeFactorRight = 1.0f, EdgeFactorTop = 1.0f, EdgeFactorBottom = 1.0f;
};

// The dark gradient band of window headers; its caption is white, with 8-pixel borders when
// bordered.
class MPanelGradientBlack : public MPanelGradient {
public:
  MPanelGradientBlack(MControl* parent, MString const& id,
                      MContent const& content = MContent(MString(), MContent::SingleLine), char bordered = 0);

private:
  void SetContentProperties(char bordered);
};

#pragma once

#include "core/MOrientation.h"
#include "gui/MControl.h"
#include "richtext/MContent.h"

class MContainer;
class MLayoutCorner;
class MScrollBar;
class MStaticMultiLine;

// A control with optional scroll bars ("hscrollbar" at the bottom, "vscrollbar" at the right) and
// an inner "container" that may be larger than the visible area and is shifted by the bars'
// positions. The bars and the container are children and go with it.
class MScroller : public MControl {
public:
  // bars: 1 horizontal, 2 vertical (both: 3).
  MScroller(MControl* parent, MString const& id, MOrientation::Set bars = 3,
            MControlType::Enum type = MControlType::Panel);

  // "hscrollbar" and "vscrollbar": a bar is shown when its integer is non-zero.
  void LoadDefinition(MXmlItem& item) override;
  void GetMinimalClientAreaSize(int& width, int& height) override;
  int DetectResizability() override;
  void InitializeControl() override;
  void Actualise() override;
  // The wheel scrolls the vertical bar.
  int Event(MSystemEventParams const& event) override;

  // A bar moved: lays the container out at the new offset and repaints at once.
  void OnScrollBarMove(MOnNotifyParams& params);

  MScrollBar* VScrollBar = nullptr;
  MScrollBar* HScrollBar = nullptr;
  MContainer* Container = nullptr;

private:
  MLayoutCorner* barLayout_ = nullptr;  // owned by Layouts

  MScrollBar* MakeBar(MOrientation::Enum orientation, char const* id, bool visible);
  // One axis of the layout: the bar's range and the container's extent and offset.
  void PlaceAxis(MScrollBar* bar, int minimal, int visible, int& offset, int& extent);
};

// A scroller with a vertical bar showing one content (typically long rich text) in a plastic
// multi-line static that re-wraps to its width. With fit-to-screen its default size is a box of
// the content's area in the proportions of the screen, at least an eighth of the screen wide.
class MViewer : public MScroller {
public:
  MViewer(MControl* parent, MString const& id, MContent const& content, char fitToScreen);

  void GetDefaultClientAreaSize(int& width, int& height) override;
  // The fitted size of the content (computed once, on first use).
  MVector2DT<int> GetFitSize();

  MStaticMultiLine* Static = nullptr;

private:
  MContent content_;
  bool fitToScreen_;
  bool fitted_ = false;
  MVector2DT<int> fitSize_;
};

// A window showing a content in a viewer, with a caption ("Information" when none is given) and
// an Ok button.
class MViewerWindow : public MWindow {
public:
  MViewerWindow(MControl* parent, MString const& id, MContent const& content, MString const& caption, char flag);

  MViewer* Viewer = nullptr;
  MControl* OkButton = nullptr;
  MLayout* ButtonLayout = nullptr;
};

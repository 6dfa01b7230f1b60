#pragma once

#include "core/MLock.h"
#include "draw/MAlphaMask.h"
#include "gui/MControl.h"
#include "richtext/MContent.h"

// The base of controls that show one caption-like content (labels, statics, buttons, check boxes,
// value controls). The content is shared copy-on-write; the control keeps its reference under a
// content lock of its own, so other threads may take it with GetContent while the GUI thread
// changes it. Lock order: the window lock first, then the content lock. A vertical text, when set,
// replaces the content at the next paint with its rendering turned by 90 degrees.
class MControlContent : public MControl {
public:
  MControlContent(MControl* parent, MString const& id, MContent const& content = MContent());
  ~MControlContent() override;

  // Called after the content changed; nothing here.
  virtual void InitContent(MContent& content);
  // A new reference to the content (window lock as reader, content lock).
  virtual MContent GetContent();
  // The content itself, without a lock: for the GUI thread.
  virtual MContent& GetContentRef();

  // The control's attributes, then the content's caption attributes from the same element.
  void LoadDefinition(MXmlItem& item) override;
  void DeInitializeStyle() override;
  void GetMinimalClientAreaSize(int& width, int& height) override;
  int GetPlasticClientSize(char axis, int other) override;
  bool PaintBackground(MDrawer& drawer) override;
  void Paint(MDrawer& drawer) override;

  // Shares content in place of the current one (window lock as writer) and invalidates.
  void SetContent(MContent const& content);
  // Centred both ways on one line, centred in its layout cell with ratio x 100.
  void SetCenteredLabel();
  // Shows text turned by 90 degrees (to the left when rotateLeft) from the next paint on; an
  // empty text shows the content as it is.
  void SetVerticalText(MString const& text, char rotateLeft);
  // Renders the vertical text into its mask when it is set and not rendered yet.
  void PreparePainting();

  // Set by a container that marks this control as its selected item: an "empty" or
  // "nobackground" control then paints a highlight under its content.
  bool Highlight = false;

protected:
  MContent Content;
  MLock ContentLock;
  MString VerticalText;
  MAlphaMask VerticalTextMask;
  char RotateLeft = 0;
};

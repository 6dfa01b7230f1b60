// The caption content of a control: gui/ keeps it as an MObject because it cannot see MContent.
#include "gui/MControl.h"
#include "gui/MControlLock.h"
#include "richtext/MContent.h"

void MControl::SetCaptionContent(MContent const& content) {
  MTreeLock lock(*this, 1);
  delete CaptionContent;
  auto* caption = new MContent(content);
  // Marks the shared data itself: every holder sees the same caption.
  const_cast<MContentData&>(caption->Data()).caption = true;
  CaptionContent = caption;
}

MContent MControl::GetCaptionContent() {
  MTreeLock lock(*this, 0);
  if (auto* caption = dynamic_cast<MContent*>(CaptionContent)) return *caption;
  MContent content(Caption, MContent::SingleLine);
  content.Change().caption = true;
  return content;
}

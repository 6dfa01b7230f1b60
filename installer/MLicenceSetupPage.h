#pragma once

#include "core/MEventParams.h"
#include "installer/MSetupPage.h"

class MCheckBox;
class MMultiLineEdit;
class MXmlItem;

// The licence agreement: the text stored in the payload, read-only, and the box that accepts it.
// Next stays disabled until the box is ticked; the acceptance is kept nowhere else. GUI thread only.
class MLicenceSetupPage : public MSetupPage {
public:
  // item: the definition's "licence" entry of the payload archive; an entry that cannot be read
  // throws.
  MLicenceSetupPage(MControl* parent, MString id, MXmlItem* item);

  bool IsNextAvailable() override;
  void OnAgreeChange(MOnNotifyParams& params);

  MCheckBox* agreeBox = nullptr;
  MMultiLineEdit* licenceEdit = nullptr;
};

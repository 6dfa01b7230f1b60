#pragma once

#include <vector>

#include "core/MEventParams.h"
#include "installer/MSetupPage.h"
#include "widgets/MCheckBox.h"

class MXmlItem;

// The choice of the setup type: one check box per "configuration" offered on this platform, in a
// group where exactly one is checked (the first at first). Next records the chosen
// configuration's "id", whether the components page shows ("setup") and "x64" in the wizard and
// rebuilds the path macros. Skipped, with the one offered configuration still recorded, when
// fewer than two are offered. GUI thread only.
class MConfigurationSetupPage : public MSetupPage {
public:
  // More configurations than one page can sensibly offer; each becomes a check box.
  static constexpr int MaxConfigurations = 256;

  // Throws when an offered configuration lacks "name" or "id", and "The setup definition offers
  // too many configurations." past MaxConfigurations offered.
  MConfigurationSetupPage(MControl* parent, MString id);

  // Re-evaluates the wizard's buttons after a box changed.
  void OnConfigurationChange(MOnNotifyParams& params);
  // true (skip) while fewer than two configurations are offered.
  bool Do(int backwards) override;
  // true while a box is selected.
  bool IsNextAvailable() override;
  // Records the selected configuration; with none offered, leaves the wizard's values as they are.
  bool DoNext() override;

  // The configuration element of one of the page's boxes; null for any other box.
  MXmlItem* GetElement(MCheckBox const* box) const;

  MCheckBoxGroup group;
  int count = 0;

private:
  // The configuration element each box stands for.
  struct Box {
    MCheckBox* box;
    MXmlItem* element;
  };
  std::vector<Box> boxes_;
};

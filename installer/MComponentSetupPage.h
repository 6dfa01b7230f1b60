#pragma once

#include "core/MList.h"
#include "installer/MComponentListBoxItem.h"
#include "installer/MSetupPage.h"

class MCheckBox;
class MXmlItem;

// The choice of the optional parts of the product. Every "files" element of the definition and
// every "copy" inside one becomes a row, elements of one name (in any case) sharing it; required
// elements and those of another platform get none. At most 8 rows show as check boxes, more in
// the scrolling component list. Entering forwards presets the rows from the chosen
// configuration; leaving forwards, or skipping, writes each row's mark as "enabled" into its
// elements. GUI thread only.
class MComponentSetupPage : public MSetupPage {
public:
  // Throws when an element without "name" has a parent without one.
  MComponentSetupPage(MControl* parent, MString id);

  // Classifies the element, writes its first "enabled" and adds it to its row.
  void AddComponent(MXmlItem* element);
  // Presets the rows from the first element's "configurations" and the chosen configuration.
  void SetupItems();
  // Presets the rows when entered forwards; skips the page while the configuration hides it,
  // unless its choice would install nothing.
  bool Do(int backwards) override;
  // Writes every row's mark into its elements. A choice that installs nothing (no row marked and
  // no required element) is refused with MNoComponentText and keeps the page: such a run would
  // only write a record and an uninstaller, into a folder other products share.
  bool DoNext() override;

  // Look and size of the page's check boxes, shared with the configuration page: plastic,
  // stretching vertically, at least 400 wide, the caption as written.
  static void SetChoiceBoxSettings(MCheckBox& box);

  int GetRowCount() const { return componentList->GetCount(); }
  MComponentListBoxItem& GetRow(int index) const { return *componentList->GetItem(index); }

  // Owns the rows; hidden when the page shows check boxes.
  MComponentListBox* componentList = nullptr;
  // Entry i stands for row i; empty when the list is shown. Children of the page.
  MList<MCheckBox, MItemType::BorrowedPointer> checkBoxes;

private:
  // Row i's mark: its check box, or its "check" bits in the list.
  int GetMark(int row) const;
  // Some row is marked or some element is required.
  bool ChoiceInstalls() const;

  int requiredElements_ = 0;
};

// Next on a choice that installs nothing.
inline constexpr char const* MNoComponentText = "Please select at least one component, then click Next.";

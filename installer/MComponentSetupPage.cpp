/*
 * Builds its rows once, in the constructor, from the wizard's definition tree, and afterwards only
 * moves marks between that tree and the screen. The component list holds the rows in both
 * displays; whether checkBoxes is empty tells the other methods where the marks live. Do presets
 * the marks on the way forwards and DoNext copies them back into the elements. Rows and boxes are
 * matched by index alone, so neither may be reordered on its own.
 */
#include "installer/MComponentSetupPage.h"

#include "core/MLocale.h"
#include "core/MStringFormatter.h"
#include "core/MTranslator.h"
#include "gui/MLayouts.h"
#include "installer/MSetupDefinition.h"
#include "installer/MSetupWindow.h"
#include "io/MXmlItem.h"
#include "widgets/MCheckBox.h"
#include "widgets/MMessageDialog.h"

namespace {

// Rows beyond this many show in the scrolling list instead of check boxes.
constexpr int MaxCheckBoxes = 8;

bool SameName(MString const& a, MString const& b) { return MLocale::CompareStringsNoCS(a, b) == 0; }

}  // namespace

MComponentSetupPage::MComponentSetupPage(MControl* parent, MString id) : MSetupPage(parent, id) {
  auto* header = new MStaticHeader(this, MString("header"),
                                   MTranslated("Select components you want to install, then click Next."));
  (new MLayoutTop(this))->Add(header);

  componentList = new MComponentListBox(this, MString("componentpanel"));
  componentList->CreateList();
  componentList->ItemChecks = true;
  // Every row as high as its own text.
  componentList->SetItemHeight(0);

  MXmlItem& root = GetSetupWindow().GetDefinition();
  MPointerList<MXmlItem> files;
  MSetupDefinition::GetSubItems(root, MString("files"), files);
  // An element goes in before its copies, so a copy that shares its name joins the row already
  // made, and that row keeps the outer element's text and "configurations".
  for (int i = 0; i < files.GetCount(); ++i) {
    AddComponent(files[i]);
    MPointerList<MXmlItem> copies;
    MSetupDefinition::GetSubItems(*files[i], MString("copy"), copies);
    for (int j = 0; j < copies.GetCount(); ++j) AddComponent(copies[j]);
  }

  auto* client = new MLayoutVertical(this);
  int const rows = GetRowCount();
  // Eight rows still get check boxes; the ninth switches the page to the list, and the early
  // return then leaves checkBoxes empty.
  if (rows > MaxCheckBoxes) {
    // Mark-up that does not parse fails here, as the check boxes' captions do, not in a paint.
    for (int i = 0; i < rows; ++i) GetRow(i).GetContent(componentList, GetRow(i).State);
    client->Add(componentList);
    return;
  }
  componentList->Flags.Visible = false;
  for (int i = 0; i < rows; ++i) {
    MComponentListBoxItem& row = GetRow(i);
    // A copy of the row's content: the row keeps its own placement.
    MContent caption = row.GetContent(componentList, row.State);
    caption.Change().placement = MAlignment::Left;  // left, centred vertically
    MString const boxId(MStringFormatter(MString("CheckBox{0}")).arg(i));
    auto* box = new MCheckBox(this, boxId, caption, MTypeStorage<char, char>(char(1)));
    SetChoiceBoxSettings(*box);
    client->Add(box);
    checkBoxes.Add(box);
  }
}

void MComponentSetupPage::SetChoiceBoxSettings(MCheckBox& box) {
  box.Flags.Plastic = true;
  box.LayoutRatio.y = 100;
  box.MinimalClientSize = MVector2DT<int>(400, 0);
  box.Flags.AutoDetectMinimalSize = false;
  box.Flags.UpperCaseText = false;
}

void MComponentSetupPage::AddComponent(MXmlItem* element) {
  MXmlItem& item = *element;
  using namespace MSetupDefinition;
  // "requiredmac" replaces "required" when present, so "requiredmac" 0 makes an element with
  // "required" 1 optional.
  long long required = GetInteger(item, MString("required"), 0);
  if (item.HasAttribute(MString("requiredmac"))) required = ToInteger(item.GetAttribute());
  // Held in one byte: only the value modulo 256 counts.
  if ((required & 0xFF) != 0) {
    // Counted because these elements have no row: ChoiceInstalls could not otherwise know that
    // something gets installed with every row unmarked.
    ++requiredElements_;
    item.SetAttribute(MString("enabled"), 1);
    return;
  }
  if (!IsForThisPlatform(item)) {
    item.SetAttribute(MString("enabled"), 0);
    return;
  }
  // A "copy" without a name takes its parent's. If the parent is required and so has no row, the
  // copy starts one under that name.
  MString const name = item.HasAttribute(MString("name"))
                           ? item.GetAttribute()
                           : GetRequired(*item.GetParent(), MString("name"));
  int const rows = GetRowCount();
  // Ends equal to rows when no row has the name yet, and a new one is then added.
  int row = 0;
  while (row < rows && !SameName(GetRow(row).name, name)) ++row;
  if (row < rows)
    GetRow(row).elements.Add(element);
  else
    componentList->List->Add(new MComponentListBoxItem(element, name));
  item.SetAttribute(MString("enabled"), 1);
}

void MComponentSetupPage::SetupItems() {
  MString const configuration = GetSetupWindow().configurationId;
  for (int i = 0; i < GetRowCount(); ++i) {
    // A row is created with its first element, so index 0 exists. Later elements of the same name
    // have no say in the preset.
    MXmlItem& first = *GetRow(i).elements[0];
    int check = 1;
    // Without the attribute the row stays marked for every configuration. With "full,custom", the
    // id "Custom" marks it and "minimal" does not.
    if (first.HasAttribute(MString("configurations"))) {
      MStringList pieces;
      first.GetAttribute().Split(MChar(','), pieces);
      check = 0;
      // Pieces are not trimmed: "a, b" does not offer "b".
      for (int p = 0; p < pieces.GetCount() && !check; ++p)
        if (SameName(pieces[p], configuration)) check = 1;
    }
    if (checkBoxes.GetCount() > 0)
      checkBoxes[i]->SetCheck(MTypeStorage<char, char>(static_cast<char>(check)));
    else
      componentList->SetItemCheck(i, check, 0);
  }
}

bool MComponentSetupPage::Do(int backwards) {
  // Must run before ChoiceInstalls, which reads the marks set here. Coming backwards leaves the
  // user's marks alone.
  if (!backwards) SetupItems();
  // A hidden page that would install nothing is shown: its Next refuses that choice.
  return GetSetupWindow().showComponents == 0 && (GetRowCount() == 0 || ChoiceInstalls());
}

int MComponentSetupPage::GetMark(int row) const {
  return checkBoxes.GetCount() > 0 ? checkBoxes[row]->GetCheck() : (GetRow(row).State & MListItemState::CheckMask);
}

bool MComponentSetupPage::ChoiceInstalls() const {
  if (requiredElements_ > 0) return true;
  for (int i = 0; i < GetRowCount(); ++i)
    if (GetMark(i) != 0) return true;
  return false;
}

bool MComponentSetupPage::DoNext() {
  // Without rows the user has no choice to make.
  if (GetRowCount() > 0 && !ChoiceInstalls()) {
    MShowError(MContent(MTranslated(MNoComponentText), MContent::SingleLine), this);
    return false;
  }
  // A row's mark goes to all its elements, replacing the 1 from AddComponent; the directory page
  // reads "enabled" to find the folders in use.
  for (int i = 0; i < GetRowCount(); ++i) {
    int const value = GetMark(i);
    MComponentListBoxItem& row = GetRow(i);
    for (int e = 0; e < row.elements.GetCount(); ++e) row.elements[e]->SetAttribute(MString("enabled"), value);
  }
  return true;
}

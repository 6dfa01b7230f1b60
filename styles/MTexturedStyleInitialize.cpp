// MTexturedStyle::Initialize: every painter and descriptor loaded from the current style
// definition, the size tables raised, and the control-type table rebuilt.
#include "io/MResourceLibrary.h"
#include "io/MXmlItem.h"
#include "styles/MStyleNumbers.h"
#include "styles/MTexturedStyle.h"

namespace {

// Loads a whole style from the header element of its resources and derives a per-type lookup table
// from the result. Initialize runs the base class first, then lets the painters and descriptors
// read their own child elements and feeds the resulting sizes into the size tables.
// BuildControlTypes comes last, because it copies borders and offsets out of the loaded painters
// and chooses between painters by flags read during loading. The painting code later consults that
// table for borders, content offsets and inversion.
MXmlItem& Child(MXmlItem& element, char const* name) { return *element.GetSubItem(MString(name)); }

}  // namespace

void MTexturedStyle::Initialize(MWindows& windows) {
  // The base goes first, so the values set below win over whatever it sets up.
  MBaseStyle::Initialize(windows);
  MXmlItem& root = GetResources().header;

  windowPainter.Load(Child(root, "window"), *this);
  panelPainter.Load(Child(root, "panel"), *this);
  RaiseSizes(MControlType::Panel, panelPainter.painter.GetSize());
  controlPainter.Load(Child(root, "control"), *this);
  RaiseSizes(MControlType::Control, controlPainter.painter.GetSize());
  editPainter.Load(Child(root, "edit"), *this);
  RaiseSizes(MControlType::Edit, editPainter.painter.GetSize());
  menuPainter.Load(Child(root, "menu"), *this);
  RaiseSizes(MControlType::Menu, menuPainter.painter.GetSize());
  button.Load(Child(root, "button"), *this);
  RaiseSizes(MControlType::Button, button.painter.GetSize());
  captionButton.Load(Child(root, "captionbutton"), *this);
  RaiseSizes(MControlType::CaptionButton, captionButton.painter.GetSize());
  // Radio buttons load under the check box type, as one control type serves both; PaintCheckBox
  // picks the descriptor when it paints.
  radioButton.Load(Child(root, "radiobutton"), *this, MControlType::CheckBox);
  checkBox.Load(Child(root, "checkbox"), *this, MControlType::CheckBox);
  tracker.Load(Child(root, "tracker"), *this);
  tracker.UpdateSizes(*this, MControlType::Tracker);
  progressBar.Load(Child(root, "progressbar"), *this);
  progressBar.UpdateSizes(*this, MControlType::ProgressBar);
  rotator.Load(Child(root, "rotator"), *this);
  rotator.UpdateSizes(*this, MControlType::Rotator);
  knob.Load(Child(root, "knob"), *this);
  knob.UpdateSizes(*this, MControlType::Knob);
  hScrollBar.Load(Child(root, "hscrollbar"), *this);
  RaiseSizes(MControlType::HScrollBar, hScrollBar.image.GetSize());
  vScrollBar.Load(Child(root, "vscrollbar"), *this);
  RaiseSizes(MControlType::VScrollBar, vScrollBar.image.GetSize());
  tabSet.Load(Child(root, "tabset"), *this);
  RaiseSizes(MControlType::TabSet, tabSet.image.GetSize());
  // A tab set shows its background as well as its items, so both sizes go into the same type's
  // entry.
  RaiseSizes(MControlType::TabSet, tabSet.item.GetSize());
  menuBar.Load(Child(root, "menubar"), *this);
  RaiseSizes(MControlType::MenuBar, menuBar.image.GetSize());
  RaiseSizes(MControlType::MenuBar, menuBar.item.GetSize());

  MXmlItem& checks = Child(root, "controlcheckbox");
  LoadStyleAlphaMask(controlCheckBox.iconOn, checks.GetExistingAttribute(MString("iconon")), 0);
  LoadStyleAlphaMask(controlCheckBox.iconOff, checks.GetExistingAttribute(MString("iconoff")), 0);
  LoadStyleAlphaMask(controlCheckBox.iconGrayed, checks.GetExistingAttribute(MString("icongrayed")), 0);
  controlCheckBox.alpha = static_cast<unsigned char>(MStyleNumbers::ReadInteger(checks, "alpha", 255));

  MXmlItem& list = Child(root, "listcontrol");
  listSelector.Load(Child(list, "selector"), *this);
  listSelectedItem.Load(Child(list, "selecteditem"), *this);
  // The menu element is visited twice: menuPainter took its own settings from it above, and here
  // two of its children supply the item painters.
  MXmlItem& menu = Child(root, "menu");
  menuSelector.Load(Child(menu, "selector"), *this);
  menuSelectedItem.Load(Child(menu, "selecteditem"), *this);
  MXmlItem& tree = Child(root, "treecontrol");
  // Any number other than 0 becomes 1, and a missing attribute gives 0.
  treeInvertLineColor = MStyleNumbers::ReadInteger(tree, "invertlinecolor", 0) != 0 ? 1 : 0;
  treeParentCrossOffset = MStyleNumbers::ReadInteger(tree, "parentcrossoffset", 3);
  MXmlItem& splitter = Child(root, "splitter");
  splitterV.Load(Child(splitter, "vimage"), *this);
  splitterH.Load(Child(splitter, "himage"), *this);

  BuildControlTypes();
}

void MTexturedStyle::BuildControlTypes() {
  // Per control type: the control painter its geometry comes from, and the one painting it.
  struct Source {
    MControlType::Enum type;
    ControlPainter* geometry;
    ControlPainter* painter;
  };
  // A control whose value button is enabled takes its inversion from the button, otherwise from
  // its image. Borders and offsets come from the image in both cases.
  auto valueControl = [](ControlPainter& image, ControlPainter& valueButton, char enabled) {
    return enabled ? &valueButton : &image;
  };
  // Tab sets and menu bars take their geometry from the image but their inversion from the
  // selected item. The painter pointers lead into members of this style, so a table entry is
  // usable only while the style exists.
  Source const sources[] = {
      {MControlType::Window, &windowPainter.painter, &windowPainter.painter},
      {MControlType::Panel, &panelPainter.painter, &panelPainter.painter},
      {MControlType::Control, &controlPainter.painter, &controlPainter.painter},
      {MControlType::Button, &button.painter, &button.painter},
      {MControlType::CaptionButton, &captionButton.painter, &captionButton.painter},
      {MControlType::CheckBox, &checkBox.image, &checkBox.image},
      {MControlType::Tracker, &tracker.image, valueControl(tracker.image, tracker.valueButton, tracker.enableValueButton)},
      {MControlType::Rotator, &rotator.image, valueControl(rotator.image, rotator.valueButton, rotator.enableValueButton)},
      {MControlType::Knob, &knob.image, valueControl(knob.image, knob.valueButton, knob.enableValueButton)},
      {MControlType::HScrollBar, &hScrollBar.image, &hScrollBar.image},
      {MControlType::VScrollBar, &vScrollBar.image, &vScrollBar.image},
      {MControlType::Edit, &editPainter.painter, &editPainter.painter},
      {MControlType::Switcher, &editPainter.painter, &editPainter.painter},
      {MControlType::ProgressBar, &progressBar.image,
       valueControl(progressBar.image, progressBar.valueButton, progressBar.enableValueButton)},
      {MControlType::ListBox, &controlPainter.painter, &controlPainter.painter},
      {MControlType::TreeControl, &controlPainter.painter, &controlPainter.painter},
      {MControlType::TabSet, &tabSet.image, &tabSet.selectedItem},
      {MControlType::Menu, &menuPainter.painter, &menuPainter.painter},
      {MControlType::MenuBar, &menuBar.image, &menuBar.selectedItem},
  };
  // Resetting first leaves types without a row above at the entry defaults, not at values from an
  // earlier run.
  for (ControlTypeEntry& entry : controlTypes) entry = ControlTypeEntry();
  for (Source const& source : sources) {
    ControlTypeEntry& entry = controlTypes[source.type];
    ControlPainter const& from = *source.geometry;
    entry.borderX = from.borderX;
    entry.borderY = from.borderY;
    entry.contentOffsetX = from.contentOffsetX;
    entry.contentOffsetY = from.contentOffsetY;
    entry.invertClicked = from.invertClicked;
    entry.painter = source.painter;
    // Windows and menus keep the layout borders of the base style.
    if (source.type != MControlType::Window && source.type != MControlType::Menu) {
      layoutBorders[source.type] = MVector2DT<int>(from.defLayoutBorderX, from.defLayoutBorderY);
    }
  }
  // Room for the check mark and the space after it.
  int const mark = (checkBox.on.states[Normal].width + checkBox.contentSpace + 1) / 2;
  controlTypes[MControlType::CheckBox].borderX += mark;
  controlTypes[MControlType::CheckBox].contentOffsetX += mark;
}

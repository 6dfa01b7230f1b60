/*
 * Lets the user pick a textured style, its size and its main colours, and applies each choice to
 * the live style at once. Colour controls are bound directly to the style's fields, whereas style
 * and size choices go through UpdateStyle, which writes the style's configuration to XML,
 * overrides the edited attributes and loads it back. The window keeps a reference to the style, so
 * the style must outlive it. MShowTexturedStyleConfiguration runs the window modally and reports
 * whether anything changed.
 */
#include "editors/MTexturedStyleConfigurationWindow.h"

#include "core/MLocale.h"
#include "core/MTranslator.h"
#include "editors/MColorSelectButton.h"
#include "gui/MCaptionButton.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/MWindows.h"
#include "styles/MTexturedStyle.h"
#include "widgets/MButton.h"
#include "widgets/MPanel.h"
#include "widgets/MSelector.h"

namespace {


MPanel* ConfigurationPanel(MControl& window, MLayout& column, char const* id, char const* caption) {
  auto* panel = new MPanel(&window, MString(id));
  panel->SetCaption(MTranslated(caption), MCaptionType::Normal);
  panel->LayoutRatio.y = 0;
  column.Add(panel);
  return panel;
}

// The tag is stored as integer property 0 of the selector. OnStyleResizeChange reads it back to
// tell which axis was moved: 0 for width, 1 for height.
MSelector* ConfigurationSizeSelector(MPanel& panel, char const* id, char const* label, MValueTextList& scale,
                                     int tag) {
  auto* selector = new MSelector(&panel, MString(id), &scale, 0);
  panel.CreateLabelForControl(MContent(MString(label), MContent::SingleLine), selector);
  selector->Properties.SetInt(0, tag);
  return selector;
}

// Returns the button so that the caller can add what differs: a modal value for ok, a click
// handler for cancel.
MButton* ConfigurationButton(MControl& window, MLayout& row, char const* id, MStdIcon::Enum icon, char const* help) {
  auto* button = new MButton(&window, MString(id), MContent(icon, 0));
  button->MinimalClientSize.y = 24;
  button->SetHelpMessage(MTranslated(help));
  row.Add(button);
  return button;
}

}  // namespace

// The parent argument is not used: the base receives null, and the parent matters only later, in
// DoModal.
MTexturedStyleConfiguration::MTexturedStyleConfiguration(MControl*, MTexturedStyle& style)
    : MBaseStyleConfiguration(nullptr, style),
      WidthScale(MTypeStorage<int, int>(2), MTexturedStyleSizes::Names, MTexturedStyleSizes::Count),
      HeightScale(MTypeStorage<int, int>(2), MTexturedStyleSizes::Names, MTexturedStyleSizes::Count) {
  MBaseStyleConfiguration* base = this;  // the handlers' class, for Add's deduction
  auto* bottom = new MLayoutBottom(this);
  auto* column = new MLayoutVertical(this);
  MStringList names;
  style.GetResourceList(names);

  Styles = new MStringListBox(this, MString("styles"));
  Styles->SetCaption(MTranslated("Available styles"), MCaptionType::Normal);
  Styles->MinVisibleRows = 8;
  Styles->MinimalClientSize.x = 300;
  for (int i = 0; i < names.GetCount(); ++i) {
    auto* item = new MStringListBoxItem();
    item->Text = names[i];
    Styles->AddItem(item);
    // Preselects the current style, ignoring case. This happens before OnSelect gets its handler,
    // so filling the list cannot trigger a reload of the style.
    if (MLocale::CompareStringsNoCS(names[i], style.styleName) == 0) Styles->SetSelected(i, 0);
  }
  column->Add(Styles);
  Styles->OnSelect.Add(this, &MTexturedStyleConfiguration::OnStyleChange);

  MPanel* size = ConfigurationPanel(*this, *column, "size", "Size");
  auto* link = new MButton(size, MString("Link"), MContent(MStdIcon::Link, 0));
  link->SetSwitchStorage(MTypeStorage<char, char>(&Linked));
  (new MLayoutRight(size))->Add(link);
  new MLayoutGrid(size, 2, 0);
  // The style holds scale factors while the selectors work on indexes into the size table, so the
  // factors are converted here, before the selectors are created and their handlers attached.
  WidthScale.Variable = MTexturedStyleSizes::IndexOf(style.resizeX);
  HeightScale.Variable = MTexturedStyleSizes::IndexOf(style.resizeY);
  WidthSelector = ConfigurationSizeSelector(*size, "resizex", "X", WidthScale, 0);
  WidthSelector->OnChange.Add(this, &MTexturedStyleConfiguration::OnStyleResizeChange);
  HeightSelector = ConfigurationSizeSelector(*size, "resizey", "Y", HeightScale, 1);
  HeightSelector->OnChange.Add(this, &MTexturedStyleConfiguration::OnStyleResizeChange);

  MPanel* colors = ConfigurationPanel(*this, *column, "colors", "Color settings");
  PresetManager.CreateCaptionButton(colors, 1, 0);
  PresetManager.OnChange.Add(this, &MTexturedStyleConfiguration::OnPresetApplied);
  new MLayoutGrid(colors, 4, 0);
  char const* const labels[4] = {"Background", "Title & border", "Text & shapes", "Highlights"};
  for (int i = 0; i < 4; ++i) {
    // The storage points into the style, so picking a colour changes originalMainColors[i]
    // directly and OnColorChange only has to react to it.
    auto* button = new MColorSelectButton(colors, MString::Printf("maincoloreditor%d", i),
                                          MColorStorage(&style.originalMainColors[i]));
    colors->CreateLabelForControl(MContent(MTranslated(labels[i]), MContent::SingleLine), button);
    MString caption = MTranslated("Main color {0}");
    caption.ReplaceAll(MString("{0}"), MString::Printf("%d", i));
    button->SetCaption(caption, MCaptionType::Normal);
    button->SetHelpMessage(
        MTranslated("<name>Color button</name> shows a color editor to configure particular color."));
    button->MinimalClientSize.y = 32;
    button->Flags.EnableSaveState = false;
    button->OnChange.Add(base, &MBaseStyleConfiguration::OnColorChange);
  }
  // Bound to the style's own flag in the same way, and therefore served by the same handler as the
  // colours.
  auto* invert = new MCaptionButton(MString("InvertColors"), MContent(MString("Invert"), MContent::SingleLine), 1,
                                    MTypeStorage<char, char>(&style.inverted));
  invert->HelpText = MTranslated(
      "<name>Invert button</name> toggles between the normal and inverted state, where bright colors become dark "
      "and vice versa.");
  invert->OnItem.Add(base, &MBaseStyleConfiguration::OnColorChange);
  colors->AddUserCaptionButton(invert);

  ConfigurationButton(*this, *bottom, "ok", MStdIcon::Ok,
                      "<name><img icon=ok> button</name> accepts the settings and closes the window.")
      ->ModalValue = MModalValue::Ok;
  ConfigurationButton(*this, *bottom, "cancel", MStdIcon::Cancel,
                      "<name><img icon=cancel> button</name> cancels any changes.")
      ->OnButtonClick.Add(base, &MBaseStyleConfiguration::OnCancel);

  // Needs both the filled list and the preset manager, so it comes last.
  UpdateSelectedStyle();
}

MTexturedStyleConfiguration::~MTexturedStyleConfiguration() = default;

void MTexturedStyleConfiguration::OnPresetApplied(MOnNotifyParams&) { ExecuteOnChange(); }

// Passing 1 requests the default colours of the newly chosen style; a mere resize passes 0 and
// keeps the user's colours.
void MTexturedStyleConfiguration::OnStyleChange(MOnNotifyParams&) { UpdateStyle(1); }

// While linked, the moved selector's index is copied to the other one: choosing index 3 for the
// height also sets the width to 3. If the sender is not a control, the tag stays 0 and the width
// is copied to the height. The style is updated once, after both values agree.
void MTexturedStyleConfiguration::OnStyleResizeChange(MOnNotifyParams& params) {
  if (Linked) {
    int tag = 0;
    auto* sender = dynamic_cast<MControl*>(params.sender);
    if (sender) sender->Properties.GetInt(0, tag);
    // The other selector shows the copy; Actualise raises no event.
    if (tag != 0) {
      WidthScale.Variable = HeightScale.Variable.Get();
      WidthSelector->Actualise();
    } else {
      HeightScale.Variable = WidthScale.Variable.Get();
      HeightSelector->Actualise();
    }
  }
  UpdateStyle(0);
}

// Starting from the saved configuration carries over the settings this window does not edit; only
// the style name, the two scales and the colour request are overridden.
void MTexturedStyleConfiguration::UpdateStyle(char setDefaultColors) {
  auto& style = static_cast<MTexturedStyle&>(ConfiguredStyle);
  MXmlItem settings;
  style.SaveConfiguration(settings);
  int const selected = SelectedStyle();
  if (selected >= 0) settings.SetAttribute(MString("Style"), Styles->GetItem(selected)->Text);
  // The table holds percentages and the configuration expects factors, so an entry of 150 is
  // written as 1.5. The stored value is used directly as an array index and must stay within the
  // table.
  settings.SetAttribute(MString("ResizeX"), MTexturedStyleSizes::Sizes[WidthScale.Variable.Get()] * 0.01);
  settings.SetAttribute(MString("ResizeY"), MTexturedStyleSizes::Sizes[HeightScale.Variable.Get()] * 0.01);
  if (setDefaultColors) settings.SetAttribute(MString("SetDefaultColors"), MString("1"));
  MWindows* windows = StyleWindows();
  // The window manager is told before the style is loaded, while the old configuration is still in
  // place.
  if (windows) windows->PrepareChangeStyle(nullptr);
  // Without a chosen style no style folder is reloaded.
  if (selected >= 0)
    style.LoadConfiguration(settings);
  else
    style.MBaseStyle::LoadConfiguration(settings);
  ReapplyStyle();
  UpdateSelectedStyle();
  // The window manager refreshed only the windows of the configured style.
  if (GetEffectiveStyle() != &ConfiguredStyle) Initialize();
}

// Turns a stale or empty selection into -1, so callers can test for >= 0 before calling GetItem.
int MTexturedStyleConfiguration::SelectedStyle() const {
  return Styles->IsItem(Styles->SelectedIndex) ? Styles->SelectedIndex : -1;
}

// Keeps the preset manager on the selected style's name. With nothing selected, the name set
// earlier remains.
void MTexturedStyleConfiguration::UpdateSelectedStyle() {
  int const selected = SelectedStyle();
  if (selected >= 0) PresetManager.SetStyleName(Styles->GetItem(selected)->Text);
}

// The result comes from Changed alone; the value with which the dialog was closed is not
// consulted.
bool MShowTexturedStyleConfiguration(MTexturedStyle& style, MControl* parent) {
  MTexturedStyleConfiguration window(parent, style);
  window.DoModal(parent);
  return window.Changed != 0;
}

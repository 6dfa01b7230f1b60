/*
 * Builds a five-page window whose pages edit one Settings item and push it into the running style.
 * The constructor creates the pages and their controls first, then lets the window manager fill
 * Settings, and only then sets the selectors to match. From there the selectors' OnChange handlers
 * take over: style, colour scheme and size write attributes into Settings and end in UpdateStyle,
 * which reloads the style and refreshes the windows, while the editor mode goes to
 * MWindows::EditorMode and Settings alone. The demonstration editors share four value members, so
 * a change in one of them is passed on to the rest.
 */
#include "presets/MStyleWizard.h"

#include "core/MEditorEnumerations.h"
#include "core/MLocale.h"
#include "core/MTranslator.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/MWindows.h"
#include "io/MMemoryStream.h"
#include "styles/MBaseStyle.h"
#include "styles/MBuiltInResources.h"
#include "styles/MStyleNumbers.h"
#include "styles/MTexturedStyle.h"
#include "widgets/MControlValue.h"
#include "widgets/MPanel.h"
#include "widgets/MSelector.h"
#include "widgets/MTimeLine.h"

namespace {

// Steps are numbered from 1 because the introduction itself is page 0: step 1 is PageContainers[1]
// and step 4 is PageContainers[4]. A change in the page order has to be followed here.
char const* const WizardIntroduction =
    "<l3>To maximize your user experience, this wizard will help you configure the user interface of Quorvant "
    "plugins.</l3><p>A few choices on the following pages set how every plugin looks and reacts. Each choice is "
    "shown at once, and you can change it again later in the settings of any plugin."
    "<p><p fillalpha=10><l2>Step 1 - Select the style you like the most</l2><p>The chosen style becomes the "
    "default one. A plugin may still choose another style when the screen is too small for it."
    "<p><p fillalpha=10><l2>Step 2 - Change font sizes if needed</l2><p>Displays of high resolution show the "
    "interface small: a larger size makes it readable. A plugin that cannot fit the screen may lower the size."
    "<p><p fillalpha=10><l2>Step 3 - Choose your favourite editor mode</l2><p>Values can be edited with knobs, "
    "sliders or buttons."
    "<p><p fillalpha=10><l2>Step 4 - Get some useful tips</l2><p>The last page shows a few ways to work faster.";

char const* const WizardTips =
    "<l3>Did you know...</l3>"
    "<p><p fillalpha=10><l2>Windows can be resized</l2><p>Drag the bottom or right edge or the corner of any "
    "window to resize it. The plugins remember their sizes."
    "<p><p fillalpha=10><l2>Help is everywhere</l2><p>Click the buttons marked <img icon=help>, or press F1 (or "
    "ctrl+F1 or ctrl+H) over any control, to open its help. The help can also be opened in your web browser."
    "<p><p fillalpha=10><l2>Each plugin can look its own way</l2><p>The style and the editor mode can be chosen "
    "for each plugin in its settings."
    "<p><p fillalpha=10><l2>Shortcuts</l2><p>The right mouse button and the control, shift and alt keys offer "
    "quicker ways to do many things."
    "<p><p fillalpha=10><l2>Learn more online</l2><p>The button marked <img icon=www> leads to video tutorials "
    "and other resources online.";

// Indexed by editor mode: the constructor adds the texts to the selector in this order, and
// OnChangeEditorMode casts the selected index straight to MEditorMode::Enum. Reordering them would
// make the selector set a different mode from the one it describes.
char const* const EditorModeTexts[3] = {
    "<center><l3>Sliders</l3><left><li><b>Change:</b> <cred>Click/drag</cred></li><li><b>Default value:</b> Right "
    "mouse button click</li><li><b>Fine tuning:</b> Hold ctrl, use mouse wheel, middle mouse button, arrow down/up "
    "keys</li><li><b>Text edit:</b> Hold shift and click</li><li><b>Minimum & maximum:</b> Home & end keys</li>",
    "<center><l3>Knobs</l3><left><li><b>Change:</b> <cred>Vertical drag</cred></li><li><b>Default value:</b> Right "
    "mouse button click</li><li><b>Fine tuning:</b> Hold ctrl, use mouse wheel, middle mouse button, arrow down/up "
    "keys</li><li><b>Text edit:</b> <cred>Double click</cred> or hold shift and click</li><li><b>Minimum & "
    "maximum:</b> Home & end keys</li>",
    "<center><l3>Buttons</l3><left><li><b>Change:</b> <cred>Vertical drag</cred></li><li><b>Default value:</b> "
    "Right mouse button click</li><li><b>Fine tuning:</b> Hold ctrl, use mouse wheel, middle mouse button, arrow "
    "down/up keys</li><li><b>Text edit:</b> <cred>Double click</cred> or hold shift and click</li><li><b>Minimum & "
    "maximum:</b> Home & end keys</li>",
};

MContent WizardMarkup(char const* markup) {
  MContent content;
  content.Change().SetSTML(MString(markup));
  return content;
}


}  // namespace

MStaticInfoPanel::~MStaticInfoPanel() = default;

// SizeValue works on SizeIndex by address, so OnChangeSize can read the chosen size back through
// SizeValue.
MStyleWizard::MStyleWizard(MString id)
    : MWizardWindow(nullptr, id, MString(), 1),
      SizeValue(MTypeStorage<int, int>(&SizeIndex), MTexturedStyleSizes::Names, MTexturedStyleSizes::Count) {
  Settings.SetName("StyleSettings");
  SetCaption(MTranslated("User interface configuration wizard"), MCaptionType::None);
  Flags.MoveToScreenCenter = true;
  Flags.AutoSaveState = false;
  Flags.MoveByCaptionOnly = false;

  // The order fixes the page indices used below, from PageContainers[0] for the introduction to
  // PageContainers[4] for the tips.
  for (char const* page : {"Introduction", "Style", "Size", "Editor mode", "Tips"})
    AddWizardPage(MContent(MString(page), MContent::SingleLine));
  InitializeWizard(0);
  TimeLine->CurrentStepFont = MStdFont::Large1;

  MXmlItem demonstration;
  MMemoryStream stream;
  // The built-in definition is unpacked once, and the same item then serves the demonstrations on
  // both the style and the size page.
  stream.Attach(const_cast<unsigned char*>(StyleWizardWindow), StyleWizardWindowSize);
  demonstration.LoadCompressed(stream);

  // Introduction.
  AddInfoPanel(*PageContainers[0], "Info", WizardIntroduction);

  // Style.
  MStyle* style = ConfiguredStyle();
  MContainer& stylePage = *PageContainers[1];
  MStringList names;
  if (style) style->GetResourceList(names);
  // Takes at most MaxStyles names, so 10 resources would give the first 8. Position i here is also
  // item i of StyleSelector, which lets a selected index be used directly on StyleNames.
  for (int i = 0; i < names.GetCount() && i < MaxStyles; ++i) StyleNames.Add(names[i]);
  StyleSelector = new MSelector(&stylePage, MString("StyleSelector"));
  for (int i = 0; i < StyleNames.GetCount(); ++i) StyleSelector->AddItem(MContent(StyleNames[i], MContent::SingleLine));
  StyleSelector->SetFont(MStdFont::Large2);
  StyleSelector->MinimalClientSize.y = 80;
  (new MLayoutTop(&stylePage))->Add(StyleSelector);
  // Both selectors on this page share one handler, since a new style also changes which colour
  // schemes can be chosen.
  StyleSelector->OnChange.Add(this, &MStyleWizard::OnChangeStyle);
  ColorSchemeSelector = new MSelector(&stylePage, MString("ColorSchemeSelector"));
  ColorSchemeSelector->SetFont(MStdFont::Large1);
  ColorSchemeSelector->MinimalClientSize.y = 40;
  (new MLayoutTop(&stylePage))->Add(ColorSchemeSelector);
  ColorSchemeSelector->OnChange.Add(this, &MStyleWizard::OnChangeStyle);
  AddDemonstration(stylePage, demonstration);

  // Size.
  MContainer& sizePage = *PageContainers[2];
  SizeSelector = new MSelector(&sizePage, MString("ResizeSelector"), &SizeValue, 0);
  SizeSelector->SetFont(MStdFont::Large3);
  SizeSelector->MinimalClientSize.y = 80;
  (new MLayoutTop(&sizePage))->Add(SizeSelector);
  SizeSelector->OnChange.Add(this, &MStyleWizard::OnChangeSize);
  AddDemonstration(sizePage, demonstration);

  // Editor mode.
  MContainer& modePage = *PageContainers[3];
  EditorModeSelector = new MSelector(&modePage, MString("EditorModeSelector"));
  EditorModeSelector->SetFont(MStdFont::Large3);
  (new MLayoutTop(&modePage))->Add(EditorModeSelector);
  EditorModeSelector->OnChange.Add(this, &MStyleWizard::OnChangeEditorMode);
  for (char const* text : EditorModeTexts) EditorModeSelector->AddItem(WizardMarkup(text));
  auto* row = new MLayoutHorizontal(&modePage);
  // One panel per mode, side by side, each with the same four values, so that every value can be
  // tried in every mode.
  for (int mode = 0; mode <= MEditorMode::Buttons; ++mode) {
    auto* panel = new MPanel(&modePage, MString::Printf("EditorMode%d", mode));
    panel->SetCaption(MString(MEditorMode::Names[mode]), MCaptionType::Normal);
    panel->LayoutRatio.y = 0;
    panel->LayoutPlacement = MAlignment::Center;
    row->Add(panel);
    new MLayoutGrid(panel, 2, 0);
    struct Demo {
      char const* label;
      MValue* value;
    } const demos[] = {{"Percents", &Percents}, {"Volume", &Volume}, {"Panorama", &Panorama}, {"Frequency", &Frequency}};
    for (Demo const& demo : demos) {
      MControl* editor = panel->CreateLabelByMode(static_cast<MEditorMode::Enum>(mode),
                                                  MContent(MTranslated(demo.label), MContent::SingleLine), MString(demo.label),
                                                  demo.value, 0);
      // The cast gives null for an editor that is not an MControlValue, and AddEditorModeControl
      // ignores null.
      AddEditorModeControl(dynamic_cast<MControlValue*>(editor));
    }
  }

  // Tips.
  AddInfoPanel(*PageContainers[4], "Tips", WizardTips);

  // Fills Settings with the present configuration, which the selections below read. Without a
  // window manager Settings has only its name, and the reads fall back to their defaults, such as
  // scheme 0 and factor 1.0.
  if (MWindowsInstance) {
    MWindowsInstance->EnsureWindowFitsTheScreen(*this, 0, MVector2DT<int>(0, 0), nullptr);
    MWindowsInstance->SaveStyleSettings(Settings);
  }

  MString const current = Settings.GetAttribute(MString("Style"), MString());
  for (int i = 0; i < StyleNames.GetCount(); ++i) {
    // Case is ignored; when no name matches, the selector keeps the selection it had.
    if (MLocale::CompareStringsNoCS(StyleNames[i], current) == 0) {
      StyleSelector->SetSelected(MTypeStorage<int, int>(i), 0);
      break;
    }
  }
  // Has to come before UpdateColorSchemeList, which hands this manager to the lister. The cast
  // gives null for a style that is not an MBaseStyle.
  PresetManager.Style = dynamic_cast<MBaseStyle*>(style);
  UpdateColorSchemeList();
  // The list is filled first, so that the stored index has an item to refer to.
  ColorSchemeSelector->SetSelected(MTypeStorage<int, int>(MStyleNumbers::ReadInteger(Settings, "ColorScheme", 0)), 0);
  SizeSelector->SetSelected(MTypeStorage<int, int>(MTexturedStyleSizes::IndexOf(MStyleNumbers::ReadDecimal(Settings, "ResizeX", 1.0))), 0);
  EditorModeSelector->SetSelected(MTypeStorage<int, int>(static_cast<int>(MWindows::EditorMode)), 0);
}

MStyleWizard::~MStyleWizard() = default;

MStyle* MStyleWizard::ConfiguredStyle() const { return GetEffectiveStyle(); }

MStaticInfoPanel* MStyleWizard::AddInfoPanel(MControl& page, char const* id, char const* markup) {
  auto* panel = new MStaticInfoPanel(&page, MString(id), WizardMarkup(markup));
  panel->LayoutRatio = MVector2DT<int>(100, 100);
  panel->Flags.PlasticAdaptSize = true;
  panel->PlasticRatio = 2.0f;
  panel->LayoutPlacement = MAlignment::Center;
  panel->Flags.AutoDetectMinimalSize = false;
  panel->LayoutBorder = MVector2DT<int>(32, 32);
  page.SetClientLayout(panel);
  return panel;
}

// Each call builds a separate set of controls from the shared definition, so the two pages do not
// share a container.
void MStyleWizard::AddDemonstration(MControl& page, MXmlItem& definition) {
  auto* show = new MContainer(&page, MString("Show"));
  page.SetClientLayout(show);
  show->LoadDefinition(definition);
  // Set after loading, so this type replaces whatever the definition brought with it.
  show->SetControlType(MControlType::Window);
  show->SetupSizes();
  show->LayoutBorder = MVector2DT<int>(30, 30);
}

// The list only borrows the control, whose parent is the panel it was created in.
void MStyleWizard::AddEditorModeControl(MControlValue* control) {
  if (!control) return;
  EditorModeControls.Add(control);
  control->OnChange.Add(this, &MStyleWizard::OnChangeEditorModeControl);
}

void MStyleWizard::UpdateColorSchemeList() {
  if (StyleNames.GetCount() > 0) {
    // The manager must know the style name before the lister is initialised from it, or the
    // previews would belong to the style chosen before.
    PresetManager.SetStyleName(StyleNames[StyleSelector->GetSelected()]);
    Lister.Initialize(PresetManager);
    MList<MContent, MItemType::OwnedPointer> previews;
    Lister.GetContents(this, previews, 8);
    // Read before ClearItems so that the choice can be put back once the new items are in.
    int const selected = ColorSchemeSelector->GetSelected();
    ColorSchemeSelector->ClearItems();
    for (int i = 0; i < previews.GetCount(); ++i) ColorSchemeSelector->AddItem(*previews[i]);
    ColorSchemeSelector->SetSelected(MTypeStorage<int, int>(selected), 0);
  }
  // Stands outside the block to cover both an empty style list and a style without previews. The
  // count check stops later calls from adding a second entry.
  if (ColorSchemeSelector->GetItemCount() == 0) ColorSchemeSelector->AddItem(MContent(MString("Default color scheme"), MContent::SingleLine));
}

// The order matters: the style name is stored, the scheme list is rebuilt for that style, and only
// then is the scheme index read, so the index refers to the new list.
void MStyleWizard::OnChangeStyle(MOnNotifyParams&) {
  if (StyleNames.GetCount() > 0) Settings.SetAttribute(MString("Style"), StyleNames[StyleSelector->GetSelected()]);
  UpdateColorSchemeList();
  int const scheme = ColorSchemeSelector->GetSelected();
  Settings.SetAttribute(MString("SetDefaultColors"), 1);
  // A negative index, meaning no selection, is stored as scheme 0.
  Settings.SetAttribute(MString("ColorScheme"), scheme < 0 ? 0 : scheme);
  UpdateStyle();
}

void MStyleWizard::OnChangeSize(MOnNotifyParams&) {
  // Sizes are percentages, so an entry of 150 gives the factor 1.5. Both axes get the same factor,
  // which keeps the proportions.
  double const factor = MTexturedStyleSizes::Sizes[SizeValue.Variable.Get()] * 0.01;
  Settings.SetAttribute(MString("ResizeX"), factor);
  Settings.SetAttribute(MString("ResizeY"), factor);
  UpdateStyle();
}

// UpdateStyle is not called here, because the mode is held in a static member of MWindows;
// Settings gets it by name, not by number.
void MStyleWizard::OnChangeEditorMode(MOnNotifyParams&) {
  int const mode = EditorModeSelector->GetSelected();
  MWindows::EditorMode = static_cast<MEditorMode::Enum>(mode);
  Settings.SetAttribute(MString("EditorMode"), MString(MEditorMode::Names[mode]));
}

// An edit to the volume on one panel changes the value behind the volume editors on the other
// panels too, so all of them are refreshed, the sender included.
void MStyleWizard::OnChangeEditorModeControl(MOnNotifyParams&) {
  for (int i = 0; i < EditorModeControls.GetCount(); ++i) EditorModeControls[i]->Actualise();
}

// Windows are prepared while the old configuration still holds, then the style is reloaded and
// initialised, and last the windows are updated from it. Without a style or window manager nothing
// is applied, but Settings keeps the change.
void MStyleWizard::UpdateStyle() {
  MStyle* style = ConfiguredStyle();
  if (!style || !MWindowsInstance) return;
  MWindowsInstance->PrepareChangeStyle(nullptr);
  style->LoadConfiguration(Settings);
  style->Initialize(*MWindowsInstance);
  // Asks for centring again, as a new style or size can change the extent of the wizard itself.
  Flags.MoveToScreenCenter = true;
  MWindowsInstance->UpdateStyle(nullptr);
}

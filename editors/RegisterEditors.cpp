/*
 * Connects the editors to the rest of the program: XML keywords are mapped to control factories,
 * and function pointers are set for the frequency text editor and the textured style's window.
 */
#include "editors/RegisterEditors.h"

#include "editors/MColorSelectButton.h"
#include "editors/MEnvelopeGraphMenu.h"
#include "editors/MGraphEditor.h"
#include "editors/MSignalGeneratorEditor.h"
#include "editors/MTexturedStyleConfigurationWindow.h"
#include "editors/MValueFrequencyTextEditorPiano.h"
#include "editors/MVector2DEditor.h"
#include "lists/MXmlKeywords.h"
#include "styles/MTexturedStyle.h"

void RegisterEditors() {
  static bool done = false;
  if (done) return;
  // Set before the registrations, so a call made during them would return at once.
  done = true;
  MProvideXmlKeyword("grapheditor", MRegisterXmlControl<MGraphEditor>);
  MProvideXmlKeyword("signalgeneratoreditor", MRegisterXmlControl<MSignalGeneratorEditor>);
  MProvideXmlKeyword("vector2deditor", MRegisterXmlControl<MVector2DEditor>);
  MProvideXmlKeyword("coloreditor", MRegisterXmlControl<MColorEditor>);
  MProvideXmlKeyword("colorselectbutton", MRegisterXmlControl<MColorSelectButton>);
  // The hook is a plain function pointer, so AddToDialog's signature must keep matching it.
  MFrequencyTextEditor = &MValueFrequencyTextEditorPiano::AddToDialog;
  MTexturedStyle::TexturedConfigurationWindow = &MShowTexturedStyleConfiguration;
  MEnvelopeGraphMenu::Install();
}

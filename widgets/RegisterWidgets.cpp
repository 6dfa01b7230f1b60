#include "widgets/RegisterWidgets.h"

#include "core/MControlEnumerations.h"
#include "core/MEditorEnumerations.h"
#include "core/MLocaleNames.h"
#include "core/MStdIcon.h"
#include "core/MThreadPriority.h"
#include "gui/MControl.h"
#include "gui/MWindows.h"
#include "gui/MXmlLoader.h"
#include "gui/MYesNo.h"
#include "widgets/MButton.h"
#include "widgets/MContextHelp.h"
#include "widgets/MDocumentation.h"
#include "widgets/MCheckBox.h"
#include "widgets/MEdit.h"
#include "widgets/MKnob.h"
#include "widgets/MMessageDialog.h"
#include "widgets/MPanel.h"
#include "widgets/MSplitter.h"
#include "widgets/MProgressBar.h"
#include "widgets/MScrollBar.h"
#include "widgets/MStatic.h"
#include "widgets/MSwitcher.h"
#include "widgets/MTracker.h"
#include "widgets/MValueButton.h"
#include "widgets/MValueEnum.h"
#include "widgets/MValueUnits.h"
#include "widgets/MZoomer.h"

namespace {

// The registry builds values without arguments: these start the plain numbers at 0 in their own
// slot over 0..100, and the enumerations at their first keyword.
template <class Number, class Stored>
class OwnNumber : public Number {
public:
  OwnNumber() : Number(MTypeStorage<Stored, Stored>(Stored(0)), Stored(0), Stored(100)) {}
};

template <class E>
class OwnEnum : public MValueEnum<E> {
public:
  OwnEnum() : MValueEnum<E>(MTypeStorage<typename E::Enum, typename E::Enum>(static_cast<typename E::Enum>(0))) {}
};

void RegisterValues(MControl::MXmlLoader& loader) {
  loader.RegisterValue<OwnNumber<MValueInt, int>>("int");
  loader.RegisterValue<OwnNumber<MValueInt, int>>("int32");
  loader.RegisterValue<OwnNumber<MValueInt64, long long>>("int64");
  loader.RegisterValue<OwnNumber<MValueInt16, short>>("int16");
  loader.RegisterValue<OwnNumber<MValueFloat, float>>("float");
  loader.RegisterValue<OwnNumber<MValueDouble, double>>("double");
  loader.RegisterValue<MValueStepDouble>("stepdouble");
  loader.RegisterValue<MValuePercents>("percents");
  loader.RegisterValue<MValueFrequency>("frequency");
  loader.RegisterValue<MValueFrequencyLog>("frequencylog");
  loader.RegisterValue<MValueFrequencyLinear>("frequencylinear");
  loader.RegisterValue<MValueVolume>("volume");
  loader.RegisterValue<MValuePan>("panorama");
  loader.RegisterValue<MValuePitch>("pitch");
  loader.RegisterValue<MValueTimeMS>("timems");
  loader.RegisterValue<OwnEnum<MStdIcon>>("stdicon");
  loader.RegisterValue<OwnEnum<MStdBitmap>>("stdbitmap");
  loader.RegisterValue<OwnEnum<MStdCursor>>("stdcursor");
  loader.RegisterValue<OwnEnum<MStdFont>>("stdfont");
  loader.RegisterValue<OwnEnum<MStdColor>>("stdcolor");
  loader.RegisterValue<OwnEnum<MHorizontalObjectLayout>>("horizontalobjectlayout");
  loader.RegisterValue<OwnEnum<MVerticalObjectLayout>>("verticalobjectlayout");
  loader.RegisterValue<OwnEnum<MLocale::Language>>("language");
  loader.RegisterValue<OwnEnum<MLocale::Country>>("country");
  loader.RegisterValue<OwnEnum<MThreadPriority>>("threadpriority");
  loader.RegisterValue<OwnEnum<MControlType>>("controltype");
  loader.RegisterValue<OwnEnum<MCaptionType>>("captiontype");
  loader.RegisterValue<OwnEnum<MModalValue>>("modalvalue");
  loader.RegisterValue<OwnEnum<MCheckBoxState>>("checkboxstate");
}

}  // namespace

void RegisterWidgets() {
  static bool done = false;
  if (done) return;
  done = true;
  // The message boxes answer the control core's questions; a hook a test installed stays.
  if (MShowYesNoFunction == MAcknowledgeYesNo) MShowYesNoFunction = MAskYesNoInBox;
  MShowErrorFunction = MShowErrorInBox;
  MWindows::HelpHandler = MShowContextHelp;
  MWindows::GenerateDocPDFHandler = MGenerateDocPDF;
  MWindows::GenerateScreenshotHandler = MGenerateScreenshot;
  MControl::XmlLoader.RegisterControl<MPanel>("panel");
  MControl::XmlLoader.RegisterControl<MSplitter>("splitter");
  MControl::XmlLoader.RegisterControl<MContainer>("container");
  MControl::XmlLoader.RegisterControl<MStatic>("static");
  MControl::XmlLoader.RegisterControl<MLabel>("label");
  MControl::XmlLoader.RegisterControl<MStaticMultiLine>("multilinestatic");
  MControl::XmlLoader.RegisterControl<MButton>("button");
  MControl::XmlLoader.RegisterControl<MRepeaterButton>("repeaterbutton");
  MControl::XmlLoader.RegisterControl<MCheckBox>("checkbox");
  MControl::XmlLoader.RegisterControl<MEdit>("edit");
  MControl::XmlLoader.RegisterControl<MMultiLineEdit>("multilineedit");
  MControl::XmlLoader.RegisterControl<MScrollBar>("scrollbar");
  MControl::XmlLoader.RegisterControl<MProgressBar>("progressbar");
  MControl::XmlLoader.RegisterControl<MTracker>("tracker");
  MControl::XmlLoader.RegisterControl<MRotator>("rotator");
  MControl::XmlLoader.RegisterControl<MKnob>("knob");
  MControl::XmlLoader.RegisterControl<MValueButton>("valuebutton");
  MControl::XmlLoader.RegisterControl<MZoomer>("zoomer");
  MControl::XmlLoader.RegisterControl<MSwitcher>("switcher");
  RegisterValues(MControl::XmlLoader);
}

/*
 * Ties XML keywords to the control and value classes that the loader creates for them.
 * RegisterXmlKeywords hands RegisterVocabulary to the loader, which fills in the keywords when it
 * runs. Keywords whose classes this code cannot name are held in a table of provisions, and
 * MProvideXmlKeyword supplies their registrars. The registered flag links the two paths: a
 * registrar given before the vocabulary runs is called from within it, a later one at once.
 */
#include "lists/MXmlKeywords.h"

#include <cstring>

#include "core/MControlEnumerations.h"
#include "core/MEditorEnumerations.h"
#include "core/MError.h"
#include "core/MLocaleNames.h"
#include "core/MStdIcon.h"
#include "core/MThreadPriority.h"
#include "lists/MComboEdit.h"
#include "lists/MDirectoryTreeControl.h"
#include "lists/MFileListBox.h"
#include "lists/MFileSelector.h"
#include "lists/MListBox.h"
#include "lists/MMenuBar.h"
#include "lists/MTabSet.h"
#include "lists/MTreeControl.h"
#include "widgets/MButton.h"
#include "widgets/MCheckBox.h"
#include "widgets/MEdit.h"
#include "widgets/MKnob.h"
#include "widgets/MPanel.h"
#include "widgets/MProgressBar.h"
#include "widgets/MScrollBar.h"
#include "widgets/MSplitter.h"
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
  // The cast is needed because an integer does not convert to an enumeration by itself; the
  // keyword that starts the value is the one numbered 0.
  OwnEnum() : MValueEnum<E>(MTypeStorage<typename E::Enum, typename E::Enum>(static_cast<typename E::Enum>(0))) {}
};

// A keyword reserved for another folder. A null registrar means that nobody has provided it yet,
// and the vocabulary then leaves the keyword out.
struct Provision {
  char const* keyword;
  MXmlKeywordRegistrar registrar;
};

// The keywords whose classes live above this folder, in table order.
Provision provisions[] = {
    {"coloreditor", nullptr},           {"colorselectbutton", nullptr},
    {"grapheditor", nullptr},           {"signalgeneratoreditor", nullptr},
    {"vector2deditor", nullptr},        {"signalgeneratorshape", nullptr},
};

// Once set, storing a registrar in the table is no longer enough, and MProvideXmlKeyword has to
// call it itself.
bool registered = false;  // the vocabulary has run

// Compares the text exactly, case included: "grapheditor" is found, "GraphEditor" gives null. The
// keyword must not be null, as strcmp reads it.
Provision* FindProvision(char const* keyword) {
  for (Provision& p : provisions)
    if (std::strcmp(p.keyword, keyword) == 0) return &p;
  return nullptr;
}

// Skips a keyword without a registrar silently, so a program that leaves out such a folder still
// gets the rest of the vocabulary.
void Provided(MControl::MXmlLoader& loader, char const* keyword) {
  if (Provision* p = FindProvision(keyword); p && p->registrar) p->registrar(loader, keyword);
}

// A named constant of type MValue*, because a bare nullptr passed to a template is deduced as
// nullptr_t, which is not a pointer to a value.
MValue* const NoValue = nullptr;
MContent const EmptyCaption(MString(), MContent::SingleLine);

// The arguments after a keyword are cast where their type matters: a plain 0 or 1 would be an int,
// not the char or short wanted here.
void RegisterVocabulary(MControl::MXmlLoader& loader) {
  registered = true;
  // Controls ("control" is the control core's own and comes first).
  loader.RegisterControl<MPanel>("panel", char(1));
  loader.RegisterControl<MContainer>("container");
  loader.RegisterControl<MStatic>("static", EmptyCaption, char(0));
  loader.RegisterControl<MLabel>("label", EmptyCaption);
  loader.RegisterControl<MStaticMultiLine>("multilinestatic", MString(), MSet<char>(0x08));
  loader.RegisterControl<MButton>("button");
  loader.RegisterControl<MRepeaterButton>("repeaterbutton", EmptyCaption);
  loader.RegisterControl<MCheckBox>("checkbox", EmptyCaption);
  loader.RegisterControl<MComboEdit>("comboedit", MString());
  loader.RegisterControl<MEdit>("edit", MString(), char(1));
  loader.RegisterControl<MMultiLineEdit>("multilineedit", MString(), char(1));
  loader.RegisterControl<MTabSet>("tabset", 1);
  loader.RegisterControl<MListBox>("listbox");
  loader.RegisterControl<MTreeControl>("treecontrol");
  loader.RegisterControl<MMenuBar>("menubar");
  loader.RegisterControl<MProgressBar>("progressbar", 0.0, 100.0);
  loader.RegisterControl<MScrollBar>("scrollbar", MOrientation::Vertical, 0, 100, 0, 10, 1);
  loader.RegisterControl<MTracker>("tracker", NoValue, char(0), NoValue, char(0));
  loader.RegisterControl<MRotator>("rotator", NoValue, char(0));
  loader.RegisterControl<MKnob>("knob", NoValue, char(0));
  loader.RegisterControl<MValueButton>("valuebutton", NoValue, char(0), char(0));
  loader.RegisterControl<MZoomer>("zoomer");
  loader.RegisterControl<MSplitter>("splitter", char(0));
  loader.RegisterControl<MSwitcher>("switcher", NoValue, char(0), char(1));
  loader.RegisterControl<MDirectoryTreeControl>("directorytree", MString("/"), char(0), char(1));
  // A registrar provided by now runs here, between the neighbouring keywords; one provided later
  // runs after the whole vocabulary.
  Provided(loader, "coloreditor");
  Provided(loader, "colorselectbutton");
  loader.RegisterControl<MFileListBox>("filelistbox", char(0), char(1));
  loader.RegisterControl<MFileSelector>("fileselector", MString("/"), static_cast<MFileFilter const*>(nullptr),
                                        short(0x76));
  Provided(loader, "grapheditor");
  Provided(loader, "signalgeneratoreditor");
  Provided(loader, "vector2deditor");

  // Values.
  loader.RegisterValue<OwnNumber<MValueInt, int>>("int");
  // Builds the same class as "int", so the two keywords are interchangeable when a value is
  // created.
  loader.RegisterValue<OwnNumber<MValueInt, int>>("int32");
  loader.RegisterValue<OwnNumber<MValueInt64, long long>>("int64");
  loader.RegisterValue<OwnNumber<MValueInt16, short>>("int16");
  loader.RegisterValue<OwnNumber<MValueFloat, float>>("float");
  loader.RegisterValue<OwnNumber<MValueDouble, double>>("double");
  // Values registered without OwnNumber or OwnEnum can already be built without arguments.
  loader.RegisterValue<MValueStepDouble>("stepdouble");
  loader.RegisterValue<MValuePercents>("percents");
  Provided(loader, "signalgeneratorshape");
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

// Further calls do nothing, so the vocabulary is handed to the loader once however many callers
// ask for it.
void RegisterXmlKeywords() {
  static bool done = false;
  if (done) return;
  done = true;
  MControl::XmlLoader.SetVocabulary(RegisterVocabulary);
}

// Accepts only keywords from the provisions table, each of them once. The keyword is checked
// first, because the later checks read its table entry; a null keyword is reported as an empty
// name.
void MProvideXmlKeyword(char const* keyword, MXmlKeywordRegistrar registrar) {
  Provision* p = keyword ? FindProvision(keyword) : nullptr;
  if (!p) MThrow(0, "\"{0}\" is not an XML keyword left to other folders.", MString(keyword ? keyword : ""));
  if (p->registrar) MThrow(0, "The XML keyword \"{0}\" is already provided.", MString(keyword));
  if (!registrar) MThrow(0, "The XML keyword \"{0}\" needs a registration.", MString(keyword));
  // Stored even when the vocabulary has already run, so that a second registrar for the same
  // keyword is refused. For "grapheditor" provided late, the entry is filled and the registrar
  // then called directly.
  p->registrar = registrar;
  if (registered) registrar(MControl::XmlLoader, keyword);
}

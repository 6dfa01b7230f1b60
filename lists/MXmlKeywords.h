#pragma once

#include "gui/MXmlLoader.h"

// The XML vocabulary of controls and values: installs into MControl::XmlLoader the registration
// of every control keyword after "control" and every value type, in the order of the keyword
// tables, so the registry's buckets and counts come out the same whatever registers first. A
// second call does nothing.
void RegisterXmlKeywords();

// Registers the class of one keyword with the registry.
using MXmlKeywordRegistrar = void (*)(MControl::MXmlLoader& loader, char const* keyword);

template <class T>
void MRegisterXmlControl(MControl::MXmlLoader& loader, char const* keyword) {
  loader.RegisterControl<T>(keyword);
}
template <class T>
void MRegisterXmlValue(MControl::MXmlLoader& loader, char const* keyword) {
  loader.RegisterValue<T>(keyword);
}

// For the folders above this one, whose classes this unit cannot see: "coloreditor",
// "colorselectbutton", "grapheditor", "signalgeneratoreditor", "vector2deditor" (controls) and
// "signalgeneratorshape" (a value). Their folder provides the registration at start-up; it runs
// in the keyword's place in the tables, or at once when the tables are already filled. Throws
// for any other keyword and for a keyword already provided.
void MProvideXmlKeyword(char const* keyword, MXmlKeywordRegistrar registrar);

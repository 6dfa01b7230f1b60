#pragma once

// Item ids and help texts shared by the list and tree templates.
#include "core/MLocale.h"
#include "core/MString.h"
#include "core/MTranslator.h"

namespace mlists {

// Ids match ignoring the case of A-Z over their whole length; an empty id matches nothing.
inline bool SameID(MString const& a, MString const& b) {
  return !a.IsEmpty() && a.GetLength() == b.GetLength() && MLocale::CompareStringsNoCS(a, b) == 0;
}

}  // namespace mlists

#pragma once

#include "core/MString.h"

// A named text value: an XML item's attribute, a form field, a header line. No behaviour of its
// own.
struct MAttribute {
  MAttribute() = default;
  MAttribute(MString const& name, MString const& value) : name(name), value(value) {}

  MString name;
  MString value;
};

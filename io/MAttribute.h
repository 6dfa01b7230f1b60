#pragma once

#include "core/MString.h"

// A named text attribute: of an XML item, of a mark-up tag, of an HTTP header or form field.
class MAttribute {
public:
  MAttribute() = default;
  MAttribute(MString const& name, MString const& value) : name(name), value(value) {}

  MString name;
  MString value;
};

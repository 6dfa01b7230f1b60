// MTexturedStyle: the model, its construction and the size tables its loaders raise.
#include "styles/MTexturedStyle.h"

#include <algorithm>

// Fields that only loading sets start at the loading defaults (alphas 255, the rest zero), so a
// painter that a definition never loads still paints from defined values.
MTexturedStyle::MTexturedStyle() : defaultStyleName("Minimalistic") {}

MTexturedStyle::~MTexturedStyle() = default;

MStyle::Info MTexturedStyle::GetInfo() const {
  Info info;
  info.styleId = MString(ID);
  info.description = MString("Universal textured style using XML definition");
  info.flag = 1;
  return info;
}

void MTexturedStyle::RaiseSizes(MControlType::Enum type, MVector2DT<int> size) {
  for (MVector2DT<int>* table : {minimalSizes, defaultSizes}) {
    table[type].x = std::max(table[type].x, size.x);
    table[type].y = std::max(table[type].y, size.y);
  }
}

MVector2DT<int> MTexturedStyle::ControlPainter::GetSize() const {
  Painter const& normal = states[Normal];
  return MVector2DT<int>(normal.width, normal.frameValue ? normal.width : normal.height);
}

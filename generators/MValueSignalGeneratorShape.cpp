/*
 * Turns a shape position into the text MSignalGenerator has for it.
 */
#include "generators/MValueSignalGeneratorShape.h"

#include "generators/MSignalGenerator.h"
#include "richtext/MContent.h"
#include "widgets/MValueContent.h"

MValueSignalGeneratorShape::MValueSignalGeneratorShape() : MValueDouble(MTypeStorage<double, double>(5.0), 0, 15) {}

MString MValueSignalGeneratorShape::GetText_() const { return MSignalGenerator::GetText(Variable.Get()); }

MContent MValueSignalGeneratorShape::GetRatioContent(double ratio) {
  // The factor is fixed: ratio 0.5 gives position 7.5 even over a narrower range.
  return MContent(MSignalGenerator::GetText(ratio * 15), ValueContentAlignment);
}

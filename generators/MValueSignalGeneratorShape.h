#pragma once

#include "widgets/MValueNumber.h"

// A signal generator shape position, 0 to 15, shown by the name of its shape or of the two
// shapes it mixes.
class MValueSignalGeneratorShape : public MValueDouble {
public:
  // 5 (the sine) over 0..15, as window definitions start it.
  MValueSignalGeneratorShape();
  using MValueDouble::MValueDouble;

  MString GetText_() const override;
  // The ratio covers the 16 shapes whatever the range.
  MContent GetRatioContent(double ratio) override;
};

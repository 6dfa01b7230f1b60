/*
 * Ties the shape value type to its XML keyword, with a static flag against repeats.
 */
#include "generators/RegisterGenerators.h"

#include "generators/MValueSignalGeneratorShape.h"
#include "lists/MXmlKeywords.h"

void RegisterGenerators() {
  static bool done = false;
  if (done) return;
  done = true;
  MProvideXmlKeyword("signalgeneratorshape", MRegisterXmlValue<MValueSignalGeneratorShape>);
}

/*
 * Picks the folder for style files, a set resourcePath taking precedence.
 */
#include "gui/MStyle.h"

#include "io/MModule.h"

MString MStyle::GetResourcePath() {
  if (!resourcePath.IsEmpty()) return resourcePath;
  return MModule::GetDataPath_Global(MString("MStyles"));
}

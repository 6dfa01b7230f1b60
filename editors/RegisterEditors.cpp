#include "editors/RegisterEditors.h"

#include "editors/MGraphEditor.h"
#include "lists/MXmlKeywords.h"

void RegisterEditors() {
  static bool done = false;
  if (done) return;
  done = true;
  MProvideXmlKeyword("grapheditor", MRegisterXmlControl<MGraphEditor>);
}

#include "installer/MSetupStartUp.h"

#include "lists/RegisterLists.h"
#include "presets/RegisterPresets.h"
#include "styles/RegisterStyles.h"
#include "widgets/RegisterWidgets.h"

void MRegisterSetupLayers() {
  RegisterWidgets();
  RegisterLists();
  RegisterStyles();
  RegisterPresets();
}

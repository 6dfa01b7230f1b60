#include "installer/MSetupStartUp.h"

#include "widgets/RegisterWidgets.h"

void MRegisterSetupLayers() { RegisterWidgets(); }

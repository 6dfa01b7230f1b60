#pragma once

// Every page class the wizard creates.
#include "installer/MComponentSetupPage.h"
#include "installer/MConfigurationSetupPage.h"
#include "installer/MDirectorySetupPage.h"
#include "installer/MInfoSetupPage.h"
#include "installer/MLicenceSetupPage.h"
#include "installer/MProcessingSetupPage.h"

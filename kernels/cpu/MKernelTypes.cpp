/*
 * Holds the shared dispatch index, zero until mkStaticInit chooses a value.
 */
#include "kernels/MKernelTypes.h"

int mkJumpIndexForMergedLibs = 0;

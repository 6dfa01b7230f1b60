/*
 * Frees the owned output object; deleting a null pointer does nothing.
 */
#include "core/MDebugOutData.h"

MDebugOutData::~MDebugOutData() { delete output; }

/*
 * Instantiates the event-running template for plain controls and content controls.
 */
#include "widgets/MControlWithForwardGenerateDocCallback.h"

template class MControlWithForwardGenerateDocCallback<MControl>;
template class MControlWithForwardGenerateDocCallback<MControlContent>;

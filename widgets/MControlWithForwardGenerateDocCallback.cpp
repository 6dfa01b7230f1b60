#include "widgets/MControlWithForwardGenerateDocCallback.h"

template class MControlWithForwardGenerateDocCallback<MControlContent>;

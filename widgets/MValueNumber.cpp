/*
 * Compiles the six number values once; the header's extern declarations stop other units from
 * instantiating them implicitly, so both lists must match.
 */
#include "widgets/MValueNumber.h"

template class MValueNumber<int, int, true, false>;
template class MValueNumber<short, int, true, false>;
template class MValueNumber<long long, long long, true, false>;
template class MValueNumber<float, double, false, false>;
template class MValueNumber<double, double, false, false>;
template class MValueNumber<double, double, false, true>;

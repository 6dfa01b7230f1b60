/*
 * Holds the operands from which raiseForCode provokes each floating-point exception.
 */
#include "kernels/vmath/VMathFrame.h"

namespace mkv {

alignas(16) double const _mkvdSpecialTab[4] = {
    2.2250738585072024e-308,  // bits 0x0010000000000001
    1.7976931348623157e+308,
    0.0,
    1.0,
};

}  // namespace mkv

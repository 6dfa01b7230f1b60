// MBarGraph: the harmonic instance.
#include "editors/MBarGraphImpl.h"

template class MBarGraph<MHarmonicBarGraphBase>;

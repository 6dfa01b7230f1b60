#pragma once

#include "editors/MEnvelopeGraph.h"
#include "presets/MPresetManagerT.h"

extern template class MPresetManagerT<MEnvelopeGraph>;

// The presets of an envelope graph, kept under the name "menvelope" and listed as pictures.
class MEnvelopeGraphPresetManager : public MPresetManagerT<MEnvelopeGraph> {
public:
  void Initialize(MEnvelopeGraph& graph, MControl* parent) {
    MPresetManagerT<MEnvelopeGraph>::Initialize(graph, MString("menvelope"), parent);
  }
};

#pragma once

// A graph editor filling a headless window of the benchmark style, laid out and initialised: the
// stage of the graph editor's and its layers' benchmarks.

#include "bench/ListBenchSupport.h"
#include "editors/MGraphEditor.h"

struct GraphEditorStage {
  explicit GraphEditorStage(MVector2DT<int> size) {
    guitest::OpenHeadlessWindow(machine.system, window, size);
    editor = new MGraphEditor(&window, MString("graph"));
    editor->Size = window.Size;
    editor->InitializeClientRect();
    editor->ActualiseTotalPosition();
    editor->InitializeAllControls();
  }

  guitest::HeadlessMachine<BenchStyle> machine;
  MControl window{nullptr, MString("w")};
  MGraphEditor* editor = nullptr;
};

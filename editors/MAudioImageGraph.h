#pragma once

#include "audio/MAudioBuffer.h"
#include "draw/MBitmap.h"
#include "editors/MGraph.h"
#include "gui/MTypeStorage.h"

// The waveform of an audio buffer (borrowed; null shows nothing) as an image layer: rendered
// into a bitmap of the field's size once per view or size change, then only blitted onto the
// field at ImageAlpha. Time runs along x, or along y with Vertical. The image is OwnBitmap or a
// caller's bitmap (borrowed).
class MAudioImageGraph : public MGraph {
public:
  static constexpr std::uint32_t Vertical = 1u << 4;

  MAudioImageGraph();

  // The audio and where the image lives: a caller's bitmap, a copy of a given one, or OwnBitmap.
  // The image is cleared, so the next paint renders it anew. The flag is not read.
  void SetAudio(MAudioBuffer* audio, MTypeStorage<MBitmap, MBitmap const&> storage, char flag);
  // Renders the image for the editor's field and views (window lock, writer).
  void Actualise(MGraphEditor& editor);
  void Paint(MGraphEditor& editor, MDrawer& drawer) override;
  // Renders unless the image already shows this field and view.
  void Zoomed(MGraphEditor& editor) override;

  MAudioBuffer* Audio = nullptr;
  MBitmap OwnBitmap;
  MBitmap* Bitmap = &OwnBitmap;
  bool ExternalBitmap = false;
  int ImageAlpha = 200;
  MAudioBuffer::BitmapTransformation::Enum Transformation = MAudioBuffer::BitmapTransformation::None;

private:
  // What the image was last rendered for.
  struct RenderKey {
    MAudioBuffer* audio = nullptr;
    MBitmap* bitmap = nullptr;
    MVector2DT<int> size;
    double view[4] = {0, 0, 0, 0};
    int transformation = -1;
    bool vertical = false;
    bool operator==(RenderKey const&) const = default;
  };
  RenderKey KeyFor(MGraphEditor& editor) const;
  RenderKey rendered_;
};

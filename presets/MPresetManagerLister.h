#pragma once

// Included by presets/MPresetManagerTImpl.h.

#include "core/MError.h"
#include "richtext/MContent.h"

// The loaded preset file and its manager: the top-level presets in document order, and the
// captions the object gives them.
template <class X>
class MPresetManagerT<X>::Lister : public MXmlItem {
public:
  // Loads the manager's preset file; false (and nothing listed) when it is missing or unreadable.
  bool Initialize(MPresetManagerT& manager) {
    // A lister may be initialised again (another style): what it held before goes first.
    static_cast<MXmlItem&>(*this) = MXmlItem();
    Manager = &manager;
    SetName(manager.GetPresetRootName());
    return LoadPresetFile(manager.GetPresetFilePath(), *this) == MPresetFileState::Loaded;
  }

  // Appends one caption per top-level preset, at most max. A picture object draws its caption
  // from the preset's plain element (a compressed one expanded first); others name the preset
  // from the stored element. A preset the object gives nothing for gets an empty caption.
  void GetContents(MControl* control, MList<MContent, MItemType::OwnedPointer>& captions, int max) {
    MString const compressedKey("compressed");
    int added = 0;
    for (int i = 0; i < GetSubItemCount() && added < max; ++i) {
      MXmlItem& preset = *GetSubItemAt(i);
      if (!IsPreset(preset)) continue;
      auto* caption = new MContent();
      captions.Add(caption);
      ++added;
      if constexpr (MPresetPictureObject<X>) {
        if (preset.HasAttribute(compressedKey)) {
          MXmlItem expanded;
          Expand(preset, expanded);
          Describe(expanded, *caption, control);
          continue;
        }
      }
      Describe(preset, *caption, control);
    }
  }

  // Top-level preset number n from 0; throws "Preset hasn't been found." when there is none.
  MXmlItem& GetItem(int n) {
    for (int i = 0, k = 0; i < GetSubItemCount() && n >= 0; ++i) {
      MXmlItem& preset = *GetSubItemAt(i);
      if (IsPreset(preset) && k++ == n) return preset;
    }
    MThrow(0, "Preset hasn't been found.");
  }

  MPresetManagerT* Manager = nullptr;

private:
  static bool IsPreset(MXmlItem const& item) {
    return item.IsNamed("preset");
  }

  void Describe(MXmlItem& preset, MContent& caption, MControl* control) {
    if constexpr (requires { X::GetPresetContent(preset, caption, control); })
      X::GetPresetContent(preset, caption, control);
    else
      Manager->Object->GetPresetContent(preset, caption, control);
  }
};

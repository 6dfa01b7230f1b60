#pragma once

// The preset window of MPresetManagerT<X>: the shared window with X's hooks. Included by
// presets/MPresetManagerTImpl.h.
template <class X>
class MPresetManagerT<X>::PresetWindow : public MPresetWindowBase {
public:
  // Builds the whole window over the parent control; throws for an unreadable
  // "LastOnlineExchange" and for a folder without "Name", leaving nothing behind.
  PresetWindow(MPresetManagerT& manager, MControl* parent) : MPresetWindowBase(manager, parent), Owner(manager) {
    Build(parent, manager.ExchangeAddress, manager.ExchangeInterval, *manager.State);
  }

  MPresetManagerT& Owner;

protected:
  // Picture objects draw every preset from its plain element (a compressed one expanded first; one
  // that cannot be expanded keeps an empty row); the others name it from the stored element and
  // skip it when it gives nothing.
  bool GetPresetContent(MXmlItem& preset, MContent& content) override {
    if constexpr (MPresetPictureObject<X>) {
      if (!preset.HasAttribute(MString("compressed"))) {
        Describe(preset, content);
        return true;
      }
      MXmlItem expanded;
      try {
        Expand(preset, expanded);
      } catch (MException const&) {
        return true;
      }
      Describe(expanded, content);
      return true;
    } else {
      return Describe(preset, content);
    }
  }
  void LoadPresetIntoObject(MXmlItem& preset) override { Owner.LoadPreset(preset, this); }
  void ShowCurrentPresetName() override { Owner.UpdatePresetName(); }
  bool SavePresetFromObject(MXmlItem& preset, int index, char silent) override {
    return Owner.Object->SavePreset(preset, index, this, silent);
  }
  bool HasNamedPresets() const override { return !MPresetPictureObject<X>; }

private:
  bool Describe(MXmlItem& preset, MContent& content) {
    if constexpr (requires { X::GetPresetContent(preset, content, this); })
      return X::GetPresetContent(preset, content, this);
    else
      return Owner.Object->GetPresetContent(preset, content, this);
  }
};

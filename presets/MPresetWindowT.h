#pragma once

// The preset window of MPresetManagerT<X>: the shared window with X's hooks. Included by
// presets/MPresetManagerT.h after the manager template.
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
  bool GetPresetContent(MXmlItem& preset, MContent& content) override {
    return X::GetPresetContent(preset, content, this);
  }
  void LoadPresetIntoObject(MXmlItem& preset) override { Owner.LoadPreset(preset, this); }
  void ShowCurrentPresetName() override { Owner.UpdatePresetName(); }
  bool SavePresetFromObject(MXmlItem& preset, int index, char silent) override {
    return Owner.Object->SavePreset(preset, index, this, silent);
  }
  bool HasNamedPresets() const override { return true; }
};

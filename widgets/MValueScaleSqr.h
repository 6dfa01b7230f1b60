#pragma once

#include "widgets/MValueContent.h"

// Gives another value a square-root ratio, so a knob or tracker moves finely near the low end of
// the wrapped range: position p sets the wrapped ratio p * p. Everything else, saved state
// included (under the wrapped value's name), goes to the wrapped value.
class MValueScaleSqr : public MValue {
public:
  MValueScaleSqr(MValue* wrapped, bool owned) : Wrapped(wrapped), Owned(owned) {}
  ~MValueScaleSqr() override {
    if (Owned) delete Wrapped;
  }
  MValueScaleSqr(MValueScaleSqr const&) = delete;
  MValueScaleSqr& operator=(MValueScaleSqr const&) = delete;

  MString GetString() const override { return Wrapped->GetString(); }
  void ParseString(MString const& text) override { Wrapped->ParseString(text); }
  bool SetDefault() override { return Wrapped->SetDefault(); }
  bool Save(MXmlItem& item) override { return Wrapped->Save(item); }
  void Load(MXmlItem& item) override { Wrapped->Load(item); }
  void LoadDefinition(MXmlItem& item) override { Wrapped->LoadDefinition(item); }
  MCharFilter::Interface const& GetCharFilter() const override { return Wrapped->GetCharFilter(); }
  MString GetText() const override { return Wrapped->GetText(); }
  MString GetText_() const override { return Wrapped->GetText(); }
  bool SetText(MString const& text) override { return Wrapped->SetText(text); }
  bool SetText_(MString const& text) override { return Wrapped->SetText(text); }
  void EnsureRange() override { Wrapped->EnsureRange(); }
  bool UpDown(int count, int exponent) override { return Wrapped->UpDown(count, exponent); }
  bool Increase(int count) override;
  double GetRatio() override;
  bool SetRatio(double ratio) override { return Wrapped->SetRatio(ratio * ratio); }
  MContent GetRatioContent(double ratio) override { return Wrapped->GetRatioContent(ratio * ratio); }
  int GetAvailableValueCount() override { return Wrapped->GetAvailableValueCount(); }
  MContent GetAvailableValueContent(int index) override { return Wrapped->GetAvailableValueContent(index); }
  bool SetAvailableValue(int index) override { return Wrapped->SetAvailableValue(index); }
  MContent GetContent() override { return MValue::GetContent(); }
  void CustomizeTextEditor(MEditTextDialog& dialog) override { MValue::CustomizeTextEditor(dialog); }

  MValue* Wrapped;
  bool Owned;
};

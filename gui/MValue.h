#pragma once

#include <cmath>

#include "core/MCharFilter.h"
#include "core/MEventBase.h"
#include "core/MString.h"
#include "gui/MTypeStorage.h"
#include "io/MXmlItem.h"

class MContent;
class MEditTextDialog;

// An object that saves itself as one attribute of a state item, named by `Name`.
class MStorable : public MEventTarget {
public:
  // An attached object of this kind is deleted with the storable.
  static constexpr int AttachedOwned = 2;

  ~MStorable() override {
    if (AttachedKind == AttachedOwned) delete Attached;
    AttachedKind = 0;
  }

  // The saved text.
  virtual MString GetString() const { return MString(); }
  virtual void ParseString(MString const&) {}
  // True when the variable changed.
  virtual bool SetDefault() { return false; }
  virtual bool Save(MXmlItem& item) {
    item.SetAttribute(Name, GetString());
    return true;
  }
  // A missing attribute restores the default.
  virtual void Load(MXmlItem& item) {
    if (item.HasAttribute(Name))
      ParseString(item.GetAttribute());
    else
      SetDefault();
  }
  virtual void LoadDefinition(MXmlItem&) {}

  MString Name = MString("value");
  int AttachedKind = 0;
  MObject* Attached = nullptr;
};

// One editable parameter of its owner, bound to the owner's variable: its text, its position in
// its range as a ratio 0..1, its steps, its discrete values and its saved state. Value controls
// work only through this interface. The registry makes values from XML ("value" elements with a
// "type") and hands them to their controls, which own them. No lock of its own: callers hold
// their window's lock. The operations that produce content or touch the text dialog have their
// shared behaviour with the widgets (widgets/MValueBase.cpp); concrete classes route to it.
class MValue : public MStorable {
public:
  using TextConvertor = MString (*)(MValue*, MString const&);

  MString GetString() const override { return GetText(); }
  void ParseString(MString const& text) override { SetText(text); }
  void Load(MXmlItem& item) override {
    MStorable::Load(item);
    EnsureRange();
  }
  // Reads "id" into the name; concrete classes read their own attributes after this.
  void LoadDefinition(MXmlItem& item) override {
    if (item.HasAttribute(MString("id"))) Name = item.GetAttribute();
  }
  virtual MCharFilter::Interface const& GetCharFilter() const { return MCharFilter::All; }
  // The display text: the convertor's when one is set.
  virtual MString GetText() const {
    return Convertor ? Convertor(const_cast<MValue*>(this), MString()) : GetText_();
  }
  virtual MString GetText_() const = 0;
  // Left aligned, vertically centred, single line (base: widgets/MValueBase.cpp).
  virtual MContent GetContent() = 0;
  virtual MContent GetRatioContent(double ratio) = 0;
  // True when the text was taken; always ends in range.
  virtual bool SetText(MString const& text) {
    bool taken = true;
    if (Convertor)
      Convertor(this, text);
    else
      taken = SetText_(text);
    EnsureRange();
    return taken;
  }
  virtual bool SetText_(MString const& text) = 0;
  virtual void CustomizeTextEditor(MEditTextDialog& dialog) = 0;
  virtual void EnsureRange() = 0;
  virtual bool UpDown(int count, int exponent) = 0;
  virtual bool Increase(int count) = 0;
  virtual double GetRatio() = 0;
  virtual bool SetRatio(double ratio) = 0;
  // 0 for a continuous value.
  virtual int GetAvailableValueCount() = 0;
  virtual MContent GetAvailableValueContent(int index) = 0;
  // 0 lets a menu choose.
  virtual int GetOptimalColumnCount() { return 0; }
  virtual bool SetAvailableValue(int index) {
    int n = GetAvailableValueCount();
    return SetRatio(n > 1 ? static_cast<double>(index) / (n - 1) : 0.0);
  }

  // The index of the discrete value nearest the current one; halves go up.
  int GetAvailableValue() {
    int n = GetAvailableValueCount();
    if (n < 2) return 0;
    double x = (n - 1) * GetRatio();
    double whole = std::floor(x);
    return static_cast<int>(whole) + (x - whole >= 0.5 ? 1 : 0);
  }

  TextConvertor Convertor = nullptr;
};

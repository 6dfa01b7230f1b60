/*
 * Turns an enumeration variable into a value that can be typed, stepped, dragged or picked from a
 * list. Steps, ratios and list positions become an index clamped to the table of names, while text
 * goes through the enumeration's parser. Select and MoveTo make the change for most setters and
 * report whether the variable differs afterwards.
 */
#pragma once

#include <iterator>

#include "widgets/MValueContent.h"
#include "widgets/MValueDiscrete.h"

// A choice among the keywords of an enumeration E (a nested `Enum`, a `Names` table and a
// `ParseString` that never throws). Texts and saved state are the keywords; an unknown keyword
// selects what E::ParseString gives for it.
template <class E>
class MValueEnum : public MValue {
public:
  using Enum = typename E::Enum;
  // The table's size stands for the range of the enumeration: the code takes the enumerators to be
  // 0..N-1 in table order.
  static constexpr int N = static_cast<int>(std::size(E::Names));

  // Clamps the bound state before Default is taken from it, so the default is an entry of the
  // table as well.
  explicit MValueEnum(MTypeStorage<Enum, Enum> const& binding) : Variable(binding) {
    Variable = static_cast<Enum>(MValueDiscrete::Clamp(static_cast<int>(Variable.Get()), N));
    Default = Variable.Get();
  }

  bool SetDefault() override { return MoveTo(Default); }
  void LoadDefinition(MXmlItem& item) override {
    MValue::LoadDefinition(item);
    // GetAttribute takes no name, so it depends on the HasAttribute call just before it; keep each
    // pair together.
    bool hasDefault = item.HasAttribute(MString("default"));
    if (hasDefault) {
      Default = E::ParseString(item.GetAttribute());
      Variable = Default;
    }
    if (item.HasAttribute(MString("value"))) {
      Variable = E::ParseString(item.GetAttribute());
      // A value without a default also becomes the default; when both are given, SetDefault
      // returns to the default.
      if (!hasDefault) Default = Variable.Get();
    }
    // Clamps Variable only. Default stays as parsed until SetDefault sends it through MoveTo.
    EnsureRange();
  }
  MString GetText_() const override { return MString(E::Names[Index()]); }
  MContent GetRatioContent(double ratio) override {
    return Content(MValueDiscrete::Clamp(MValueDiscrete::RatioToIndex(ratio, N), N));
  }
  bool SetText_(MString const& text) override { return Select(static_cast<int>(E::ParseString(text))); }
  void EnsureRange() override {
    int index = static_cast<int>(Variable.Get());
    if (index < 0 || index >= N) Variable = static_cast<Enum>(MValueDiscrete::Clamp(index, N));
  }
  bool UpDown(int count, int) override { return Increase(count); }
  bool Increase(int count) override {
    // Added in double, so a large count cannot overflow: with N = 5, entry 2 plus 10 gives 12,
    // clamped to 4.
    return MoveTo(static_cast<Enum>(
        MValueDiscrete::Clamp(static_cast<double>(Variable.Get()) + count, N)));
  }
  double GetRatio() override { return MValueDiscrete::IndexToRatio(Index(), N); }
  // With N = 5, ratio 0.4 gives 0.4 * 4 + 0.5 = 2.1, which selects entry 2.
  bool SetRatio(double ratio) override {
    double index = MValueDiscrete::RatioToIndex(ratio, N);
    bool changed = index != static_cast<double>(Variable.Get());
    Variable = static_cast<Enum>(MValueDiscrete::Clamp(index, N));
    return changed;
  }
  int GetAvailableValueCount() override { return N; }
  MContent GetAvailableValueContent(int index) override { return Content(MValueDiscrete::Clamp(index, N)); }
  bool SetAvailableValue(int index) override { return Select(MValueDiscrete::Clamp(index, N)); }
  MContent GetContent() override { return MValue::GetContent(); }
  void CustomizeTextEditor(MEditTextDialog& dialog) override { MValue::CustomizeTextEditor(dialog); }

  MTypeStorage<Enum, Enum> Variable;
  Enum Default;

private:
  // The variable as an index that may read the table.
  int Index() const { return MValueDiscrete::Clamp(static_cast<int>(Variable.Get()), N); }
  static MContent Content(int index) { return MContent(MString(E::Names[index]), ValueContentAlignment); }
  // Stores the index unclamped, so the caller must bring one that fits the table. SetDefined runs
  // even when the selection stays the same.
  bool Select(int index) {
    Variable.SetDefined();
    if (index == static_cast<int>(Variable.Get())) return false;
    Variable = static_cast<Enum>(index);
    return true;
  }
  // Compares after clamping, so a step past either end from the end entry reports no change.
  bool MoveTo(Enum value) {
    Enum before = Variable.Get();
    Variable = value;
    EnsureRange();
    return before != Variable.Get();
  }
};

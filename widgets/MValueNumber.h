#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "core/MLocale.h"
#include "core/MStringFormatter.h"
#include "core/MStringScanner.h"
#include "widgets/MValueContent.h"

// A number in a closed range, bound to a variable of type Stored. Text is printed and read through
// `Format` in type Computed; isInt selects integer rounding and quarter-count fine steps, isLog
// makes fine steps move the ratio (so a derived logarithmic ratio steps evenly). The range maps
// linearly onto the ratio 0..1. Numbers from a definition or a saved state are taken as they stand;
// the next write brings them back into the range. Integer arithmetic is done in long double, which
// holds every 64-bit integer exactly, and clamped before it is converted, so no ratio, step or
// range overflows the variable's type.
template <class Stored, class Computed, bool isInt, bool isLog>
class MValueNumber : public MValue {
  // The type of the arithmetic: exact for every integer the variable can hold.
  using Wide = std::conditional_t<isInt, long double, double>;

public:
  MValueNumber(MTypeStorage<Stored, Stored> const& binding, Stored minimum, Stored maximum)
      : Variable(binding), Minimum(minimum), Maximum(maximum) {
    // The template's own rule, never an override of a derived class.
    MValueNumber::EnsureRange();
    Default = Variable.Get();
    double product;
    if constexpr (isInt)
      product = std::trunc((static_cast<double>(Maximum) - static_cast<double>(Minimum)) * 0.0005);
    else
      product = static_cast<double>(static_cast<Stored>(Maximum - Minimum)) * 0.0005;
    SmallStep = product > 0 ? ToStored(product) : Stored(1);
    LargeStep = ToStored(10.0 * static_cast<double>(SmallStep));
  }

  MString GetString() const override {
    if constexpr (isInt)
      return MLocale::IntegerToString(static_cast<long long>(Variable.Get()), 10, 0, MChar(' '));
    else
      return MString::Printf("%.6f", static_cast<double>(Variable.Get()));
  }
  void ParseString(MString const& text) override { Variable = ToStored(ReadNumber(text)); }
  bool SetDefault() override {
    Stored before = Variable.Get();
    Variable = Default;
    EnsureRange();
    return !Same(before, Default);
  }
  bool Save(MXmlItem& item) override {
    if constexpr (isInt) {
      if constexpr (sizeof(Stored) > sizeof(int))
        item.SetAttribute(Name, static_cast<long long>(Variable.Get()));
      else
        item.SetAttribute(Name, static_cast<int>(Variable.Get()));
    } else {
      item.SetAttribute(Name, Variable.Get());
    }
    return true;
  }
  void Load(MXmlItem& item) override {
    if (!item.HasAttribute(Name)) {
      SetDefault();
      return;
    }
    Wide read{};
    if (Scan(MString("{0}"), item.GetAttribute(), read)) Variable = ToStored(read);
  }
  void LoadDefinition(MXmlItem& item) override {
    MValue::LoadDefinition(item);
    if (item.HasAttribute(MString("min"))) Minimum = ToStored(ReadNumber(item.GetAttribute()));
    if (item.HasAttribute(MString("max"))) Maximum = ToStored(ReadNumber(item.GetAttribute()));
    bool hasDefault = item.HasAttribute(MString("default"));
    if (hasDefault) {
      Default = ToStored(ReadNumber(item.GetAttribute()));
      Variable = Default;
    }
    if (item.HasAttribute(MString("value"))) {
      Variable = ToStored(ReadNumber(item.GetAttribute()));
      if (!hasDefault) Default = Variable.Get();
    }
    if (item.HasAttribute(MString("inc"))) SmallStep = ToStored(ReadNumber(item.GetAttribute()));
    if (item.HasAttribute(MString("maxinc")))
      LargeStep = ToStored(ReadNumber(item.GetAttribute()));
    else if (LargeStep < SmallStep)
      LargeStep = SmallStep;
    if (item.HasAttribute(MString("format"))) Format = item.GetAttribute();
  }
  MCharFilter::Interface const& GetCharFilter() const override {
    if constexpr (isInt)
      return MCharFilter::Integer;
    else
      return MCharFilter::Float;
  }
  MString GetText_() const override { return Print(static_cast<Wide>(Variable.Get())); }
  MContent GetRatioContent(double ratio) override {
    return MContent(Print(RatioToNumber(ratio)), ValueContentAlignment);
  }
  bool SetText_(MString const& text) override {
    Stored before = Variable.Get();
    Wide read{};
    if (!Scan(Format, text, read)) return false;
    Variable = ToStored(read);
    EnsureRange();
    return !Same(before, Variable.Get());
  }
  void EnsureRange() override {
    if (Variable.Get() > Maximum) Variable = Maximum;
    if (Variable.Get() < Minimum) Variable = Minimum;
  }
  bool UpDown(int count, int exponent) override {
    Wide unit;
    if constexpr (isInt)
      unit = std::trunc(std::ldexp(Wide(1), exponent)) * static_cast<Wide>(SmallStep);
    else
      unit = static_cast<Wide>(SmallStep) * std::ldexp(Wide(1), exponent);
    unit = std::min(static_cast<Wide>(LargeStep), unit);
    return MoveTo(static_cast<Wide>(Variable.Get()) + count * unit);
  }
  bool Increase(int count) override {
    if constexpr (isLog) {
      return SetRatio(std::clamp(GetRatio() + count * 0.001, 0.0, 1.0));
    } else if constexpr (isInt) {
      Wide steps = std::max(1, (count < 0 ? -(count / 4) : count / 4));
      int sign = (count > 0) - (count < 0);
      return MoveTo(static_cast<Wide>(Variable.Get()) + sign * steps * static_cast<Wide>(SmallStep));
    } else {
      return MoveTo(static_cast<Wide>(Variable.Get()) + count * static_cast<Wide>(SmallStep));
    }
  }
  double GetRatio() override {
    if (Same(Maximum, Minimum)) return 0;
    double r = (static_cast<double>(Variable.Get()) - static_cast<double>(Minimum)) / Span();
    return std::isnan(r) ? 0.0 : std::clamp(r, 0.0, 1.0);
  }
  bool SetRatio(double ratio) override {
    Wide x = RatioToNumber(ratio);
    bool changed = !(x == static_cast<Wide>(Variable.Get()));
    Variable = ToStored(x);
    EnsureRange();
    return changed;
  }
  int GetAvailableValueCount() override {
    if constexpr (!isInt) {
      return 0;
    } else if constexpr (sizeof(Stored) > sizeof(int)) {
      // Only the low 32 bits of the count.
      unsigned long long count = static_cast<unsigned long long>(Maximum) - static_cast<unsigned long long>(Minimum) + 1;
      return static_cast<int>(static_cast<unsigned>(count & 0xffffffffu));
    } else {
      long long count = static_cast<long long>(Maximum) - static_cast<long long>(Minimum) + 1;
      return static_cast<int>(std::clamp<long long>(count, 0, std::numeric_limits<int>::max()));
    }
  }
  MContent GetContent() override { return MValue::GetContent(); }
  MContent GetAvailableValueContent(int index) override { return MValue::GetAvailableValueContent(index); }
  void CustomizeTextEditor(MEditTextDialog& dialog) override { MValue::CustomizeTextEditor(dialog); }

  MTypeStorage<Stored, Stored> Variable;
  Stored Minimum;
  Stored Maximum;
  Stored SmallStep{};
  Stored LargeStep{};
  Stored Default{};
  MString Format = MString("{0}");

private:
  static bool Same(Stored a, Stored b) {
    if constexpr (std::is_floating_point_v<Stored>)
      return a == b || (std::isnan(a) && std::isnan(b));
    else
      return a == b;
  }
  // Range differences of float are taken in float, then widened.
  double Span() const {
    if constexpr (std::is_same_v<Stored, float>)
      return static_cast<double>(static_cast<float>(Maximum - Minimum));
    else
      return static_cast<double>(Maximum) - static_cast<double>(Minimum);
  }
  // A NaN ratio counts as 0, as it does for the discrete values.
  Wide RatioToNumber(double ratio) const {
    if (std::isnan(ratio)) ratio = 0;
    if constexpr (isInt)
      return static_cast<Wide>(Minimum) +
             std::trunc((static_cast<Wide>(Maximum) - static_cast<Wide>(Minimum)) * ratio + Wide(0.5));
    else
      return static_cast<Wide>(Minimum) + Span() * ratio;
  }
  // A number into the variable's type; integers saturate at their type's limits (a NaN gives 0),
  // so an out-of-range number is never converted.
  static Stored ToStored(Wide x) {
    if constexpr (isInt) {
      if (std::isnan(x)) return 0;
      constexpr Wide low = static_cast<Wide>(std::numeric_limits<Stored>::min());
      constexpr Wide high = static_cast<Wide>(std::numeric_limits<Stored>::max());
      if (x <= low) return std::numeric_limits<Stored>::min();
      if (x >= high) return std::numeric_limits<Stored>::max();
      return static_cast<Stored>(x);
    } else {
      return static_cast<Stored>(x);
    }
  }
  // Assigns the clamped number; true when the variable changed.
  bool MoveTo(Wide x) {
    Stored before = Variable.Get();
    Variable = ToStored(x);
    EnsureRange();
    return !Same(before, Variable.Get());
  }
  MString Print(Wide x) const {
    MStringFormatter formatter(Format);
    if constexpr (isInt)
      formatter.arg(static_cast<long long>(ToStored(x)));
    else
      formatter.arg(static_cast<double>(x));
    return formatter.GetString();
  }
  // One field read through the pattern. The int and 16-bit instances need a digit in the field;
  // what they read is then taken at 64 bits, so a long number saturates instead of wrapping.
  static bool Scan(MString const& pattern, MString const& text, Wide& read) {
    if constexpr (std::is_same_v<Computed, int>) {
      int probe = 0;
      if (MStringScanner(pattern, text).arg(probe).GetMatched() != 1) return false;
    }
    MStringScanner scanner(pattern, text);
    std::conditional_t<isInt, long long, double> value{};
    scanner.arg(value);
    read = static_cast<Wide>(value);
    return scanner.GetMatched() == 1;
  }
  // A definition's or saved text's number: a leading decimal number, or "-" and digits.
  static Wide ReadNumber(MString const& text) {
    if constexpr (isInt)
      return static_cast<Wide>(MLocale::StringToInteger(text, 10));
    else
      return MLocale::StringToFloat(text);
  }
};

using MValueInt = MValueNumber<int, int, true, false>;
using MValueInt16 = MValueNumber<short, int, true, false>;
using MValueInt64 = MValueNumber<long long, long long, true, false>;
using MValueFloat = MValueNumber<float, double, false, false>;
using MValueDouble = MValueNumber<double, double, false, false>;
using MValueDoubleLog = MValueNumber<double, double, false, true>;

extern template class MValueNumber<int, int, true, false>;
extern template class MValueNumber<short, int, true, false>;
extern template class MValueNumber<long long, long long, true, false>;
extern template class MValueNumber<float, double, false, false>;
extern template class MValueNumber<double, double, false, false>;
extern template class MValueNumber<double, double, false, true>;

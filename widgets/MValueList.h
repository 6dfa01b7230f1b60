#pragma once

#include "core/MLocale.h"
#include "widgets/MValueContent.h"
#include "widgets/MValueDiscrete.h"

template <class Text, class Entries, class Index>
class MValueList;

// A choice among the entries of a caller's array of texts, bound to the selected index. The
// entries are neither owned nor copied. Texts and saved state are the entry texts, matched
// ignoring case; a text that matches no entry keeps the selection.
template <>
class MValueList<char const*, char const* const*, int> : public MValue {
public:
  MValueList(MTypeStorage<int, int> const& binding, char const* const* entries, int count);

  MString GetString() const override { return GetText_(); }
  void ParseString(MString const& text) override { SetText_(text); }
  bool SetDefault() override;
  MString GetText_() const override;
  MContent GetRatioContent(double ratio) override;
  bool SetText_(MString const& text) override;
  void EnsureRange() override;
  bool UpDown(int count, int exponent) override;
  bool Increase(int count) override;
  double GetRatio() override;
  bool SetRatio(double ratio) override;
  int GetAvailableValueCount() override { return Count; }
  MContent GetAvailableValueContent(int index) override;
  bool SetAvailableValue(int index) override;
  MContent GetContent() override { return MValue::GetContent(); }
  void CustomizeTextEditor(MEditTextDialog& dialog) override { MValue::CustomizeTextEditor(dialog); }

  char const* const* Entries;
  int Count;
  int Default = 0;
  MTypeStorage<int, int> Variable;

private:
  // The entry as content; no entry at all gives empty content.
  MContent EntryContent(double index) const;
  bool Select(int index);
  bool MoveTo(double index);
};

using MValueTextList = MValueList<char const*, char const* const*, int>;

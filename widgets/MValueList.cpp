/*
 * Keeps a selected index into a caller's array of texts and converts it to and from text, ratio
 * and list position. Indexes are clamped before they read the array, and an empty list is handled
 * apart because it has no entry to read. The array must outlive the value, which holds only the
 * pointer.
 */
#include "widgets/MValueList.h"

MValueTextList::MValueList(MTypeStorage<int, int> const& binding, char const* const* entries, int count)
    : Entries(entries), Count(count < 0 ? 0 : count), Variable(binding) {
  int index = Variable.Get();
  // The upper bound comes first: an empty list gives -1 here, which the next test lifts to 0. In
  // the other order -1 would remain.
  if (index > Count - 1) index = Count - 1;
  if (index < 0) index = 0;
  Variable = index;
  Default = index;
}

bool MValueTextList::SetDefault() { return MoveTo(Default); }

MString MValueTextList::GetText_() const {
  // Clamp gives 0 for an empty list, and Entries[0] does not exist then.
  if (Count == 0) return MString();
  return MString(Entries[MValueDiscrete::Clamp(Variable.Get(), Count)]);
}

MContent MValueTextList::EntryContent(double index) const {
  if (Count == 0) return MContent(MString(), ValueContentAlignment);
  return MContent(MString(Entries[MValueDiscrete::Clamp(index, Count)]), ValueContentAlignment);
}

MContent MValueTextList::GetRatioContent(double ratio) {
  return EntryContent(MValueDiscrete::RatioToIndex(ratio, Count));
}

MContent MValueTextList::GetAvailableValueContent(int index) { return EntryContent(index); }

bool MValueTextList::SetText_(MString const& text) {
  // The first match wins, so of two entries that differ only in case, text selects the earlier
  // one.
  for (int i = 0; i < Count; ++i)
    if (MLocale::CompareStringsNoCS(MString(Entries[i]), text) == 0) return Select(i);
  return false;
}

void MValueTextList::EnsureRange() {
  int index = Variable.Get();
  if (Count == 0 || index < 0)
    index = 0;
  else if (index >= Count)
    index = Count - 1;
  if (index != Variable.Get()) Variable = index;
}

bool MValueTextList::UpDown(int count, int) { return Increase(count); }

// The sum is taken in double, so a large count cannot overflow before MoveTo clamps it.
bool MValueTextList::Increase(int count) { return MoveTo(static_cast<double>(Variable.Get()) + count); }

double MValueTextList::GetRatio() { return MValueDiscrete::IndexToRatio(Variable.Get(), Count); }

// With three entries, ratio 0.25 gives 0.25 * 2 + 0.5 = 1, which selects entry 1.
bool MValueTextList::SetRatio(double ratio) {
  double index = MValueDiscrete::RatioToIndex(ratio, Count);
  bool changed = index != static_cast<double>(Variable.Get());
  Variable = MValueDiscrete::Clamp(index, Count);
  return changed;
}

bool MValueTextList::SetAvailableValue(int index) { return Select(MValueDiscrete::Clamp(index, Count)); }

// Expects an index already in range, as both callers pass.
bool MValueTextList::Select(int index) {
  Variable.SetDefined();
  if (index == Variable.Get()) return false;
  Variable = index;
  return true;
}

bool MValueTextList::MoveTo(double index) {
  int before = Variable.Get();
  Variable = MValueDiscrete::Clamp(index, Count);
  return before != Variable.Get();
}

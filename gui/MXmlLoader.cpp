/*
 * Keeps the keyword tables from which XML elements are turned into controls, layouts and values.
 * Registration puts a creator into the bucket its keyword hashes to, and a lookup searches that
 * one bucket. Lookups call Initialize first, so the tables fill themselves on first use, with the
 * layouts and the plain container before the installed vocabulary.
 */
#include "gui/MXmlLoader.h"

#include "core/MLocale.h"
#include "gui/MLayoutCorner.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "io/MXmlItem.h"

// Made before main by constant initialisation, so no start-up order can find it unmade.
constinit MControl::MXmlLoader MControl::XmlLoader;

namespace {

// The first form orders creators on insertion, the second compares a creator with a name in the
// search. Both must use the same comparison, or the bisection would miss entries.
template <class C>
struct KeywordOrder {
  int operator()(C* const& a, C* const& b) const { return MLocale::CompareStringsNoCS(a->Keyword, b->Keyword); }
  int operator()(C* const& a, MString const& name) const { return MLocale::CompareStringsNoCS(a->Keyword, name); }
};

template <class C, int N>
C* Find(MList<C, MItemType::OwnedPointer> const (&buckets)[N], MString const& name) {
  // The mask equals a remainder only while N is a power of two: hash 77 gives bucket 13 of 32 and
  // bucket 5 of 8. It must match the mask used on insertion.
  MList<C, MItemType::OwnedPointer> const& bucket = buckets[name.GetHashCode() & (N - 1)];
  int const index = bucket.BinarySearch(name, KeywordOrder<C>());
  return index < 0 ? nullptr : bucket[index];
}

}  // namespace

void MControl::MXmlLoader::AddCreator(Creator* creator) {
  creators_[creator->Keyword.GetHashCode() & (CreatorBuckets - 1)].InsertSorted(creator, KeywordOrder<Creator>());
  ++creatorCount_;
}

void MControl::MXmlLoader::AddValueCreator(ValueCreator* creator) {
  values_[creator->Keyword.GetHashCode() & (ValueBuckets - 1)].InsertSorted(creator, KeywordOrder<ValueCreator>());
  ++valueCount_;
}

void MControl::MXmlLoader::Initialize() {
  if (initialized_) return;
  // Set before the registrations, so a vocabulary that looks up a keyword while it runs comes back
  // here and returns instead of starting over.
  initialized_ = true;
  RegisterLayout<MLayoutGrid>("grid");
  RegisterLayout<MLayoutTop>("top");
  RegisterLayout<MLayoutLeft>("left");
  RegisterLayout<MLayoutRight>("right");
  RegisterLayout<MLayoutBottom>("bottom");
  RegisterLayout<MLayoutCorner>("corner");
  RegisterLayout<MLayoutVertical>("vertical");
  RegisterLayout<MLayoutHorizontal>("horizontal");
  RegisterLayout<MLayoutSwitch>("overlay");
  RegisterLayout<MLayoutOccupyBorder>("occupyborder");
  RegisterControl<MControlContainer>("control");
  if (vocabulary_) vocabulary_(*this);
}

// Before the first lookup a later vocabulary replaces an earlier one; afterwards its keywords are
// added to those already there.
void MControl::MXmlLoader::SetVocabulary(Vocabulary vocabulary) {
  vocabulary_ = vocabulary;
  if (initialized_ && vocabulary) vocabulary(*this);
}

MControl::MXmlLoader::Creator* MControl::MXmlLoader::GetCreator(MXmlItem& item) { return GetCreator(item.GetName()); }

MControl::MXmlLoader::Creator* MControl::MXmlLoader::GetCreator(MString const& name) {
  Initialize();
  return Find(creators_, name);
}

MValue* MControl::MXmlLoader::CreateValue(MXmlItem& item) {
  Initialize();
  MString const type = item.GetExistingAttribute("type");
  ValueCreator* creator = Find(values_, type);
  return creator ? creator->Create(item) : nullptr;
}

MControlContainer::MControlContainer(MControl* parent, MString const& name) : MControl(parent, name) { SetupSizes(); }

#pragma once

#include "core/MHashMap.h"
#include "core/MString.h"

class MXmlItem;

// The shared base of the preset managers. A preset tree is an element whose direct "preset"
// children (identified by "name") are presets and whose direct "Directory" children (identified by
// "Name") are folders holding presets and folders the same way. "ExchangeIndex" on a preset is the
// number of the exchange that brought or last replaced it, as decimal text.
class MPresetManagerBase {
public:
  // Names to elements of one level while merging: 8 buckets kept sorted ignoring case; equal
  // names are not rejected.
  using NameMap = MHashMapT<MMapItemT<MStaticListItemWithRelease<MString>, MPointerListItem<MXmlItem>>, 8>;

  // Merges the source into the target and returns how many presets were added or replaced at
  // every depth. Per level the presets come first, then the folders; additions are appended in
  // the source's order, each stamped with the exchange index. A non-zero replace flag lets a
  // source preset replace the target's preset of the same name (it keeps its place). The source
  // is only read. A preset without "name" or a folder without "Name" throws "Could not find
  // required attribute ({0})." and leaves the target merged up to there.
  static int Merge(MXmlItem& target, MXmlItem& source, int exchangeIndex, char replace);

  // Sets "ExchangeIndex" to the text on the presets at every depth: on all of them, or with a
  // zero all flag only on those without one. Returns how many it set.
  static int SetExchangeIndex(MXmlItem& tree, char all, MString const& text);
};

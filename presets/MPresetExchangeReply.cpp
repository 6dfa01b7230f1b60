// The exchange's work on trees: folding a reply into the preset file and picking the offer.
#include "presets/MPresetExchangeReply.h"

#include <algorithm>
#include <climits>
#include <unordered_set>
#include <vector>

#include "core/MLocale.h"
#include "io/MXmlItem.h"
#include "presets/MPresetManagerBase.h"
#include "presets/MPresetWalk.h"

namespace {

char const* const ExchangePresetName = "preset";
char const* const ExchangeFolderName = "Directory";
char const* const ExchangeIndexKey = "ExchangeIndex";

// An index as the exchange reads it, kept where one more still fits an int.
int ReadExchangeIndex(MXmlItem& item, int absent) {
  MString const key(ExchangeIndexKey);
  if (!item.HasAttribute(key)) return absent;
  long long const value = MLocale::StringToInteger(item.GetAttribute(), 10);
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX - 1));
}

// An element being walked and the index of its next sub-element to look at.
struct Frame {
  MXmlItem* element;
  int next;
};

// The received elements that go before the merge. They are collected and left out of one copy:
// deleting them one by one moves a level's other elements each time, and a reply may drop
// hundreds of thousands of presets from one folder.
using Dropped = std::unordered_set<MXmlItem const*>;

// A folder without "Name" cannot be merged or shown: it goes, with everything in it. Only the
// folders met going down through named folders from the root count.
void DropNamelessFolders(MXmlItem& root, Dropped& dropped) {
  MString const key("Name");
  MWalkPresetTree(root, [&](MXmlItem& child) {
    if (!child.IsNamed(ExchangeFolderName)) return MPresetWalk::Skip;
    if (child.HasAttribute(key)) return MPresetWalk::Descend;
    dropped.insert(&child);
    return MPresetWalk::Skip;
  });
}

// Drops the received presets older than the last exchange and raises highest to the newest
// index seen, walking every element that stays depth first in document order. False at a preset
// without a name: the reply is not used at all then.
bool FilterReceived(MXmlItem& root, int lastIndex, int& highest, Dropped& dropped) {
  MString const nameKey("name");
  return MWalkPresetTree(root, [&](MXmlItem& child) {
    if (dropped.count(&child) != 0) return MPresetWalk::Skip;
    if (!child.IsNamed(ExchangePresetName)) return MPresetWalk::Descend;
    if (!child.HasAttribute(nameKey)) return MPresetWalk::Stop;
    int const index = ReadExchangeIndex(child, -1);
    highest = std::max(highest, index);
    if (index < lastIndex) dropped.insert(&child);
    return MPresetWalk::Skip;
  });
}

// The element's name, value and attributes, without its sub-elements.
void CopyElementAlone(MXmlItem const& from, MXmlItem& to) {
  to.SetName(from.GetName());
  to.SetValue(from.GetValue());
  for (int k = 0; k < from.GetAttributes().GetCount(); ++k)
    to.SetAttribute(from.GetAttributes()[k]->name, from.GetAttributes()[k]->value);
}

// Copies the tree element by element into kept (an empty root), leaving out the dropped elements
// with everything in them.
void CopyKept(MXmlItem const& root, Dropped const& dropped, MXmlItem& kept) {
  CopyElementAlone(root, kept);
  struct CopyFrame {
    MXmlItem const* element;
    MXmlItem* copy;
    int next;
  };
  std::vector<CopyFrame> stack{{&root, &kept, 0}};
  while (!stack.empty()) {
    CopyFrame& frame = stack.back();
    if (frame.next >= frame.element->GetSubItemCount()) {
      stack.pop_back();
      continue;
    }
    MXmlItem const& child = *frame.element->GetSubItemAt(frame.next++);
    if (dropped.count(&child) != 0) continue;
    auto* copy = new MXmlItem(*frame.copy, MString());
    CopyElementAlone(child, *copy);
    stack.push_back(CopyFrame{&child, copy, 0});
  }
}

// Copies into offer the tree with only the presets worth offering: never exchanged, and named by
// the user (not "Preset 3"). A preset without an exchange index must have a name. Returns how many
// it copied. The file's presets are mostly exchanged ones, so they are left out rather than copied
// and deleted.
int CopyOffered(MXmlItem& root, MXmlItem& offer) {
  int kept = 0;
  MString const nameKey("name");
  MString const indexKey(ExchangeIndexKey);
  MString const defaultWord("preset");
  struct CopyFrame {
    MXmlItem* element;
    MXmlItem* copy;
    int next;
  };
  std::vector<CopyFrame> stack{{&root, &offer, 0}};
  while (!stack.empty()) {
    CopyFrame& frame = stack.back();
    if (frame.next >= frame.element->GetSubItemCount()) {
      stack.pop_back();
      continue;
    }
    MXmlItem& child = *frame.element->GetSubItemAt(frame.next++);
    if (!child.IsNamed(ExchangePresetName)) {
      auto* copy = new MXmlItem(*frame.copy, MString());
      CopyElementAlone(child, *copy);
      stack.push_back(CopyFrame{&child, copy, 0});
      continue;
    }
    if (child.HasAttribute(indexKey)) continue;
    MString const name = child.GetExistingAttribute(nameKey);
    if (name.IsEmpty() || name.Search(defaultWord, 0) >= 0) continue;
    *new MXmlItem(*frame.copy, MString()) = child;
    ++kept;
  }
  return kept;
}

// Deletes, at every depth below root, the folders left without attributes and sub-elements once
// their own contents were dropped.
void DropEmptyFolders(MXmlItem& root) {
  std::vector<Frame> stack{{&root, root.GetSubItemCount() - 1}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next >= 0) {
      MXmlItem& child = *frame.element->GetSubItemAt(frame.next--);
      stack.push_back(Frame{&child, child.GetSubItemCount() - 1});
      continue;
    }
    MXmlItem& done = *frame.element;
    stack.pop_back();
    if (!stack.empty() && done.IsNamed(ExchangeFolderName) && done.GetAttributes().GetCount() == 0 &&
        done.GetSubItemCount() == 0)
      done.Delete();
  }
}

}  // namespace

bool MPresetExchangeReply::MergeInto(MXmlItem& root, MXmlItem& received, int& merged, int& newIndex) {
  Dropped dropped;
  DropNamelessFolders(received, dropped);
  int const lastIndex = ReadExchangeIndex(root, 0);
  int highest = 0;
  if (!FilterReceived(received, lastIndex, highest, dropped)) return false;
  newIndex = highest + 1;
  MXmlItem kept;
  if (!dropped.empty()) CopyKept(received, dropped, kept);
  merged = MPresetManagerBase::Merge(root, dropped.empty() ? received : kept, newIndex, 0);
  return true;
}

int MPresetExchangeReply::CollectOffer(MXmlItem& root, MXmlItem& offer) {
  CopyElementAlone(root, offer);
  int const offered = CopyOffered(root, offer);
  DropEmptyFolders(offer);
  return offered;
}

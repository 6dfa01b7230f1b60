// What the manager template's random presets, randomizer and quick menu share over all objects.
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include "core/MLocale.h"
#include "core/MRand.h"
#include "core/MTranslator.h"
#include "gui/MControl.h"
#include "gui/MSystemEventParams.h"
#include "io/MXmlItem.h"
#include "lists/MMenu.h"
#include "presets/MPresetManagerBase.h"
#include "richtext/MContent.h"

namespace {

char const* const RandomizerPresetName = "preset";
char const* const RandomizerFolderName = "Directory";

MXmlItem* FindRandomizerFolder(MXmlItem& root, char const* name) {
  MString const key("Name");
  MString const text(name);
  for (int i = 0; i < root.GetSubItemCount(); ++i) {
    MXmlItem* child = root.GetSubItemAt(i);
    // GetAttribute without a key reads the attribute that HasAttribute has just found, so the two
    // calls have to stay in this order. Only direct children are looked at, and the first match
    // wins.
    if (child->IsNamed(RandomizerFolderName) && child->HasAttribute(key) &&
        MLocale::CompareStringsNoCS(child->GetAttribute(), text) == 0)
      return child;
  }
  return nullptr;
}

// An attribute read as a decimal integer, or the default when absent.
long long ReadRandomizerInteger(MXmlItem& item, MString const& key, long long absent) {
  return item.HasAttribute(key) ? MLocale::StringToInteger(item.GetAttribute(), 10) : absent;
}

// A draw below n: the high half of the next state, modulo n.
long long DrawBelow(long long n) { return static_cast<long long>((MRand::Next() >> 16) % static_cast<unsigned long long>(n)); }

// Walks the items subtracting their weights from a draw below their sum; the first after whose
// subtraction nothing is left wins, or none (-1). Weights are ints, summed in 64 bits so that
// large ones cannot overflow.
int ChooseWeighted(MPointerList<MXmlItem> const& items, MString const& key) {
  long long sum = 0;
  for (int i = 0; i < items.GetCount(); ++i) {
    long long const w = ReadRandomizerInteger(*items[i], key, 100);
    sum += std::clamp<long long>(w, INT_MIN, INT_MAX);
  }
  // A sum of 0 or less skips the draw, which would otherwise divide by zero. With weights 50 and
  // 100 the sum is 150: a draw of 50 leaves 0 and picks the first item, while 51 leaves 1, then
  // -99, and picks the second.
  long long r = sum > 0 ? DrawBelow(sum) : sum;
  for (int i = 0; i < items.GetCount(); ++i) {
    r -= std::clamp<long long>(ReadRandomizerInteger(*items[i], key, 100), INT_MIN, INT_MAX);
    if (r <= 0) return i;
  }
  // Reached only with an empty list, because after the last item the remainder is never above 0.
  return -1;
}

// How many further presets a run mixes in when the source does not say.
int MixPasses(int left, bool multi) {
  // 2 left give max(2, 1) = 2 passes, 10 give max(3, 5) = 5, and from 16 on it stays at 8.
  if (multi) return std::max(std::min(left, 3), std::min(left / 2, 8));
  // 10 left give 10^0.4 = 2.51, cut to 2; 200 give 8.3, held to 7.
  return std::clamp(static_cast<int>(std::pow(static_cast<double>(left), 0.4)), 1, 7);
}

}  // namespace

void MPresetManagerBase::LoadPresetXML(MXmlItem& preset, MXmlItem& target) {
  if (preset.HasAttribute(MString("compressed")))
    Expand(preset, target);
  else
    target = preset;
}

MXmlItem* MPresetManagerBase::LoadRandomPreset(MXmlItem& root, MPointerList<MXmlItem>& list) const {
  if (LoadPresetFile(GetPresetFilePath(), root) != MPresetFileState::Loaded) return nullptr;
  GetPresetList(root, list, 1);
  // Has to precede the draw, which takes a remainder by the count.
  if (list.GetCount() == 0) return nullptr;
  return list[static_cast<int>(DrawBelow(list.GetCount()))];
}

// Narrows the source from a randomizer folder to one of its sub-folders, takes one preset there as
// the base and merges others into it, each used at most once. Without a randomizer folder the
// whole file is the source.
MPresetManagerBase::RandomMix MPresetManagerBase::MixRandomPresets(MXmlItem& root, MXmlItem& mix) const {
  // With a suffix of "2" the weights are read from "Probability2", so one file can hold separate
  // weights for different managers.
  MString weightKey("Probability");
  weightKey << ProbabilitySuffix;
  RandomMix outcome;

  MXmlItem* folder = FindRandomizerFolder(root, "Randomizer");
  bool multi = false;
  // With a "Randomizer" folder present, one random bit decides whether "Randomizer Multi" is tried
  // instead; without one it is tried every time, and no bit is drawn.
  if (!folder || (MRand::Next() & 0x10000) != 0) {
    if (MXmlItem* many = FindRandomizerFolder(root, "Randomizer Multi")) {
      folder = many;
      multi = true;
    }
  }

  MXmlItem* source = folder ? folder : &root;
  if (folder) {
    MPointerList<MXmlItem> choices;
    for (int i = 0; i < folder->GetSubItemCount(); ++i)
      if (folder->GetSubItemAt(i)->IsNamed(RandomizerFolderName)) choices.Add(folder->GetSubItemAt(i));
    if (choices.GetCount() > 0) {
      int const chosen = ChooseWeighted(choices, weightKey);
      if (chosen >= 0) {
        source = choices[chosen];
        outcome.allowPostProcessing = ReadRandomizerInteger(*source, MString("AllowPostProcessing"), 1);
      }
    }
  }

  MPointerList<MXmlItem> list;
  GetPresetList(*source, list, 0);
  int const count = list.GetCount();
  outcome.result = multi ? count * count : count;
  // Nothing to mix: the count is reported, but loaded is not set, so RandomizeObject leaves X's
  // settings unloaded.
  if (count < 2) return outcome;

  int first = 0;
  // The first preset alone decides whether the draw is weighted; in a weighted draw, presets
  // without the attribute count as 100.
  if (list[0]->HasAttribute(weightKey))
    first = std::max(0, ChooseWeighted(list, weightKey));
  else
    first = static_cast<int>(DrawBelow(count));
  LoadPresetXML(*list[first], mix);
  list.Delete(first);

  if (ReadRandomizerInteger(*source, MString("Merge"), 1) != 0) {
    // The base is already off the list, so 11 presets count as 10 left. The loop also ends when
    // the list runs out: "Iterations" of 1000 with 5 presets merges 4, and 0 or less merges none.
    long long const passes = ReadRandomizerInteger(*source, MString("Iterations"), MixPasses(list.GetCount(), multi));
    for (long long pass = 0; pass < passes && list.GetCount() > 0; ++pass) {
      int const k = static_cast<int>(DrawBelow(list.GetCount()));
      MXmlItem copy;
      LoadPresetXML(*list[k], copy);
      list.Delete(k);
      mix.RandomMerge(copy, 1);
      CopySharedAttributes(copy, mix);
    }
  }
  CopySharedAttributes(*source, mix);
  mix.GetSubItem(MString("ActivePreset"))->SetAttribute(MString("Edit"), MString("1"));
  outcome.loaded = true;
  return outcome;
}

int MPresetManagerBase::RunRootMenu(MControl* control, MList<MContent, MItemType::OwnedPointer>& captions,
                                    char withEdit, MString const& entryHelp, MString const& closeHelp) {
  auto menu = std::make_unique<MMenu>(control, MString());
  for (int i = 0; i < captions.GetCount(); ++i) {
    // The row's ID is its caption index, which ShowRootMenu uses to find the preset. The fixed
    // entries start at 100000 to stay clear of the rows, and both functions must agree on those
    // numbers.
    auto* row = new MMenuItem(MString(), -1, i);
    row->Content = *captions[i];
    menu->AddItem(row);
  }
  menu->AddItem(new MMenuItem(MTranslated("Add"), entryHelp, MStdIcon::Add, 100000));
  menu->AddItem(new MMenuItem(MTranslated("Presets"), entryHelp, MStdIcon::Presets, 100001));
  if (withEdit) menu->AddItem(new MMenuItem(MTranslated("Edit"), entryHelp, MStdIcon::Pencil, 100002));
  menu->AddItem(new MMenuItem(MTranslated("Close"), closeHelp, MStdIcon::Close, -1));
  menu->DoModal(control);
  // A menu left without a choice gives -1, the same as "Close". The ID is read while the menu
  // still exists.
  return menu->ChosenItem ? menu->ChosenItem->ID : -1;
}

bool MPresetManagerBase::IsControlKeyHeld(MControl* control) {
  // A null control counts as Ctrl not held, so OnSelectPreset then opens the window.
  return control && (control->GetButtons() & MSystemEventParams::ControlKey) != 0;
}

MString MPresetManagerBase::GetPresetRootName() const {
  // Works on a copy, as << appends in place: "Filter" gives "Filterpresets" and ManagerName stays
  // "Filter".
  MString name = ManagerName;
  name << "presets";
  return name;
}

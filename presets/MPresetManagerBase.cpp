#include "presets/MPresetManagerBase.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/MAssert.h"
#include "core/MException.h"
#include "core/MLocale.h"
#include "core/MMemory.h"
#include "core/MTranslator.h"
#include "io/MFile.h"
#include "io/MMemoryStream.h"
#include "io/MModule.h"
#include "io/MModuleInstance.h"
#include "io/MStream.h"
#include "io/MXmlItem.h"
#include "presets/MPresetWalk.h"

namespace {

char const* const PresetName = "preset";
char const* const FolderName = "Directory";
char const* const ExchangeIndex = "ExchangeIndex";

// The direct children of one kind under their identifying attribute, for the merge's look-ups: 8
// buckets by MString::GetHashCode, each sorted ignoring case and diacritics with equal names
// newest first, and searched by bisection. One reply may bring hundreds of thousands of presets
// into one folder, so each bucket is sorted once instead of growing by sorted insertion; a stable
// sort of the names in reverse document order leaves every bucket exactly as that insertion would.
// Names are folded once, as MLocale::CompareStringsNoCS folds them at every comparison (each unit
// without diacritics, A-Z in lower case, up to the first unit that folds to 0), into one pool, so
// that comparing two is comparing two flat arrays.
class LevelNames {
public:
  LevelNames(MXmlItem const& parent, char const* kind, MString const& key) {
    for (int i = 0; i < parent.GetSubItemCount(); ++i) {
      MXmlItem* child = parent.GetSubItemAt(i);
      if (!child->IsNamed(kind)) continue;
      MString const name = child->GetExistingAttribute(key);
      std::size_t const start = pool_.size();
      Fold(name, pool_);
      buckets_[BucketOf(name)].push_back(Entry{start, pool_.size() - start, child});
    }
    for (std::vector<Entry>& bucket : buckets_) {
      std::reverse(bucket.begin(), bucket.end());
      std::stable_sort(bucket.begin(), bucket.end(),
                       [this](Entry const& a, Entry const& b) { return KeyOf(a).compare(KeyOf(b)) < 0; });
    }
  }

  MXmlItem* Find(MString const& name) const {
    std::vector<Entry> const& bucket = buckets_[BucketOf(name)];
    scratch_.clear();
    Fold(name, scratch_);
    std::u16string_view const key(scratch_.data(), scratch_.size());
    int const index = MAlgorithms::BinarySearch<1>(
        bucket.data(), 0, static_cast<int>(bucket.size()) - 1,
        [this](Entry const& entry, std::u16string_view const& wanted) { return KeyOf(entry).compare(wanted); }, key);
    return index < 0 ? nullptr : bucket[static_cast<std::size_t>(index)].element;
  }

private:
  struct Entry {
    std::size_t start;
    std::size_t length;
    MXmlItem* element;
  };
  static unsigned BucketOf(MString const& name) { return static_cast<unsigned>(name.GetHashCode()) & 7u; }
  static void Fold(MString const& name, std::vector<char16_t>& into) {
    for (int i = 0; i < name.GetLength(); ++i) {
      unsigned short unit = name[i].code;
      if (unit >= 192) unit = MChar(unit).GetWithoutDiacritics().code;
      if (unit >= 'A' && unit <= 'Z') unit = static_cast<unsigned short>(unit + 32);
      if (unit == 0) break;
      into.push_back(static_cast<char16_t>(unit));
    }
  }
  std::u16string_view KeyOf(Entry const& entry) const { return {pool_.data() + entry.start, entry.length}; }

  std::vector<char16_t> pool_;
  std::vector<Entry> buckets_[8];
  mutable std::vector<char16_t> scratch_;
};

// A copy of the source appended as the target's last child.
MXmlItem& AppendCopy(MXmlItem& target, MXmlItem const& source) {
  MXmlItem* copy = new MXmlItem(target, MString());
  *copy = source;
  return *copy;
}

// The preset half of one level of Merge.
int MergePresets(MXmlItem& target, MXmlItem& source, int exchangeIndex, char replace) {
  MString const presetKey("name");
  MString const indexKey(ExchangeIndex);
  int count = 0;
  LevelNames const presets(target, PresetName, presetKey);
  // Appending changes the target's children; the source may be the target itself, so its
  // children are counted before anything is added.
  int const sourceCount = source.GetSubItemCount();
  for (int i = 0; i < sourceCount; ++i) {
    MXmlItem& preset = *source.GetSubItemAt(i);
    if (!preset.IsNamed(PresetName)) continue;
    MXmlItem* existing = presets.Find(preset.GetExistingAttribute(presetKey));
    if (existing) {
      if (!replace) continue;
      if (existing != &preset) *existing = preset;
      existing->SetAttribute(indexKey, exchangeIndex);
    } else {
      AppendCopy(target, preset).SetAttribute(indexKey, exchangeIndex);
    }
    ++count;
  }
  return count;
}

}  // namespace

// The folder walks below keep their own stack: preset trees come from imports and the exchange,
// and a hostile one may nest folders far deeper than the call stack allows.

int MPresetManagerBase::Merge(MXmlItem& target, MXmlItem& source, int exchangeIndex, char replace) {
  MString const folderKey("Name");
  MString const indexText = MString::Printf("%d", exchangeIndex);
  // One frame per pair of folders being merged: the target's folders by name, and the source's
  // next child to look at (of those it had once its presets were merged).
  struct Frame {
    MXmlItem* target;
    MXmlItem* source;
    std::unique_ptr<LevelNames> folders;
    int next;
    int count;
  };
  std::vector<Frame> stack;
  int count = 0;
  auto enter = [&](MXmlItem& to, MXmlItem& from) {
    count += MergePresets(to, from, exchangeIndex, replace);
    stack.push_back(Frame{&to, &from, std::make_unique<LevelNames>(to, FolderName, folderKey), 0,
                          from.GetSubItemCount()});
  };
  enter(target, source);
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next >= frame.count) {
      stack.pop_back();
      continue;
    }
    MXmlItem& folder = *frame.source->GetSubItemAt(frame.next++);
    if (!folder.IsNamed(FolderName)) continue;
    if (MXmlItem* existing = frame.folders->Find(folder.GetExistingAttribute(folderKey)))
      enter(*existing, folder);
    else
      count += SetExchangeIndex(AppendCopy(*frame.target, folder), 1, indexText);
  }
  return count;
}

int MPresetManagerBase::SetExchangeIndex(MXmlItem& tree, char all, MString const& text) {
  int count = 0;
  MString const key(ExchangeIndex);
  MWalkPresetTree(tree, [&](MXmlItem& child) {
    if (!child.IsNamed(PresetName)) return child.IsNamed(FolderName) ? MPresetWalk::Descend : MPresetWalk::Skip;
    if (all || !child.HasAttribute(key)) {
      child.SetAttribute(key, text);
      ++count;
    }
    return MPresetWalk::Skip;
  });
  return count;
}

namespace {

char const* const RandomizerFolder = "Randomizer";
char const* const RandomizerMultiFolder = "Randomizer Multi";

MString SharedAttributeKey(int index) { return MString::Printf("SharedAttribute%d", index); }

int IndexInPresetList(MPointerList<MXmlItem> const& list, MXmlItem const* preset) {
  for (int i = 0; i < list.GetCount(); ++i)
    if (list[i] == preset) return i;
  return -1;
}

// The first direct child of the kind whose identifying attribute equals the text ignoring case.
MXmlItem* FindNamedChild(MXmlItem& parent, char const* kind, char const* key, MString const& text) {
  MString const attribute(key);
  for (int i = 0; i < parent.GetSubItemCount(); ++i) {
    MXmlItem* child = parent.GetSubItemAt(i);
    if (child->IsNamed(kind) && child->HasAttribute(attribute) &&
        MLocale::CompareStringsNoCS(child->GetAttribute(), text) == 0)
      return child;
  }
  return nullptr;
}

// Compresses one plain preset in place.
void CompressPreset(MXmlItem& preset) {
  MString const nameKey("name");
  MString const infoKey("info");
  MString const name = preset.GetAttribute(nameKey, MString());
  MString const info = preset.GetAttribute(infoKey, MString());
  MMemoryStream deflated;
  preset.SaveCompressed(deflated, MString("utf-8"));
  MXmlItem compressed;
  compressed.SetName(preset.GetName());
  compressed.SetAttribute(nameKey, name);
  if (!info.IsEmpty()) compressed.SetAttribute(infoKey, info);
  compressed.SetAttribute(MString("compressed"), MString("1"));
  compressed.SetValue(deflated.GetHexaString(1));
  preset = compressed;
}

// Returns false when a preset without a name stops the walk.
bool CompressPresetsBelow(MXmlItem& root, int& count) {
  MString const nameKey("name");
  MString const compressedKey("compressed");
  return MWalkPresetTree(root, [&](MXmlItem& child) {
    if (!child.IsNamed(PresetName)) return MPresetWalk::Descend;
    if (!child.HasAttribute(nameKey)) return MPresetWalk::Stop;
    if (!child.HasAttribute(compressedKey)) {
      CompressPreset(child);
      ++count;
    }
    return MPresetWalk::Skip;
  });
}

// The bytes of a hexadecimal text as MStream::WriteBinarizedHexaString writes them (either case, a
// trailing odd digit ignored, a non-hex character throws its error), decoded a block at a time:
// a Write per byte was a fifth of expanding a preset.
void WriteHexBytes(MString const& hex, MStream& out) {
  // A table of the codes below 256 only: one of every code took 64 KB of cache.
  static signed char const* const table = [] {
    static signed char values[256];
    for (int c = 0; c < 256; ++c) values[c] = -1;
    for (int c = '0'; c <= '9'; ++c) values[c] = static_cast<signed char>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) values[c] = static_cast<signed char>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c) values[c] = static_cast<signed char>(c - 'a' + 10);
    return values;
  }();
  auto value = [](MChar unit) { return unit.code < 256 ? static_cast<int>(table[unit.code]) : -1; };
  MChar const* const units = hex.GetUnicodeText();
  if (!units) {
    out.WriteBinarizedHexaString(hex);
    return;
  }
  unsigned char block[4096];
  int const pairs = hex.GetLength() / 2;
  int filled = 0;
  for (int i = 0; i < pairs; ++i) {
#if defined(__SSE2__)
    // Eight pairs at a time while all sixteen digits are valid; a block with a bad digit is left
    // to the loop below, which throws at that digit.
    while (i + 8 <= pairs && filled + 8 <= static_cast<int>(sizeof block)) {
      auto const* at = reinterpret_cast<__m128i const*>(units + 2 * i);
      // Units above 255 become 0 or 255 here, neither a digit.
      __m128i const c = _mm_packus_epi16(_mm_loadu_si128(at), _mm_loadu_si128(at + 1));
      __m128i const digit = _mm_sub_epi8(c, _mm_set1_epi8('0'));
      __m128i const isDigit = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
      // Only A-F and a-f fall on a-f once 0x20 is set.
      __m128i const letter = _mm_sub_epi8(_mm_or_si128(c, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
      __m128i const isLetter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
      if (_mm_movemask_epi8(_mm_or_si128(isDigit, isLetter)) != 0xFFFF) break;
      __m128i const nibble = _mm_or_si128(_mm_and_si128(isDigit, digit),
                                          _mm_andnot_si128(isDigit, _mm_add_epi8(letter, _mm_set1_epi8(10))));
      // Each pair is one 16-bit lane: the high digit in its low byte, the low digit above it.
      __m128i const bytes = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(nibble, _mm_set1_epi16(0xFF)), 4),
                                         _mm_srli_epi16(nibble, 8));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(block + filled), _mm_packus_epi16(bytes, bytes));
      filled += 8;
      i += 8;
      if (filled == static_cast<int>(sizeof block)) {
        out.Write(block, filled);
        filled = 0;
      }
    }
    if (i >= pairs) break;
#endif
    int const high = value(units[2 * i]);
    int const low = value(units[2 * i + 1]);
    if ((high | low) < 0) {
      // The bytes before the bad digit go out first, as they would one at a time.
      if (filled > 0) out.Write(block, filled);
      units[2 * i + (high < 0 ? 0 : 1)].ConvertHexaToNumber();
    }
    block[filled++] = static_cast<unsigned char>((high << 4) | low);
    if (filled == static_cast<int>(sizeof block)) {
      out.Write(block, filled);
      filled = 0;
    }
  }
  if (filled > 0) out.Write(block, filled);
}

}  // namespace

MString MPresetManagerBase::GetPresetFileName() const {
  MString name = ManagerName;
  name << "presets.xml";
  return name;
}

MString MPresetManagerBase::GetPresetFilePath() const {
  M_ASSERT(MApplicationInstance != nullptr, "preset files need the application module");
  return MApplicationInstance->GetDataPath_File_User(GetPresetFileName(), 1);
}

int MPresetManagerBase::Compress(MXmlItem& root) {
  int count = 0;
  return CompressPresetsBelow(root, count) ? count : 0;
}

void MPresetManagerBase::Expand(MXmlItem const& preset, MXmlItem& target) {
  MString const& hex = preset.GetValue();
  if (hex.GetLength() > UntrustedTextLimit) MThrowInvalidContents("The text is longer than allowed.");
  MMemoryStream bytes;
  bytes.Allocate(hex.GetLength() / 2);
  WriteHexBytes(hex, bytes);
  bytes.Seek(0, MStream::Begin);
  LoadUntrusted(target, bytes);
}

void MPresetManagerBase::LoadUntrusted(MXmlItem& item, MStream& stream) {
  item.LoadCompressed(stream, UntrustedTextLimit);
}

void MPresetManagerBase::LoadImport(MXmlItem& item, MStream& stream, long long rowMemory) {
  MXmlItem::LoadBound bound;
  bound.text = ImportTextLimit;
  bound.memory = ImportMemoryLimit;
  bound.perElement += ImportElementMemory + rowMemory;
  bound.perByte += ImportByteMemory;
  item.LoadCompressed(stream, bound);
}

void MPresetManagerBase::CopySharedAttributes(MXmlItem& preset, MXmlItem& target) {
  MXmlItem* parent = preset.GetParent();
  for (int k = 0; k < 100; ++k) {
    MString const key = SharedAttributeKey(k);
    if (preset.HasAttribute(key))
      target.SetAttribute(key, preset.GetAttribute());
    else if (parent && parent->HasAttribute(key))
      target.SetAttribute(key, parent->GetAttribute());
    else
      break;
  }
}

void MPresetManagerBase::GetPresetList(MXmlItem& element, MPointerList<MXmlItem>& list, char dropRandomizer) {
  if (dropRandomizer) {
    for (char const* folder : {RandomizerFolder, RandomizerMultiFolder})
      if (MXmlItem* found = FindNamedChild(element, FolderName, "Name", MString(folder))) found->Delete();
  }
  auto addPresets = [&list](MXmlItem& folder) {
    for (int i = 0; i < folder.GetSubItemCount(); ++i) {
      MXmlItem* child = folder.GetSubItemAt(i);
      if (child->IsNamed(PresetName)) list.Add(child);
    }
  };
  // Each folder's presets as it is entered, then its folders in order.
  addPresets(element);
  MWalkPresetTree(element, [&](MXmlItem& child) {
    if (!child.IsNamed(FolderName)) return MPresetWalk::Skip;
    addPresets(child);
    return MPresetWalk::Descend;
  });
}

MString MPresetManagerBase::GetPresetID(MXmlItem& preset, MPointerList<MXmlItem>& list) {
  MString const nameKey("name");
  if (!preset.HasAttribute(nameKey)) return MString::Printf("~%d", IndexInPresetList(list, &preset));
  MString const name = preset.GetAttribute();
  // Joined once from the outermost folder: prepending level by level would copy the text again at
  // every level of a deep tree.
  std::vector<MXmlItem*> folders;
  for (MXmlItem* folder = preset.GetParent(); folder && folder->GetParent(); folder = folder->GetParent())
    folders.push_back(folder);
  MString const folderKey("Name");
  MString id;
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) id << (*it)->GetAttribute(folderKey, MString()) << "~";
  id << name;
  return id;
}

int MPresetManagerBase::GetPresetIndexByID(MXmlItem& root, MPointerList<MXmlItem>& list, MString const& id) {
  if (id.IsEmpty()) return -1;
  if (id[0] == '~') {
    long long const index = MLocale::StringToInteger(id.GetSubString(1, id.GetLength() - 1), 10);
    return index >= 0 && index < list.GetCount() ? static_cast<int>(index) : -1;
  }
  // Every '~' separates, so empty parts count too.
  MXmlItem* folder = &root;
  int start = 0;
  for (int tilde = id.Search(MChar('~'), 0); tilde >= 0; tilde = id.Search(MChar('~'), start)) {
    folder = FindNamedChild(*folder, FolderName, "Name", id.GetSubString(start, tilde - start));
    if (!folder) return -1;
    start = tilde + 1;
  }
  MXmlItem* preset = FindNamedChild(*folder, PresetName, "name", id.GetSubString(start, id.GetLength() - start));
  return preset ? IndexInPresetList(list, preset) : -1;
}

namespace {

// Whether the error is the one a failed allocation throws (code 0), as written or translated. A
// translation that itself runs out of memory counts too: the file is then left alone.
bool IsOutOfMemory(MException const& error) noexcept {
  if (error.code != 0) return false;
  MString const text("Out of memory.");
  if (MLocale::CompareStrings(error.message, text) == 0) return true;
  try {
    return MLocale::CompareStrings(error.message, MTranslated(text)) == 0;
  } catch (...) {
    return true;
  }
}

}  // namespace

MPresetFileState::Enum MPresetManagerBase::LoadPresetFile(MString const& path, MXmlItem& root) {
  if (!MFile::Exists(path)) return MPresetFileState::Missing;
  MString const rootName = root.GetName();
  MPresetFileState::Enum state = MPresetFileState::Loaded;
  try {
    root.Load(path);
  } catch (MException const& error) {
    // Taken for damage, a short memory would have the next save put an intact file aside and
    // write an empty one in its place.
    state = IsOutOfMemory(error) ? MPresetFileState::OutOfMemory : MPresetFileState::Unreadable;
  } catch (std::bad_alloc const&) {
    state = MPresetFileState::OutOfMemory;
  }
  if (state != MPresetFileState::Loaded) {
    MXmlItem empty;
    empty.SetName(rootName);
    root = empty;
  }
  return state;
}

void MPresetManagerBase::SavePresetFile(MString const& path, MXmlItem const& root, MPresetFileState::Enum& state) {
  if (state == MPresetFileState::OutOfMemory) MThrowOutOfMemory();
  if (state == MPresetFileState::Unreadable) {
    // One damaged byte must not cost the user every preset: the old file is kept aside.
    if (MFile::Exists(path)) {
      MString aside = path;
      aside << ".unreadable";
      for (int n = 2; MFile::Exists(aside); ++n) {
        aside = path;
        aside << MString::Printf(".unreadable%d", n);
      }
      MFile::Rename(path, aside);
    }
    state = MPresetFileState::Missing;
  }
  root.Save(path, 0, MString("utf-8"));
  state = MPresetFileState::Loaded;
}

#include "io/MXmlItem.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "core/MAssert.h"
#include "core/MError.h"
#include "core/MLocale.h"
#include "core/MMemory.h"
#include "core/MRand.h"
#include "core/MStringFormatter.h"

namespace {

bool SameName(MString const& a, MString const& b) { return MLocale::CompareStringsNoCS(a, b) == 0; }

[[noreturn]] void ThrowIteratorNotInitialized() {
  MThrowText(MString("XML item iterator has not been initialized."), 0);
}

}  // namespace

// ---- packed attributes ----

struct MXmlItem::Packed {
  int count;
  // HasAttribute's find, or -1.
  int cached;
  bool wide;

  static std::size_t NamesOffset() { return (sizeof(Packed) + alignof(char const*) - 1) & ~(alignof(char const*) - 1); }
  char const** Names() { return reinterpret_cast<char const**>(reinterpret_cast<char*>(this) + NamesOffset()); }
  int* Ends() { return reinterpret_cast<int*>(Names() + count); }
  char* Characters() { return reinterpret_cast<char*>(Ends() + count); }
  int Start(int index) { return index == 0 ? 0 : Ends()[index - 1]; }
  std::size_t Size() { return static_cast<std::size_t>(Characters() - reinterpret_cast<char*>(this)) + CharacterBytes(); }
  std::size_t CharacterBytes() { return static_cast<std::size_t>(count > 0 ? Ends()[count - 1] : 0) * (wide ? 2 : 1); }
};

std::size_t MXmlItem::Pack(MList<MAttribute, MItemType::OwnedPointer>& attributes) {
  int const count = attributes.GetCount();
  if (count == 0) return 0;
  long long units = 0;
  // Every unit ORed together: one pass the compiler widens, instead of a test per unit.
  unsigned bits = 0;
  for (int i = 0; i < count; ++i) {
    MAttribute const& a = *attributes[i];
    // Only a kept literal outlives the load. It reads back whole: the tokenizer's words hold no
    // zero byte (code 0 separates words).
    if (!a.name.GetStaticText()) return 0;
    int const n = a.value.GetLength();
    units += n;
    if (MChar const* v = a.value.GetUnicodeText()) {
      for (int j = 0; j < n; ++j) bits |= v[j].code;
    } else {
      char const* b = a.value.GetStaticText();
      for (int j = 0; j < n; ++j) bits |= static_cast<unsigned char>(b[j]);
    }
  }
  bool const wide = bits >= 0x80;
  // Offsets are ints; a value of that size is no case for packing.
  if (units > 0x3fffffff) return 0;
  std::size_t const size = Packed::NamesOffset() + static_cast<std::size_t>(count) * (sizeof(char const*) + sizeof(int)) +
                           static_cast<std::size_t>(units) * (wide ? 2 : 1);
  auto* packed = static_cast<Packed*>(MAllocateOrThrow(size));
  packed->count = count;
  packed->cached = -1;
  packed->wide = wide;
  int end = 0;
  for (int i = 0; i < count; ++i) {
    MAttribute const& a = *attributes[i];
    packed->Names()[i] = a.name.GetStaticText();
    int const n = a.value.GetLength();
    char* const out = packed->Characters() + static_cast<std::size_t>(end) * (wide ? 2 : 1);
    if (MChar const* v = a.value.GetUnicodeText()) {
      if (wide)
        std::memcpy(out, v, sizeof(MChar) * static_cast<std::size_t>(n));
      else
        for (int j = 0; j < n; ++j) out[j] = static_cast<char>(v[j].code);
    } else {
      char const* b = a.value.GetStaticText();
      if (wide)
        for (int j = 0; j < n; ++j) reinterpret_cast<MChar*>(out)[j] = MChar(b[j]);
      else
        std::memcpy(out, b, static_cast<std::size_t>(n));
    }
    end += n;
    packed->Ends()[i] = end;
  }
  std::free(packed_);
  packed_ = packed;
  return size;
}

void MXmlItem::Unpack() const {
  if (!packed_) return;
  // Built apart, so that a failure leaves the packed block as it was.
  MList<MAttribute, MItemType::OwnedPointer> records;
  for (int i = 0; i < packed_->count; ++i) {
    std::unique_ptr<MAttribute> attribute(new MAttribute(MString(packed_->Names()[i]), PackedValue(i)));
    records.Add(attribute.get());
    attribute.release();
  }
  attributes_.Clear(false, true);
  records.MoveItemsTo(attributes_);
  cachedAttribute_ = packed_->cached >= 0 ? attributes_[packed_->cached] : nullptr;
  std::free(packed_);
  packed_ = nullptr;
}

int MXmlItem::FindPacked(MString const& name) const {
  char const* const* const names = packed_->Names();
  int low = 0;
  int high = packed_->count - 1;
  while (low <= high) {
    int const mid = low + (high - low) / 2;
    int const order = MLocale::CompareStringsNoCS(MString(names[mid]), name);
    if (order == 0) return mid;
    if (order < 0)
      low = mid + 1;
    else
      high = mid - 1;
  }
  return -1;
}

MString MXmlItem::PackedValue(int index) const {
  int const start = packed_->Start(index);
  int const n = packed_->Ends()[index] - start;
  if (n == 0) return MString();
  if (!packed_->wide) return MString(std::string_view(packed_->Characters() + start, static_cast<std::size_t>(n)));
  MString value;
  value.PrepareToModifyAndResize(n + 1);
  std::memcpy(static_cast<void*>(value.GetUnicodeBuffer()), packed_->Characters() + 2 * static_cast<std::size_t>(start),
              sizeof(MChar) * static_cast<std::size_t>(n));
  value.SetLength(n);
  return value;
}

bool MXmlItem::FindValue(MString const& name, MString& value) const {
  if (packed_) {
    int const index = FindPacked(name);
    if (index < 0) return false;
    value = PackedValue(index);
    return true;
  }
  MAttribute const* attribute = FindAttribute(name);
  if (!attribute) return false;
  value = attribute->value;
  return true;
}

// ---- construction and copying ----

MXmlItem::MXmlItem(MXmlItem& parent, MString const& name) : name_(name) { parent.AppendSubItem(this); }

MXmlItem::~MXmlItem() { std::free(packed_); }

MXmlItem* MXmlItem::CopyNode(MXmlItem const& source) {
  std::unique_ptr<MXmlItem> copy(new MXmlItem);
  copy->name_ = source.name_;
  copy->value_ = source.value_;
  copy->CopyAttributesFrom(source);
  return copy.release();
}

void MXmlItem::CopyAttributesFrom(MXmlItem const& other) {
  if (other.packed_) {
    // A copy of a packed tree stays packed (an archive's file lists go into records whole).
    std::size_t const size = other.packed_->Size();
    auto* packed = static_cast<Packed*>(MAllocateOrThrow(size));
    std::memcpy(static_cast<void*>(packed), other.packed_, size);
    packed->cached = -1;
    if (packed_ || attributes_.GetCount() > 0) {
      // Only empty items take copies; merge any other way.
      std::free(packed);
      Unpack();
      other.Unpack();
    } else {
      packed_ = packed;
      return;
    }
  }
  for (int i = 0; i < other.attributes_.GetCount(); ++i) {
    MAttribute const* a = other.attributes_[i];
    std::unique_ptr<MAttribute> copy(new MAttribute(a->name, a->value));
    attributes_.Add(copy.get());
    copy.release();
  }
}

void MXmlItem::EmptyContents() {
  cachedAttribute_ = nullptr;
  std::free(packed_);
  packed_ = nullptr;
  attributes_.Clear(false, true);
  value_.Clear();
  DeleteAllSubItems();
  cachedSubItem_ = nullptr;
}

bool MXmlItem::IsRelatedTo(MXmlItem const& other) const {
  // Only the shallower of the two can be the other's ancestor, and only if it has sub-items; the
  // deeper is walked up to its depth, not to its root: copies go in and out of trees nested
  // hundreds of thousands deep.
  MXmlItem const* deeper = this;
  MXmlItem const* shallower = &other;
  if (deeper->GetDepth() < shallower->GetDepth()) std::swap(deeper, shallower);
  if (deeper == shallower) return true;
  if (shallower->GetSubItemCount() == 0) return false;
  while (deeper->GetDepth() > shallower->GetDepth()) deeper = deeper->GetParent();
  return deeper == shallower;
}

MXmlItem& MXmlItem::operator=(MXmlItem const& other) {
  if (this == &other) return *this;
  if (IsRelatedTo(other)) {
    // Emptying this item would destroy the source, or copying would walk into its own copy.
    MXmlItem snapshot;
    snapshot.AssignUnrelated(other);
    AssignUnrelated(snapshot);
    return *this;
  }
  AssignUnrelated(other);
  return *this;
}

void MXmlItem::AssignUnrelated(MXmlItem const& other) {
  EmptyContents();
  name_ = other.name_;
  value_ = other.value_;
  CopyAttributesFrom(other);
  DuplicateHierarchy(other, GetParent(), GetDepth());
}

MXmlItem& MXmlItem::operator+=(MXmlItem const& other) {
  if (IsRelatedTo(other)) {
    MXmlItem snapshot;
    snapshot = other;
    return *this += snapshot;
  }
  other.Unpack();
  for (int i = 0; i < other.attributes_.GetCount(); ++i) {
    SetAttribute(other.attributes_[i]->name, other.attributes_[i]->value);
  }
  for (int i = 0; i < other.GetSubItemCount(); ++i) {
    MXmlItem const& source = *other.GetSubItemAt(i);
    std::unique_ptr<MXmlItem> copy(CopyNode(source));
    AppendSubItem(copy.get());
    copy.release()->DuplicateHierarchy(source, this, GetDepth() + 1);
  }
  return *this;
}

bool MXmlItem::IsNamed(MString const& name) const { return SameName(name_, name); }

// ---- attributes ----

int MXmlItem::FindAttributeIndex(MString const& name) const {
  return attributes_.BinarySearch(
      name, [](MAttribute* const& slot, MString const& key) { return MLocale::CompareStringsNoCS(slot->name, key); });
}

MAttribute const* MXmlItem::FindAttribute(MString const& name) const {
  int index = FindAttributeIndex(name);
  return index < 0 ? nullptr : attributes_[index];
}

void MXmlItem::SetAttribute(MString const& name, MString const& value) {
  Unpack();
  int index = FindAttributeIndex(name);
  if (index >= 0) {
    attributes_[index]->value = value;
    return;
  }
  // Insert before the first attribute whose name is not smaller.
  int low = 0;
  int high = attributes_.GetCount();
  while (low < high) {
    int mid = low + (high - low) / 2;
    if (MLocale::CompareStringsNoCS(attributes_[mid]->name, name) < 0)
      low = mid + 1;
    else
      high = mid;
  }
  std::unique_ptr<MAttribute> attribute(new MAttribute(name, value));
  attributes_.Insert(low, attribute.get());
  attribute.release();
}

void MXmlItem::SetAttribute(MString const& name, int value) {
  SetAttribute(name, MLocale::IntegerToString(static_cast<long long>(value), 10, 0, MChar(' ')));
}

void MXmlItem::SetAttribute(MString const& name, long long value) {
  SetAttribute(name, MLocale::IntegerToString(value, 10, 0, MChar(' ')));
}

void MXmlItem::SetAttribute(MString const& name, unsigned long long value) {
  SetAttribute(name, MLocale::IntegerToString(value, 10, 0, MChar(' ')));
}

void MXmlItem::SetAttribute(MString const& name, double value) { SetAttribute(name, MString::Printf("%.12g", value)); }

void MXmlItem::SetAttribute(MString const& name, float value) {
  SetAttribute(name, MString::Printf("%.6f", static_cast<double>(value)));
}

MString MXmlItem::GetAttribute(MString const& name, MString const& defaultValue) const {
  if (packed_) {
    int const index = FindPacked(name);
    return index < 0 ? defaultValue : PackedValue(index);
  }
  MAttribute const* attribute = FindAttribute(name);
  return attribute ? attribute->value : defaultValue;
}

bool MXmlItem::HasAttribute(MString const& name) {
  if (packed_) {
    packed_->cached = FindPacked(name);
    return packed_->cached >= 0;
  }
  int index = FindAttributeIndex(name);
  cachedAttribute_ = index < 0 ? nullptr : attributes_[index];
  return cachedAttribute_ != nullptr;
}

MString MXmlItem::GetAttribute() const {
  if (packed_ && packed_->cached >= 0) return PackedValue(packed_->cached);
  if (!cachedAttribute_) {
    MThrowText(MString("There is no attribute in the cache. Previous call to HasAttribute probably did not succeed."),
               0);
  }
  return cachedAttribute_->value;
}

MString MXmlItem::GetExistingAttribute(MString const& name) const {
  MString value;
  if (!FindValue(name, value)) MThrow(0, "Could not find required attribute ({0}).", name);
  return value;
}

void MXmlItem::DeleteAttribute(MString const& name) {
  Unpack();
  int index = FindAttributeIndex(name);
  if (index < 0) return;
  // The remembered attribute must not outlive its removal.
  if (cachedAttribute_ == attributes_[index]) cachedAttribute_ = nullptr;
  attributes_.Delete(index);
}

// ---- sub-items ----

int MXmlItem::FindSubItemIndex(MString const& name, int start) const {
  for (int i = start; i < GetSubItemCount(); ++i) {
    if (SameName(GetSubItemAt(i)->name_, name)) return i;
  }
  return -1;
}

MXmlItem* MXmlItem::GetSubItem(MString const& name) {
  int index = FindSubItemIndex(name, 0);
  if (index >= 0) return GetSubItemAt(index);
  return new MXmlItem(*this, name);
}

MXmlItem* MXmlItem::GetExistingSubItem(MString const& name) const {
  int index = FindSubItemIndex(name, 0);
  return index < 0 ? nullptr : GetSubItemAt(index);
}

MXmlItem* MXmlItem::GetExistingSubItem(MString const& name, MString const& attributeName,
                                       MString const& attributeValue) const {
  for (int i = FindSubItemIndex(name, 0); i >= 0; i = FindSubItemIndex(name, i + 1)) {
    MXmlItem* item = GetSubItemAt(i);
    MString value;
    if (item->FindValue(attributeName, value) && SameName(value, attributeValue)) return item;
  }
  return nullptr;
}

MXmlItem* MXmlItem::GetExistingSubItemOrException(MString const& name) const {
  MXmlItem* item = GetExistingSubItem(name);
  if (!item) MThrow(0, "Could not find required subitem ({0}).", name);
  return item;
}

bool MXmlItem::HasSubItem(MString const& name) {
  cachedSubItem_ = GetExistingSubItem(name);
  return cachedSubItem_ != nullptr;
}

MXmlItem* MXmlItem::GetSubItem() const {
  if (!cachedSubItem_) {
    MThrowText(MString("There is no subitem in the cache. Previous call to HasSubItem probably did not succeed."), 0);
  }
  return cachedSubItem_;
}

void MXmlItem::DeleteSubItems(MString const& name) {
  for (int i = FindSubItemIndex(name, 0); i >= 0; i = FindSubItemIndex(name, i)) DeleteSubItemAt(i);
}

void MXmlItem::GetListOfSubItemsAnyLevel(MString const& name, MPointerList<MXmlItem>& list) const {
  struct Frame {
    MXmlItem const* item;
    int next;
  };
  MList<Frame, MItemType::Value> stack;
  stack.Add(Frame{this, 0});
  while (stack.GetCount() > 0) {
    Frame& top = stack[stack.GetCount() - 1];
    if (top.next < top.item->GetSubItemCount()) {
      MXmlItem* item = top.item->GetSubItemAt(top.next++);
      if (SameName(item->name_, name)) list.Add(item);
      if (item->GetSubItemCount() > 0) stack.Add(Frame{item, 0});
      continue;
    }
    stack.Delete(stack.GetCount() - 1);
  }
}

// ---- iterators ----

void MXmlItem::Iterator::Reset(MXmlItem& item, MString const& name) {
  item_ = &item;
  current_ = nullptr;
  name_ = name;
  index_ = -1;
}

MXmlItem* MXmlItem::Iterator::GetNext() {
  current_ = nullptr;
  if (!item_) return nullptr;
  int count = item_->GetSubItemCount();
  if (index_ < count) ++index_;
  while (index_ < count && !SameName(item_->GetSubItemAt(index_)->name_, name_)) ++index_;
  if (index_ < count) current_ = item_->GetSubItemAt(index_);
  return current_;
}

MXmlItem* MXmlItem::Iterator::GetCurrent() const {
  if (!current_) ThrowIteratorNotInitialized();
  return current_;
}

MXmlItem* MXmlItem::PrefixIterator::GetNext() {
  current = nullptr;
  if (!item) return nullptr;
  int count = item->GetSubItemCount();
  int n = prefix.GetLength();
  if (index < count) ++index;
  for (; index < count; ++index) {
    MString const& name = item->GetSubItemAt(index)->name_;
    if (name.GetLength() >= n && MLocale::CompareStringsNoCS(name, 0, prefix, 0, n) == 0) {
      current = item->GetSubItemAt(index);
      break;
    }
  }
  return current;
}

void MXmlItem::RecursiveIterator::Reset(MXmlItem& item) {
  stack_.Clear(false, true);
  stack_.Add(QueueItem{&item, -1});
  current_ = &item;
}

MXmlItem* MXmlItem::RecursiveIterator::GetNext() {
  while (stack_.GetCount() > 0) {
    QueueItem& top = stack_[stack_.GetCount() - 1];
    ++top.index;
    if (top.index < top.item->GetSubItemCount()) {
      current_ = top.item->GetSubItemAt(top.index);
      if (current_->attributes_.GetCount() > 0 || current_->packed_ || current_->GetSubItemCount() > 0) {
        stack_.Add(QueueItem{current_, -1});
      }
      return current_;
    }
    stack_.Delete(stack_.GetCount() - 1);
  }
  current_ = nullptr;
  return nullptr;
}

MXmlItem* MXmlItem::RecursiveIterator::GetCurrent() const {
  if (!current_) ThrowIteratorNotInitialized();
  return current_;
}

// ---- random merge ----

void MXmlItem::RandomMerge(MXmlItem& other, char recursive) {
  M_ASSERT(!IsRelatedTo(other), "an item cannot merge an item of its own tree");
  // One frame per item being merged; a recursive merge of a matched sub-item pushes a frame and
  // finishes the parent's step for that sub-item once the frame is popped.
  struct Frame {
    MXmlItem* self;
    MXmlItem* other;
    int j;
    int pendingPartner;  // index of the partner to remove once the sub-item's merge is done; -1
  };
  MList<Frame, MItemType::Value> stack;
  auto begin = [&stack](MXmlItem* self, MXmlItem* from) {
    if (MRand::Next() & 0x10000) self->value_ = from->value_;
    stack.Add(Frame{self, from, 0, -1});
  };
  begin(this, &other);

  while (stack.GetCount() > 0) {
    Frame& frame = stack[stack.GetCount() - 1];
    MXmlItem& self = *frame.self;
    MXmlItem& from = *frame.other;
    if (frame.pendingPartner >= 0) {
      from.DeleteSubItemAt(frame.pendingPartner);
      frame.pendingPartner = -1;
      ++frame.j;
    }
    bool descended = false;
    for (; frame.j < self.GetSubItemCount(); ++frame.j) {
      int const j = frame.j;
      MString const name = self.GetSubItemAt(j)->name_;
      bool const twin = j + 1 < self.GetSubItemCount() && SameName(self.GetSubItemAt(j + 1)->name_, name);
      int const partnerIndex = from.FindSubItemIndex(name, 0);
      if (partnerIndex < 0) continue;
      MXmlItem& partner = *from.GetSubItemAt(partnerIndex);
      int const d = (MRand::Next() >> 16) & 7;
      if (d == 1) {
        // Items of two separate trees: no relation to look for.
        self.GetSubItemAt(j)->AssignUnrelated(partner);
      } else if (d == 2 && twin) {
        if (MRand::Next() & 0x10000) {
          // The twin moves to index j and is visited next.
          self.DeleteSubItemAt(j);
          --frame.j;
        } else {
          (new MXmlItem(self, name))->AssignUnrelated(partner);
        }
      } else if (d != 0 && recursive) {
        frame.pendingPartner = partnerIndex;
        // The frame reference is not used after begin, which may move the stack's array.
        begin(self.GetSubItemAt(j), &partner);
        descended = true;
        break;
      }
      from.DeleteSubItemAt(partnerIndex);
    }
    if (descended) continue;

    for (int i = 0; i < from.GetSubItemCount(); ++i) {
      if (MRand::Next() & 0x10000) {
        std::unique_ptr<MXmlItem> copy(CopyNode(*from.GetSubItemAt(i)));
        self.AppendSubItem(copy.get());
        copy.release();
      }
    }

    from.Unpack();
    for (int i = 0; i < from.attributes_.GetCount(); ++i) {
      if ((MRand::Next() >> 16) % 3 == 0) self.SetAttribute(from.attributes_[i]->name, from.attributes_[i]->value);
    }
    stack.Delete(stack.GetCount() - 1);
  }
}

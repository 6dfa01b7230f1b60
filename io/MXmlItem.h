#pragma once

#include "core/MList.h"
#include "core/MString.h"
#include "io/MAttribute.h"
#include "io/MIOForward.h"
#include "io/MTree.h"

namespace MLibraryInternals {
class MXMLParser;
}

// The framework's document model: configuration files, style definitions, presets, installer
// indexes, resource library headers and clipboard payloads are trees of MXmlItems. An item has a
// name, a text value, attributes kept in ascending order of their names, and an ordered list of
// sub-items that it owns (destroying an item destroys its subtree).
//
// Names of attributes and sub-items are compared ignoring case and diacritics
// (MLocale::CompareStringsNoCS): "Width", "width" and "WIDTH" name one attribute, which keeps the
// spelling it was first stored with. Sub-item names need not be unique; look-ups take the first
// match in document order.
//
// A sub-item is created with new (MXmlItem(parent, name)) and belongs to its parent; it is removed
// with Delete or DeleteSubItems, never deleted directly. A root lives wherever its owner keeps it.
// HasAttribute and HasSubItem remember what they found for GetAttribute() and GetSubItem(); every
// removal forgets a remembered element. A tree is used by one thread at a time.
class MXmlItem : public MTree<MXmlItem> {
public:
  // Walks the sub-items of one item that bear a name. Holds borrowed pointers: removing sub-items
  // of the walked item invalidates it.
  class Iterator {
  public:
    void Reset(MXmlItem& item, MString const& name);
    // The next sub-item with the name, or null at the end.
    MXmlItem* GetNext();
    // Throws "XML item iterator has not been initialized." when there is no current item.
    MXmlItem* GetCurrent() const;

  private:
    MXmlItem* item_ = nullptr;
    MXmlItem* current_ = nullptr;
    MString name_;
    int index_ = -1;
  };

  // Walks the sub-items whose names begin with a prefix. Its owner sets the fields directly.
  class PrefixIterator {
  public:
    // The next sub-item whose first prefix-length characters equal the prefix, or null.
    MXmlItem* GetNext();

    MXmlItem* item = nullptr;
    MXmlItem* current = nullptr;
    MString prefix;
    int index = -1;
  };

  // Walks every descendant of an item, depth first in document order.
  class RecursiveIterator {
  public:
    struct QueueItem {
      MXmlItem* item;
      int index;  // sub-item last visited; -1 before the first
    };

    // Starts at the item, which becomes the current item (GetNext never returns it).
    void Reset(MXmlItem& item);
    // The next descendant, or null when the walk is over.
    MXmlItem* GetNext();
    // Throws "XML item iterator has not been initialized." when there is no current item.
    MXmlItem* GetCurrent() const;

  private:
    MList<QueueItem, MItemType::Value> stack_;
    MXmlItem* current_ = nullptr;
  };

  // A root: empty name and value.
  MXmlItem() = default;
  // A new item appended as the last sub-item of the parent, which owns it. Allocate it with new.
  MXmlItem(MXmlItem& parent, MString const& name);
  ~MXmlItem();

  // Replaces name, value, attributes and sub-items by deep copies of the other's; parent,
  // siblings and depth stay. The other item may lie inside this one's tree.
  MXmlItem& operator=(MXmlItem const& other);
  // Sets every attribute of the other item here and appends deep copies of its sub-items.
  MXmlItem& operator+=(MXmlItem const& other);

  MString const& GetName() const { return name_; }
  void SetName(MString const& name) { name_ = name; }
  // Whether the item bears the name, compared as names are (ignoring case and diacritics).
  bool IsNamed(MString const& name) const;
  MString const& GetValue() const { return value_; }
  void SetValue(MString const& value) { value_ = value; }
  // The attributes in ascending order of names. Unpacks packed attributes (LoadPacked).
  MList<MAttribute, MItemType::OwnedPointer> const& GetAttributes() const {
    if (packed_) Unpack();
    return attributes_;
  }

  // Attributes.
  // Replaces the value of the attribute of that name, or inserts a new one at its sorted place.
  void SetAttribute(MString const& name, MString const& value);
  void SetAttribute(MString const& name, int value);
  void SetAttribute(MString const& name, long long value);
  void SetAttribute(MString const& name, unsigned long long value);
  // General notation, twelve significant digits (0.1, 1e+20, 0.333333333333).
  void SetAttribute(MString const& name, double value);
  // Fixed notation, six decimals (0.500000).
  void SetAttribute(MString const& name, float value);
  // The value, or the default when there is no such attribute.
  MString GetAttribute(MString const& name, MString const& defaultValue) const;
  // Remembers the attribute found (or forgets the remembered one) for GetAttribute().
  bool HasAttribute(MString const& name);
  // The value of the attribute the last HasAttribute found; throws when there is none.
  MString GetAttribute() const;
  // Throws "Could not find required attribute ({0})." when absent.
  MString GetExistingAttribute(MString const& name) const;
  void DeleteAttribute(MString const& name);
  // The enumeration value T::ParseString gives for the attribute's text, or the default.
  template <class T>
  typename T::Enum GetAttributeEnum(MString const& name, typename T::Enum defaultValue) const {
    MString value;
    return FindValue(name, value) ? T::ParseString(value) : defaultValue;
  }

  // Sub-items.
  // The first sub-item with the name; a new last one of that name when there is none.
  MXmlItem* GetSubItem(MString const& name);
  // The first sub-item with the name, or null.
  MXmlItem* GetExistingSubItem(MString const& name) const;
  // The first sub-item with the name whose attribute has the value (compared like names), or null.
  MXmlItem* GetExistingSubItem(MString const& name, MString const& attributeName, MString const& attributeValue) const;
  // Throws "Could not find required subitem ({0})." when absent.
  MXmlItem* GetExistingSubItemOrException(MString const& name) const;
  // Remembers the first sub-item found (or forgets the remembered one) for GetSubItem().
  bool HasSubItem(MString const& name);
  // The sub-item the last HasSubItem found; throws when there is none.
  MXmlItem* GetSubItem() const;
  // Removes every direct sub-item with the name.
  void DeleteSubItems(MString const& name);
  // Appends every descendant with the name, depth first in document order; the list is not
  // emptied first and this item is never included.
  void GetListOfSubItemsAnyLevel(MString const& name, MPointerList<MXmlItem>& list) const;

  // Mixes the other item into this one, drawing from MRand::Global: the other's value, matching
  // sub-items (replaced, doubled, removed or merged recursively when `recursive` is set), its
  // remaining sub-items and its attributes are taken at random. Consumes the other item: every
  // matched sub-item is removed from it. The other item must not belong to this one's tree.
  void RandomMerge(MXmlItem& other, char recursive);

  // Binary values: the value holds the bytes as upper-case hexadecimal text, optionally
  // zlib-compressed first; the reader must know which.
  // The whole source stream (sought to its start).
  void SetValue(MStream& source, char compress);
  void SetValue(void const* data, int size, char compress);
  // Decodes the value into the buffer and returns the bytes delivered. When fewer than size bytes
  // are available: mode 0 throws "Value doesn't have correct format.", mode 1 returns the count,
  // mode 2 also zeroes the rest of the buffer. A corrupt value throws in mode 0; modes 1 and 2
  // zero the buffer and return 0.
  int GetValue(void* buffer, int size, char compressed, int mode) const;

  // Text form (io/MXmlText.cpp). Saving writes the line <?xml version="1.0" encoding="..."?> and
  // the tree, indented with tabs or compact; names are written as they are, values and attribute
  // values with the entities of MEscapeConvertor. An item with an empty name throws "XML entity
  // cannot have empty name.". The stream forms leave the stream open; the path forms write a new
  // file and rename it over the target only once it is complete.
  void Save(MStream& stream, char compact, MString const& encoding) const;
  void Save(MString const& path, char compact, MString const& encoding) const;
  // The compact text inside a zlib stream (level 9, with header and checksum).
  void SaveCompressed(MStream& stream, MString const& encoding) const;
  void SaveCompressed(MString const& path, MString const& encoding) const;
  // Replaces attributes, value and sub-items by the document's first element (its name included).
  // Reading stops at that element's end tag. A text without any element (an empty file too)
  // throws "The XML does not contain any elements." (0); one that ends before the element is
  // closed throws "Invalid file contents. The file ends inside an element." (256). Always true.
  bool Load(MStream& stream);
  void Load(MString const& path);
  // Load for a large tree that is mostly read: each element's attributes are kept packed in one
  // block (names as the tokenizer's kept literals, values as their characters), about a third of
  // what separate records take. Reading them keeps them packed; changing or listing them
  // (GetAttributes) unpacks that element's. An element whose names are not kept literals loads as
  // by Load.
  // With a memory bound of 0 or more, what the load builds is charged as it arrives, before it is
  // kept, at the costs below (without the blocks a kept name or an empty value does not take; a
  // packed block at its size): each attribute as it is read, each element, each run of text. A
  // tag's attribute records are given back once packed. Past the bound "Invalid file contents.
  // The text would need more memory than allowed." (256); the item holds what was built before.
  // Returns the most charged at once (0 without a bound).
  long long LoadPacked(MStream& stream, long long memory = -1);
  // The most a loaded element, attribute and byte of text cost (glibc, 64-bit), measured on trees
  // of empty elements, unique names and values and long values. An element: the item (128 bytes
  // with malloc's header), its slot in the parent's list at twice its size during the list's
  // growth (24), its name's and value's string blocks without their units (36 each). An attribute:
  // the record (32), its name's and value's blocks (36 each), its slots in the tokenizer's and the
  // item's lists and the sort's buffer (40). A byte: at most one UTF-16 unit, in a block rounded up
  // to a power of two (4).
  static constexpr long long ElementMemory = 240;
  static constexpr long long AttributeMemory = 160;
  static constexpr long long ByteMemory = 4;
  // A string's block without its units, and malloc's header: parts of the costs above.
  static constexpr long long StringBlockMemory = 36;
  static constexpr long long BlockHeaderMemory = 16;

  // What LoadCompressed may take from a text, kept while it is read: each block is counted as it
  // comes from the stream (inflated once, for deflated data), ahead of the tokenizer, so a refused
  // text has built no more than the bound lets through. -1 leaves a bound off.
  //   text    the most bytes of text, plain or inflated; past it "Invalid file contents. The text
  //           is longer than allowed." (256), at once for a plain stream that tells its size.
  //   memory  the most bytes of the estimate; past it "Invalid file contents. The text would need
  //           more memory than allowed." (256).
  // The estimate charges perElement for every "<" that can open an element (not one directly
  // followed by "/", "!" or "?"), perAttribute for every "=" and perByte for every byte. In every
  // encoding an element and an attribute each need a byte of that character of their own, and no
  // string holds more units than its bytes, so with the weights at least the tree's
  // own costs (the defaults) the estimate is at least what the tree takes.
  struct LoadBound {
    long long text = -1;
    long long memory = -1;
    long long perElement = ElementMemory;
    long long perAttribute = AttributeMemory;
    long long perByte = ByteMemory;
  };
  // Loads zlib-compressed text when the data start with a zlib header (then an error of the
  // inflater is the error), else plain text, within the bound. A refused text leaves the item
  // holding what was built before the refusal.
  void LoadCompressed(MStream& stream, LoadBound const& bound);
  // With a limit of 0 or more, a text (inflated or plain) longer than limit bytes throws "Invalid
  // file contents. The text is longer than allowed." (256).
  void LoadCompressed(MStream& stream, long long limit = -1);
  void LoadCompressed(MString const& path);

private:
  friend class MTree<MXmlItem>;
  // The loader's tree builder fills names, values and attribute lists directly.
  friend class MLibraryInternals::MXMLParser;

  // A parentless copy of the item's name, value and attributes.
  static MXmlItem* CopyNode(MXmlItem const& source);
  void ForgetSubItem(MXmlItem* child) {
    if (cachedSubItem_ == child) cachedSubItem_ = nullptr;
  }
  // One block: count, the remembered index (HasAttribute), whether the values are 16-bit units,
  // then the names, the end offsets of the values and the values' characters.
  struct Packed;
  // Load and LoadPacked; peak receives the most charged against the memory bound (-1: none).
  bool LoadText(MStream& stream, bool pack, long long memory = -1, long long* peak = nullptr);
  // Packs the attributes when every name is a kept literal and returns the block's bytes; the
  // records stay in the list for the caller to drop. 0 leaves them as they are.
  std::size_t Pack(MList<MAttribute, MItemType::OwnedPointer>& attributes);
  // Moves packed attributes into records, the remembered one with them.
  void Unpack() const;
  // Index of the packed attribute or -1.
  int FindPacked(MString const& name) const;
  MString PackedValue(int index) const;
  // Whether there is such an attribute, and its value.
  bool FindValue(MString const& name, MString& value) const;
  // Index of the attribute or -1; the attributes must not be packed.
  int FindAttributeIndex(MString const& name) const;
  MAttribute const* FindAttribute(MString const& name) const;
  // Index of the first sub-item with the name at or after start, or -1.
  int FindSubItemIndex(MString const& name, int start) const;
  // Empties attributes, value and sub-items and forgets the remembered elements; the name stays.
  // Loading starts with it.
  void EmptyContents();
  void CopyAttributesFrom(MXmlItem const& other);
  // operator= for an item that is neither this one nor in a line of descent with it.
  void AssignUnrelated(MXmlItem const& other);
  // Whether the other item is this one, one of its ancestors or one of its descendants.
  bool IsRelatedTo(MXmlItem const& other) const;

  MString name_;
  MString value_;
  // Reading unpacks nothing, so a walk over a packed tree stays small; the fields are mutable for
  // the const readers that must unpack (GetAttributes).
  mutable MList<MAttribute, MItemType::OwnedPointer> attributes_;
  mutable MAttribute* cachedAttribute_ = nullptr;
  // Null unless loaded packed and not changed since; then attributes_ is empty.
  mutable Packed* packed_ = nullptr;
  MXmlItem* cachedSubItem_ = nullptr;
};

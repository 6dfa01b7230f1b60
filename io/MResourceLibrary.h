#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "core/MBuffer.h"
#include "core/MList.h"
#include "core/MString.h"
#include "io/MIOForward.h"
#include "io/MMemoryStream.h"
#include "io/MXmlItem.h"

// Many small named resources (icons, cursors, images, nested libraries) in one block, named by an
// XML header. The layout, integers unsigned 32-bit little-endian: 0, the header size H, the data
// size D, H bytes of header (XML, plain or zlib-compressed) and D bytes of data. Entries of the
// header's "resources" element whose names begin with "resource" name a resource by "id",
// "offset" and "size" in the data block, and "compressed" when it is a zlib stream.
//
// A library loaded from a stream owns a copy of the data; one loaded from a memory stream reads
// the data where they lie, and that memory must outlive the library. Every entry must lie inside
// the data block, and no read ever leaves the block. One thread at a time; each resource serves
// one reader at a time.
class MResourceLibrary {
public:
  // One resource: a memory stream over its bytes in the library's data block, and an inflater
  // for a compressed one. Owned by the library.
  class Item {
  public:
    Item(MString const& id, MXmlItem* element, char compressed);
    Item(Item const&) = delete;
    Item& operator=(Item const&) = delete;
    ~Item();

    // The resource's bytes from the start: the memory stream, or an inflater over it for a
    // compressed resource. The stream belongs to the item; another call restarts it.
    MStream& GetStream();
    // The memory stream over the stored bytes, rewound. A compressed resource throws "Attempt to
    // attach compressed resource using memory-stream.".
    MMemoryStream& GetMemoryStream();

    MString const& GetId() const { return id_; }
    // The header element naming the resource (borrowed from the library's header).
    MXmlItem* GetElement() const { return element_; }
    bool IsCompressed() const { return compressed_ != 0; }

  private:
    friend class MResourceLibrary;

    MString id_;
    MMemoryStream memoryStream_;
    // Created when a compressed resource is first opened: its buffers are large.
    std::unique_ptr<MZLibStream> inflater_;
    MXmlItem* element_;
    char compressed_;
  };

  MResourceLibrary() = default;
  MResourceLibrary(MResourceLibrary const&) = delete;
  MResourceLibrary& operator=(MResourceLibrary const&) = delete;
  ~MResourceLibrary();

  // Reads a library from the stream's position, copying its data. Short reads throw "Could not
  // read required data from stream."; entries outside the data block throw "Resource library file
  // is corrupt.".
  void Load(MStream& stream);
  // Reads a library in place from the memory stream's position: nothing is copied, and the
  // stream's memory must outlive the library. The stream is left after the library.
  void Load(MMemoryStream& stream);
  // Reads the library file.
  void Load(MString const& path);
  // Writes the header (compact XML, compressed) and the data block.
  void Save(MStream& stream);
  // Drops the resources, the header's contents and the data block.
  void Clear();
  // Builds the resources from the header's "resources" element (created when missing).
  void DetectResources();

  // The resource with the id (ignoring case and diacritics), its memory stream rewound. Throws
  // "Cannot find requested resource ({0})." when there is none.
  Item* Get(MString const& id);
  // The same, or null when there is none.
  Item* GetIfExists(MString const& id);
  bool Exists(MString const& id) const;

  // The extension of library files.
  static constexpr char const* FileExt = "mrf";
  // The extension of style files.
  static constexpr char const* StyleFileExt = "mstyle";
  // Number of resources, and size of the data block in bytes.
  int GetCount() const { return resources_.GetCount(); }
  int GetDataSize() const { return data_.size; }
  // Whether the data block is read where it lies (loaded from a memory stream) rather than owned.
  bool IsInPlace() const { return data_.IsAttached(); }

  MXmlItem header;

private:
  // Loads the header from H bytes in memory.
  void LoadHeader(char const* bytes, int size);
  Item* Find(MString const& id) const;

  MList<Item, MItemType::OwnedPointer> resources_;
  // (HashNoCS of the id, position in resources_), sorted: Find compares only the entries whose
  // hash matches, in the library's order, so the first matching entry still wins.
  std::vector<std::pair<unsigned long long, int>> index_;
  MBufferData data_;
};

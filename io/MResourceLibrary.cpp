/*
 * Reads and writes a library of resources: three 4-byte numbers (the first is skipped on reading,
 * the others are the sizes of header and data), a compressed XML header and one data block.
 * Loading empties the library, parses the header, takes the data block and lets DetectResources
 * build the items, which are windows into that block and point at their header elements. Hence
 * header and data must outlive the items. Lookups go through an index sorted by the hash of the
 * id.
 */
#include "io/MResourceLibrary.h"

#include <algorithm>
#include <cstdlib>

#include "core/MError.h"
#include "core/MException.h"
#include "core/MLocale.h"
#include "io/MFileStream.h"
#include "io/MZLibStream.h"

namespace {

// Sizes are read in pieces of at most this many bytes, so that a header announcing more than the
// stream holds fails on the short read before it costs much memory.
constexpr int ReadPiece = 1 << 20;

unsigned ReadNumber(MStream& stream) {
  unsigned char bytes[4];
  MReadExactly(stream, bytes, 4);
  // Lowest byte first, whatever the machine's own order: 01 02 00 00 is 513. The top byte is made
  // unsigned before the shift, as from 128 on the result would not fit an int.
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<unsigned>(bytes[3]) << 24);
}

void WriteNumber(MStream& stream, unsigned value) {
  unsigned char const bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                  static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  stream.Write(bytes, 4);
}

// A size the library can hold in memory; larger ones cannot be there to read.
int CheckedSize(unsigned size) {
  if (size > 0x7fffffffu) MStream::ThrowOperatorError();
  return static_cast<int>(size);
}

// Frees owned bytes, forgets attached ones.
void Release(MBufferData& block) {
  if (!block.IsAttached()) std::free(block.bytes);
  block.bytes = nullptr;
  block.size = 0;
  block.flags = 0;
}

// Fills the block with exactly size bytes of the stream, growing it as the bytes arrive.
void ReadBlock(MStream& stream, MBufferData& block, int size) {
  Release(block);
  int have = 0;
  while (have < size) {
    int piece = size - have;
    // Beyond the first 1 MiB the step equals what has arrived, so the block doubles: 5 MiB are
    // taken by growing to 1, 2, 4 and then 5 MiB.
    int const step = have > ReadPiece ? have : ReadPiece;
    if (piece > step) piece = step;
    block.Allocate(have + piece);
    MReadExactly(stream, block.bytes + have, piece);
    have += piece;
  }
}

[[noreturn]] void ThrowCorrupt() { MThrow(0, "Resource library file is corrupt."); }

}  // namespace

// ---- items ----

MResourceLibrary::Item::Item(MString const& id, MXmlItem* element, char compressed)
    : id_(id), element_(element), compressed_(compressed) {}

MResourceLibrary::Item::~Item() {
  if (inflater_) {
    try {
      // Closed while memoryStream_, its source, still exists; a destructor must not throw, so a
      // failure to close ends here.
      inflater_->Close();
    } catch (MException const&) {}
  }
}

// Calls on one item hand out the same stream object, rewound, so an earlier reader of that item
// starts over too. The item owns the stream.
MStream& MResourceLibrary::Item::GetStream() {
  memoryStream_.Seek(0, MStream::Begin);
  if (!compressed_) return memoryStream_;
  if (!inflater_) inflater_ = std::make_unique<MZLibStream>(nullptr, 0, 100);
  inflater_->Reset(&memoryStream_, 0, 100);
  return *inflater_;
}

MMemoryStream& MResourceLibrary::Item::GetMemoryStream() {
  if (compressed_) MThrowText(MString("Attempt to attach compressed resource using memory-stream."), 0);
  memoryStream_.Seek(0, MStream::Begin);
  return memoryStream_;
}

// ---- the library ----

MResourceLibrary::~MResourceLibrary() {
  // The items go first, as their streams are attached to the data block.
  resources_.Clear(false, true);
  Release(data_);
}

void MResourceLibrary::Clear() {
  resources_.Clear(false, true);
  index_.clear();
  // Saved before the header is replaced, so that the root's name survives.
  MString const name = header.GetName();
  header = MXmlItem();
  header.SetName(name);
  Release(data_);
}

void MResourceLibrary::LoadHeader(char const* bytes, int size) {
  MMemoryStream headerStream;
  // Only read: the header's bytes may lie in read-only memory.
  headerStream.Attach(const_cast<char*>(bytes), size);
  header.LoadCompressed(headerStream);
}

void MResourceLibrary::Load(MStream& stream) {
  Clear();
  ReadNumber(stream);
  int const headerSize = CheckedSize(ReadNumber(stream));
  int const dataSize = CheckedSize(ReadNumber(stream));
  MBufferData headerBytes;
  ReadBlock(stream, headerBytes, headerSize);
  LoadHeader(headerBytes.bytes, headerSize);
  ReadBlock(stream, data_, dataSize);
  DetectResources();
}

// Takes the data block without copying it, so the stream's memory must stay in place until the
// library is cleared, reloaded or destroyed.
void MResourceLibrary::Load(MMemoryStream& stream) {
  Clear();
  ReadNumber(stream);
  unsigned const headerSize = ReadNumber(stream);
  unsigned const dataSize = ReadNumber(stream);
  // The blocks must lie inside the stream's memory: nothing beyond it is ever read.
  long long const available = stream.GetSize() - stream.GetPosition();
  // Widened before adding: as 32-bit numbers 0xffffffff and 2 would sum to 1 and pass.
  if (static_cast<long long>(headerSize) + dataSize > available) MStream::ThrowOperatorError();
  char const* const start = stream.GetCurPtr();
  LoadHeader(start, static_cast<int>(headerSize));
  if (dataSize > 0) data_.Attach(const_cast<char*>(start + headerSize), static_cast<int>(dataSize));
  stream.Seek(static_cast<long long>(headerSize) + dataSize, MStream::Current);
  DetectResources();
}

void MResourceLibrary::Load(MString const& path) {
  MFileStream file(path, OpenRead);
  // This picks the copying overload, so the data stays available after the file closes on return.
  Load(file);
}

void MResourceLibrary::Save(MStream& stream) {
  // Compressed in memory first, because its size is written before it.
  MMemoryStream headerStream;
  header.SaveCompressed(headerStream, MString("utf-8"));
  int const headerSize = static_cast<int>(headerStream.GetSize());
  WriteNumber(stream, 0);
  WriteNumber(stream, static_cast<unsigned>(headerSize));
  WriteNumber(stream, static_cast<unsigned>(data_.size));
  if (headerSize > 0) stream.Write(headerStream.GetBuffer().GetBytes(), headerSize);
  if (data_.size > 0) stream.Write(data_.bytes, data_.size);
}

void MResourceLibrary::DetectResources() {
  resources_.Clear(false, true);
  index_.clear();
  // Sorted however the walk ends: a corrupt entry leaves the ones before it findable.
  struct SortIndex {
    std::vector<std::pair<unsigned long long, int>>& index;
    ~SortIndex() { std::sort(index.begin(), index.end()); }
  } const sortIndex{index_};
  MXmlItem::PrefixIterator entries;
  entries.item = header.GetSubItem(MString("resources"));
  entries.prefix = MString("resource");
  while (MXmlItem* entry = entries.GetNext()) {
    MString const id = entry->GetExistingAttribute(MString("id"));
    char const compressed = static_cast<char>(
        MLocale::StringToInteger(entry->GetAttribute(MString("compressed"), MString("0")), 10) & 0xFF);
    long long const offset = MLocale::StringToInteger(entry->GetExistingAttribute(MString("offset")), 10);
    long long const size = MLocale::StringToInteger(entry->GetExistingAttribute(MString("size")), 10);
    // An entry reaching outside the data block would hand out memory that is not the library's.
    if (offset < 0 || size < 0 || offset > data_.size || size > data_.size - offset) ThrowCorrupt();
    auto item = std::make_unique<Item>(id, entry, compressed);
    if (size > 0) item->memoryStream_.Attach(data_.bytes + offset, static_cast<int>(size));
    resources_.Add(item.get());
    // Held until Add has succeeded, so that a throwing Add does not leak the item.
    item.release();
    index_.emplace_back(MLocale::HashNoCS(id), resources_.GetCount() - 1);
  }
}

MResourceLibrary::Item* MResourceLibrary::Find(MString const& id) const {
  // Positions start at 0, so -1 sorts before the entries of this hash, and of duplicate ids the
  // one loaded first is found.
  std::pair<unsigned long long, int> const first(MLocale::HashNoCS(id), -1);
  for (auto at = std::lower_bound(index_.begin(), index_.end(), first); at != index_.end() && at->first == first.first;
       ++at) {
    Item* const item = resources_[at->second];
    // Different ids can share a hash, so the text decides.
    if (MLocale::CompareStringsNoCS(item->id_, id) == 0) return item;
  }
  return nullptr;
}

MResourceLibrary::Item* MResourceLibrary::Get(MString const& id) {
  Item* item = GetIfExists(id);
  if (!item) MThrow(0, "Cannot find requested resource ({0}).", id);
  return item;
}

// Rewinding moves the item's shared position, so a reader still using its memory stream starts
// over; Exists leaves the position alone.
MResourceLibrary::Item* MResourceLibrary::GetIfExists(MString const& id) {
  Item* item = Find(id);
  if (item) item->memoryStream_.Seek(0, MStream::Begin);
  return item;
}

bool MResourceLibrary::Exists(MString const& id) const { return Find(id) != nullptr; }

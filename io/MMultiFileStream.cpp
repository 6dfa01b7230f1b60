#include "io/MMultiFileStream.h"

#include <memory>
#include <string>

#include "core/MAssert.h"
#include "core/MError.h"
#include "core/MException.h"
#include "core/MLocale.h"
#include "core/MStringFormatter.h"
#include "io/MFile.h"
#include "io/MFileSystem.h"
#include "io/MMD5Stream.h"
#include "io/MPathFormat.h"

char const* const MMultiFileStream::IndexRootName = "MultiFile";

namespace {

[[noreturn]] void ThrowFileNotFound(MString const& name) { MThrow(0, "Could not find file {0}.", name); }

// Opens the part read-only, refusing a link standing at its name: the object opened must be the
// one the name itself holds.
bool OpenPartWithoutLink(MMultiFileStream::Item& item, MString const& path) {
  item.Open(path, MSet<unsigned char>(OpenRead));
  // The object opened must be the one checked: no link was swapped in between.
  return MFileSystem::IsStillAt(item.GetDescriptor(), MFile::GetCorrectPath(path));
}

}  // namespace

MMultiFileStream::~MMultiFileStream() {
  try {
    MMultiFileStream::Close();
  } catch (MException&) {}
}

void MMultiFileStream::Open(MString const& indexPath) {
  Close();
  mode_ = 0;
  currentPart_ = 0;
  offsetInPart_ = 0;
  // Parts are looked for from the index's folder, so a relative index path is made absolute.
  indexPath_ = MFile::GetCorrectPath(indexPath);
  index_.Load(indexPath_);
  partSize_ = static_cast<int>(MLocale::StringToInteger(index_.GetExistingAttribute(MString("PartSize")), 10));
  MString const rootFolder = MPathFormat<0>::ExtractPath(indexPath_);
  for (int i = 0; i < index_.GetSubItemCount(); ++i) {
    MXmlItem* element = index_.GetSubItemAt(i);
    if (!element->IsNamed(MString("File"))) continue;
    MString const name = element->GetExistingAttribute(MString("Name"));
    // The index comes with the payload and the installer runs as root: a part's name must stay
    // below the folders it is looked for in.
    if (!MFile::IsValidStoredName(name)) ThrowFileNotFound(name);
    MString folder = rootFolder;
    MString path;
    for (;;) {
      path = MPathFormat<0>::AppendPath(folder, name);
      if (MFile::IsFile(path)) break;
      folder = MPathFormat<0>::ExtractPath(folder);
      if (folder.GetLength() < 2) ThrowFileNotFound(name);
    }
    auto* item = new Item;
    parts_.Add(item);
    item->element = element;
    if (!OpenPartWithoutLink(*item, path)) ThrowFileNotFound(name);
    item->partPath = item->GetPath();
  }
}

void MMultiFileStream::Create(MString const& indexPath, MString const& partPathPrefix, int partSize) {
  Close();
  // With no room in a part, every write would create parts without end.
  if (partSize < 1) MThrowText(MString("Invalid part size of a multistream."), 0);
  indexPath_ = indexPath;
  partPathPrefix_ = partPathPrefix;
  partSize_ = partSize;
  index_.SetName(MString(IndexRootName));
  index_.SetAttribute(MString("PartSize"), partSize);
  mode_ = 1;
  currentPart_ = -1;
  offsetInPart_ = 0;
}

bool MMultiFileStream::TestPart(int index) {
  M_ASSERT(index >= 0 && index < parts_.GetCount(), "part index out of range");
  Item& part = *parts_[index];
  long long const expected = MLocale::StringToInteger(part.element->GetAttribute(MString("Size"), MString()), 10);
  if (part.GetSize() != expected) return false;
  MString const digest = DigestOf(part);
  // Hashing moved the file; the stream's current part must go on reading where it stood.
  if (index == currentPart_) part.Seek(offsetInPart_, Begin);
  part.checked = MLocale::CompareStringsNoCS(digest, part.element->GetAttribute(MString("MD5"), MString())) == 0;
  return part.checked;
}

bool MMultiFileStream::CopyAndTestPart(int index, MFileStream& copy) {
  M_ASSERT(index >= 0 && index < parts_.GetCount(), "part index out of range");
  Item& part = *parts_[index];
  part.Seek(0, Begin);
  MMD5Stream md5;
  constexpr int kBlock = 1 << 20;
  std::unique_ptr<char[]> block = std::make_unique_for_overwrite<char[]>(kBlock);
  long long size = 0;
  for (;;) {
    int const n = part.Read(block.get(), kBlock);
    if (n <= 0) break;
    copy.Write(block.get(), n);
    md5.Write(block.get(), n);
    size += n;
  }
  md5.Finalize();
  // From here on the part is the copy: the original may change, the copy cannot.
  part.OpenDuplicate(copy);
  if (index == currentPart_) part.Seek(offsetInPart_, Begin);
  long long const expected = MLocale::StringToInteger(part.element->GetAttribute(MString("Size"), MString()), 10);
  part.checked = size == expected &&
                 MLocale::CompareStringsNoCS(md5.GetHash(), part.element->GetAttribute(MString("MD5"), MString())) == 0;
  return part.checked;
}

MString MMultiFileStream::DigestOf(Item& part) {
  part.Seek(0, Begin);
  MMD5Stream md5;
  part.CopyToLarge(md5);
  md5.Finalize();
  return md5.GetHash();
}

void MMultiFileStream::CreatePart(int index) {
  auto* item = new Item;
  parts_.Add(item);
  item->element = new MXmlItem(index_, MString("File"));
  MString path = partPathPrefix_;
  path << MLocale::IntegerToString(static_cast<long long>(index) + 1, 10, 0, MChar('0')) << ".cab";
  item->element->SetAttribute(MString("Name"), MPathFormat<0>::ExtractFileName(path));
  // Read access too: Close digests what was written.
  item->Open(path, MSet<unsigned char>(OpenRead | OpenWrite | OpenCreate));
  item->partPath = item->GetPath();
  item->checked = true;
}

void MMultiFileStream::Write(void const* data, int size) {
  if (mode_ != 1) MThrowText(MString("Invalid operation (writing to a read-only multistream)."), 0);
  char const* bytes = static_cast<char const*>(data);
  while (size > 0) {
    if (currentPart_ >= 0) {
      long long const room = partSize_ - offsetInPart_;
      int const count = room < size ? static_cast<int>(room) : size;
      if (count > 0) {
        parts_[currentPart_]->Write(bytes, count);
        offsetInPart_ += count;
        size -= count;
        bytes += count;
      }
      if (size == 0) break;
    }
    ++currentPart_;
    offsetInPart_ = 0;
    if (currentPart_ < parts_.GetCount())
      parts_[currentPart_]->Seek(0, Begin);
    else
      CreatePart(currentPart_);
  }
}

int MMultiFileStream::Read(void* data, int size) {
  if (parts_.GetCount() == 0 || size <= 0) return 0;
  char* bytes = static_cast<char*>(data);
  int total = 0;
  for (;;) {
    // A part that does not match its index is never served, whether or not the caller tested it.
    if (mode_ == 0 && !parts_[currentPart_]->checked && !TestPart(currentPart_)) {
      MThrow(0, "Part {0} of a multistream is damaged.",
             parts_[currentPart_]->element->GetAttribute(MString("Name"), MString()));
    }
    int const count = parts_[currentPart_]->Read(bytes, size);
    offsetInPart_ += count;
    total += count;
    if (count == size || currentPart_ == parts_.GetCount() - 1) return total;
    ++currentPart_;
    offsetInPart_ = 0;
    parts_[currentPart_]->Seek(0, Begin);
    bytes += count;
    size -= count;
  }
}

void MMultiFileStream::Seek(long long offset, SeekOrigin origin) {
  long long target;
  switch (origin) {
    case Begin:
      target = offset;
      break;
    case End:
      target = GetSize() + offset;
      break;
    case Current:
      target = GetPosition() + offset;
      break;
    default:
      ThrowInvalidSeekOrigin();
  }
  // Before the start no part could take the position; keep the stream where it was.
  if (target < 0) MThrow(256, "Could not perform file seek.");
  long long remaining = target;
  for (int i = 0; i < parts_.GetCount(); ++i) {
    long long const size = parts_[i]->GetSize();
    if (size >= remaining) {
      currentPart_ = i;
      offsetInPart_ = remaining;
      parts_[i]->Seek(remaining, Begin);
      return;
    }
    remaining -= size;
  }
  currentPart_ = parts_.GetCount() > 0 ? parts_.GetCount() - 1 : 0;
  MThrow(256, "Could not perform file seek.");
}

long long MMultiFileStream::GetPosition() const {
  long long position = offsetInPart_;
  for (int i = 0; i < currentPart_ && i < parts_.GetCount(); ++i) position += parts_[i]->GetSize();
  return position;
}

long long MMultiFileStream::GetSize() const {
  long long size = 0;
  for (int i = 0; i < parts_.GetCount(); ++i) size += parts_[i]->GetSize();
  return size;
}

bool MMultiFileStream::Eof() const {
  if (parts_.GetCount() == 0) return true;
  if (currentPart_ < parts_.GetCount() - 1) return false;
  return parts_[parts_.GetCount() - 1]->Eof();
}

void MMultiFileStream::Flush() {
  for (int i = 0; i < parts_.GetCount(); ++i) parts_[i]->Flush();
}

void MMultiFileStream::Close() {
  // The parts and the index are released whether or not the written index could be saved.
  struct Release {
    MMultiFileStream& stream;
    ~Release() {
      MString const name = stream.index_.GetName();
      stream.parts_.Clear(false, true);
      stream.index_ = MXmlItem();
      stream.index_.SetName(name);
      stream.mode_ = -1;
    }
  } release{*this};
  if (mode_ != 1) return;
  for (int i = 0; i < parts_.GetCount(); ++i) {
    Item& part = *parts_[i];
    part.element->SetAttribute(MString("Size"), part.GetSize());
    part.element->SetAttribute(MString("MD5"), DigestOf(part));
  }
  index_.Save(indexPath_, 0, MString("utf-8"));
}

#pragma once

#include "core/MList.h"
#include "core/MString.h"
#include "io/MFileStream.h"
#include "io/MXmlItem.h"

// A sequence of part files seen as one stream. An XML index lists the parts in order: its root
// carries "PartSize" (the size of every part but the last), and one "File" element per part
// carries "Name" (a file name or a relative path below the index's folder, or below one of the
// folders above it), "Size" and "MD5".
//
// Reading: Open the index, then read and seek across part boundaries as in one file. A part is
// read only once it passed its size and MD5 check (TestPart, or the check Read makes when it first
// reads from the part); one that fails throws "Part {0} of a multistream is damaged." naming it. Writing: Create, Write
// (the data is cut into parts named prefix + 1 ... n +
// ".cab"), then Close fills in each part's size and digest and saves the index. The stream owns
// its parts and the index tree. One thread at a time.
class MMultiFileStream : public MStream {
public:
  // One part: its file and the index element that describes it (owned by the index).
  class Item : public MFileStream {
  public:
    MXmlItem* element = nullptr;
    // The part passed its size and MD5 check (or was written by this stream).
    bool checked = false;
    // The path the part was opened on, also once it is read from a copy.
    MString partPath;
  };

  // The root element's name of an index written by the stream.
  static char const* const IndexRootName;  // "MultiFile"

  MMultiFileStream() = default;
  // Closes as Close does; a failure to save a written index is dropped here, so callers that
  // must know close explicitly.
  ~MMultiFileStream() override;

  // Closes a previous use, reads the index and opens every part for reading. A part named by an
  // absolute path or with a ".." step, or found neither beside the index nor in a folder above
  // it (the root excepted), throws "Could not find file {0}." naming it. Parts are opened without
  // following a link at their own name, so that a link planted there cannot stand for a part.
  void Open(MString const& indexPath);
  // Closes a previous use and starts writing: parts will be created as partPathPrefix + n +
  // ".cab" and the index saved to indexPath on Close. A part size below 1 throws "Invalid part
  // size of a multistream." and leaves the stream closed.
  void Create(MString const& indexPath, MString const& partPathPrefix, int partSize);
  // Whether the part's size and MD5 match its "Size" and "MD5" (any case). Leaves that part at
  // its end unless it is the current part: the stream reads on where it stood. The index must be
  // below GetPartCount.
  bool TestPart(int index);
  // TestPart on a private copy: copies the part from its start into copy (an empty file open for
  // reading and writing, which the caller may close afterwards), hashing the bytes on the way, and
  // reads the part from the copy from then on, so that what was checked is what is read. Read and
  // write errors throw.
  bool CopyAndTestPart(int index, MFileStream& copy);
  // The descriptor of the part's open file; the index must be below GetPartCount.
  int GetPartDescriptor(int index) { return parts_[index]->GetDescriptor(); }
  int GetPartCount() const { return parts_.GetCount(); }
  // The path the part's file was opened on; the index must be below GetPartCount.
  MString const& GetPartPath(int index) { return parts_[index]->partPath; }

  // Throws "Invalid operation (writing to a read-only multistream)." unless writing.
  void Write(void const* data, int size) override;
  // Crosses part boundaries; fewer bytes than asked only at the end of the last part.
  int Read(void* data, int size) override;
  // A target before the start or past the total size throws "Could not perform file seek."
  // (code 256); a target past the end leaves the stream at the last part. A target on a boundary
  // lands at the end of the earlier part.
  void Seek(long long offset, SeekOrigin origin) override;
  long long GetPosition() const override;
  long long GetSize() const override;
  bool Eof() const override;
  void Flush() override;
  bool IsOpen() const override { return mode_ >= 0; }
  // Writing: sets every part's "Size" and "MD5" and saves the index ("utf-8"). Always: closes
  // the parts and empties the index (its name stays).
  virtual void Close();

private:
  // Opens part number index + 1 for writing, as a new file.
  void CreatePart(int index);
  static MString DigestOf(Item& part);

  int mode_ = 0;
  MXmlItem index_;
  MString indexPath_;
  MList<Item, MItemType::OwnedPointer> parts_;
  MString partPathPrefix_;
  int partSize_ = 0;
  int currentPart_ = 0;
  long long offsetInPart_ = 0;
};

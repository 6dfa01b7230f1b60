#pragma once

#include <memory>

#include "io/MFileStream.h"
#include "io/MSizeStream.h"
#include "io/MXmlItem.h"

// One file of a large resource library: a window of the file's size over the archive, or over a
// decompressor reading the archive. It owns the decompressor and, for a duplicated window, the
// archive file it reads through. Unlike a bare MSizeStream it never ends early: when the data
// behind it runs out before the window's end, Read throws "Could not read required data from
// stream." (code 256). A compressed file must also end where the window does: the read that
// reaches the window's end throws "Source compressed stream has invalid content." (or the
// decompressor's error for a stream cut short) when the stream goes on or lacks its end. One
// thread at a time.
class MLargeResourceLibraryStream : public MSizeStream {
public:
  // The window starts at the inner stream's current position. The inner stream is the archive
  // stream (shared, or `duplicate`), `decompressor`, which reads the archive through `readAhead`,
  // or `readAhead` itself, a block of the archive read before. Every stream given here (each may
  // be null) is owned.
  MLargeResourceLibraryStream(MStream* inner, long long size, MStream* decompressor, MStream* readAhead,
                              MFileStream* duplicate);
  ~MLargeResourceLibraryStream() override;

  // Returns min(size, bytes left in the window); a window at its end gives 0.
  int Read(void* data, int size) override;

private:
  void CheckDecompressorEnd();

  bool endChecked_ = false;
  // Destroyed in reverse order: each stream before the one it reads.
  std::unique_ptr<MFileStream> duplicate_;
  std::unique_ptr<MStream> readAhead_;
  std::unique_ptr<MStream> decompressor_;
};

// A large archive: files stored back to back, then an XML header naming each file's
// "filestart" and "filesize", then a 28-byte trailer (MD5 of the header text, the stored header
// size as 64 bits, flags as 32 bits, little-endian). Flag 1: every file is its own compressed
// stream; flag 2: the header is compressed; flag 4: the compressor is bzip2, else zlib. Only
// the trailer and the header (at most 2 MiB stored; inflated, at most what such a header of file
// names holds, see MaxInflatedHeaderSize; its tree at most kMaxHeaderMemory) are read into memory;
// files are read as windows over the archive.
//
// Small files stored one after the other are read from the shared stream a block at a time (at
// most kBlockSize, the first blocks of a run smaller) and served from memory: a file read on its
// own, or not wholly in what the block read got, reads the archive itself as before.
//
// The library borrows the stream given to Load, which must stay open while windows are read; a file
// stream keeps its own position from then on (MFileStream::KeepOwnPosition).
// Windows over that shared stream must be read one after the other, each to its end before the
// next GetFile; duplicated windows read through their own handle of `file` and may be read side
// by side. The library itself is not locked.
class MLargeResourceLibrary {
public:
  // The most header bytes stored.
  static constexpr long long kMaxHeaderSize = 0x200000;
  // A compressed header inflates to at most this many times its stored size, and never less than
  // kMaxInflatedHeaderSize: the builder's headers of file names reach about 16 (zlib) and 27
  // (bzip2), so every header the format holds loads, while a stored header of a few bytes cannot
  // claim gigabytes of memory.
  static constexpr long long kMaxHeaderRatio = 32;
  static constexpr long long kMaxInflatedHeaderSize = 16ll << 20;
  static long long MaxInflatedHeaderSize(long long stored) {
    return stored * kMaxHeaderRatio > kMaxInflatedHeaderSize ? stored * kMaxHeaderRatio : kMaxInflatedHeaderSize;
  }
  // The most the header's tree may take, charged as the parse builds it (MXmlItem::LoadPacked):
  // the inflated size alone let a header of tiny elements claim gigabytes. The builder's largest
  // header (720,000 files in folders of 100, at the stored bound) is charged about 190 MiB.
  static constexpr long long kMaxHeaderMemory = 256ll << 20;
  // The largest block read for small files, the first block of a run of them, and the largest
  // file served from a block: a larger one is read straight into its reader's buffer.
  static constexpr int kBlockSize = 1 << 20;
  static constexpr int kFirstBlockSize = 64 << 10;
  static constexpr int kBlockFileLimit = 64 << 10;

  MLargeResourceLibrary() = default;
  MLargeResourceLibrary(MLargeResourceLibrary const&) = delete;
  MLargeResourceLibrary& operator=(MLargeResourceLibrary const&) = delete;

  // Reads and checks the trailer and the header. Throws "Invalid large resource library
  // format." for a bad trailer or an oversized header, "Resource library file is corrupt." when
  // the header text does not match its digest, "Invalid file contents. The text would need more
  // memory than allowed." for a tree past kMaxHeaderMemory, and the stream, codec and XML errors.
  // After a failure the header must not be used.
  void Load(MStream& stream);
  // A new window over the file the element describes; give it back through ReleaseFile.
  // Duplicating needs the archive to have been loaded from `file` ("Cannot duplicate nonfile
  // stream." otherwise). An element without "filestart" or "filesize" throws "Could not find
  // required attribute ({0})."; values that are negative or reach past the archive's data throw
  // "Invalid large resource library format.", as does a "name" that MFile::IsValidStoredName refuses.
  // A duplicated window reads the open archive file itself at a position of its own.
  MLargeResourceLibraryStream* GetFile(MXmlItem& element, char duplicate);
  // Destroys a window from GetFile; null is ignored. The element is not used.
  void ReleaseFile(MXmlItem& element, MStream* stream);

  // The loaded header tree, read from the inflating text as it comes, its elements' attributes
  // packed (MXmlItem::LoadPacked): a header of many files stays small while it is walked.
  MXmlItem header;
  // The library's own archive file: open it on the archive and pass it to Load to allow
  // duplicated windows.
  MFileStream file;

private:
  // A window over the block, when the file lies next to the one before and wholly in the block
  // (read when needed); null to read the archive.
  MLargeResourceLibraryStream* FromBlock(long long start, long long size);

  MStream* data_ = nullptr;
  char fileCompression_ = 0;
  char bzip2_ = 0;
  // Where the file data end: the header's first byte.
  long long dataEnd_ = 0;
  // The last block read, shared with the windows over it (read into again once none is left), and
  // where it starts; where the last plain window over the shared stream ended, and the size of the
  // next block of this run.
  struct Block {
    std::unique_ptr<char[]> bytes;
    long long size = 0;
    long long capacity = 0;
  };
  std::shared_ptr<Block> block_;
  long long blockStart_ = 0;
  long long nextStart_ = -1;
  int blockSize_ = 0;
};

#pragma once

#include "core/MSet.h"
#include "core/MString.h"
#include "io/MFile.h"
#include "io/MStream.h"

// MFileStream, declared further down after the helpers it needs:
//
// The framework's file stream: a regular file opened by path, with 64-bit positions.
//
// The path is corrected (MFile::GetCorrectPath) and kept after Close, so Open with an empty path
// reopens the same file. Reading opens only a regular file and never blocks on a FIFO; with
// OpenNoLink it also refuses a link at the last step. Writing never goes through a symbolic link at the path: OpenCreate
// deletes what is there and creates a new file exclusively, and OpenWrite refuses a link.
// Failures throw MException: 257 for opening ("File \"{0}\" could not be open. Make sure it
// exists." / "... could not be created. ..."), 256 for transfers and seeks, 258 for any use while
// closed ("File stream is not initialized."). One thread at a time.

// Open mode flags of the file streams (an MSet<unsigned char>). Callers use OpenRead,
// OpenWrite (an existing file, written in place from offset 0) and OpenWrite | OpenCreate (a new,
// empty file; an existing one is deleted first).
enum MFileOpenMode : unsigned char {
  OpenRead = 1,
  OpenWrite = 2,   // with OpenRead: reading and writing
  OpenCreate = 4,  // only meaningful with OpenWrite
  OpenNoLink = 8,  // reading: a link at the path's last step is refused, not followed
};

class MFileStream : public MStream {
public:
  // A closed stream without a path; Open gives it one.
  MFileStream() = default;
  MFileStream(MString const& path, MSet<unsigned char> mode);
  ~MFileStream() override;

  // Closes the stream, then opens (or creates) the file.
  void Open(MString const& path, MSet<unsigned char> mode);
  // Open(path, OpenWrite | OpenCreate) for an entry (one step) of a held folder, made relative to
  // the folder's descriptor without a walk from the root; the path is the folder's joined with name.
  void Create(MFile::HeldFolder const& folder, MString const& name, int mode = 0644);
  // Create where nothing stands at the name yet (not even a link); false, and closed, when
  // something does or the file cannot be made. Never throws. mode: the new file's mode before the
  // umask.
  bool CreateNew(MFile::HeldFolder const& folder, MString const& name, int mode = 0644);
  // Opens the file for writing at its end; a file that does not exist is created. An existing
  // file that cannot be opened is reported, never replaced.
  void Append(MString const& path);
  // Harmless when closed.
  virtual void Close();

  void Write(void const* data, int size) override;
  // Write without the exception, for a thread that must not build texts: 0, or why the write
  // failed (the system's errno; ENOSPC where the system wrote nothing and said no more).
  int TryWrite(void const* data, std::size_t size);
  // Fewer bytes than asked only at the end of the file.
  int Read(void* data, int size) override;
  // Origins other than Current and End count from the start.
  void Seek(long long offset, SeekOrigin origin) override;
  long long GetPosition() const override;
  // Hands the written data to the disk.
  void Flush() override;
  // The position has reached the size the file had when it was opened.
  bool Eof() const override;
  // The file ends at the current position.
  void Truncate() override;
  long long GetSize() const override;
  bool IsOpen() const override { return open_; }
  // Opens a new, empty file without a name in folder, for reading and writing, readable and
  // writable by its owner only: no other process can open it by a path, and it is gone once
  // closed, however the process ends. The folder is reached without following a planted link.
  // Throws "File \"{0}\" could not be created. ..." (257) naming the folder.
  void OpenTemporary(MString const& folder);
  // Opens this stream, for reading, on the file source has open (not on its path: what stands at
  // the path now may be another file), with a position of its own starting at 0.
  void OpenDuplicate(MFileStream const& source);
  // From here until Close, reads and writes go to a position of the stream's own (no seek reaches
  // the system): for a file read at many places that no other handle moves.
  void KeepOwnPosition();
  // The system's descriptor while open (-1 when closed); for the file functions of io/.
  int GetDescriptor() const { return fd_; }
  // The corrected path of the last Open (kept after Close).
  MString const& GetPath() const { return path_; }

private:
  void CheckOpen() const;
  bool CreateIn(MFile::HeldFolder const& folder, MString const& name, bool replace, int mode);

  MString path_;
  int fd_ = -1;
  bool open_ = false;
  long long sizeAtOpen_ = 0;
  // A duplicate shares its open file with the source: it reads at its own position instead of the
  // shared one. So does a stream told to keep its own.
  bool positional_ = false;
  long long position_ = 0;
};

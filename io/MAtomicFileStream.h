#pragma once

#include <string>

#include "core/MString.h"
#include "io/MStream.h"

// Writes a file so that its path shows either the old contents or the complete new ones, never a
// truncated mix: the bytes go to a new temporary file in the target's folder (mode 0644 before the
// umask, created exclusively, never through a link at any step), and Commit syncs it to the disk and renames
// it over the target. A stream destroyed without Commit removes its temporary file and leaves the
// target as it was. A link at the target is replaced, not followed. One thread at a time.
//
// Failures throw MException: 257 when the file cannot be created or put in place ("File \"{0}\"
// could not be created. ..."), 256 when writing fails (MWriteFailure::Text: the cause the system
// gave), both naming the target.
class MAtomicFileStream : public MStream {
public:
  explicit MAtomicFileStream(MString const& path);
  ~MAtomicFileStream() override;

  void Write(void const* data, int size) override;
  long long GetPosition() const override { return written_; }
  long long GetSize() const override { return written_; }
  bool IsOpen() const override { return fd_ >= 0; }

  // Syncs the new file and puts it in the target's place; the stream is closed afterwards.
  // Without synced the syncs are left out: readers and a later run still find the old or the
  // whole new contents, whatever happens to the writer, but a crash of the machine may lose the
  // change (for a state saved very often, where a sync each time would cost more than the loss).
  void Commit(bool synced = true);

private:
  // Closes and removes the temporary file.
  void Discard();

  MString path_;
  std::string systemTarget_;  // normalized
  std::string targetName_;
  std::string tempName_;
  int folder_ = -1;  // the target's folder, opened without following a planted link
  int fd_ = -1;
  long long written_ = 0;
};

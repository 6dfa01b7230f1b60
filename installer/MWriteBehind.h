#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/MString.h"

class MFileStream;

// Installing, the data of small files and the log's text go to disk on a thread of their own, in
// the order they are queued, while the processing reads and makes the next files. A failed write
// drops what was queued after it, as a run that stops there never writes it, until the processing
// has taken the failure; the log still gets its text up to the failed file's lines and the failure's
// own line. The thread writes through descriptors opened before: it acts with the rights they were
// opened with, and builds no texts. What it has written comes back to be filled again, so that the
// processing's thread alone allocates and frees.
class MWriteBehind {
public:
  // A file made and read by the processing, to be written and closed.
  struct File {
    std::unique_ptr<MFileStream> target;  // open, its mode set
    // size bytes of data, read into a block kept from file to file: nothing is zeroed first.
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::size_t capacity = 0;
    // The file the user knows, told by a failure: it shares the processing's text, so the thread
    // only swaps it (a copy or a release there would change a count that is not shared safely
    // between threads).
    MString path;
    // Where the file's lines end in the log's text, counted over all text queued: a failed write
    // logs the text up to here, then its own line.
    std::size_t logEnd = 0;

    // Room for size bytes, to be filled.
    char* Resize(std::size_t newSize) {
      if (newSize > capacity) {
        data = std::make_unique_for_overwrite<char[]>(newSize);
        capacity = newSize;
      }
      size = newSize;
      return data.get();
    }
  };

  // What is queued waits while this much is queued (as much again may be in writing). Deep
  // enough that neither thread waits for the other within a time slice: on cores that other work
  // shares, each wait costs the sleeper a turn of the scheduler.
  static constexpr std::size_t MaxQueuedFiles = 128;
  static constexpr std::size_t MaxQueuedBytes = std::size_t(8) << 20;
  // An idle thread is woken for this many items (or a wait): a wake for each small file would
  // cost more than its write.
  static constexpr std::size_t WakeBatch = 32;
  // A block larger than this is freed when it comes back, as the item that carried it is filled
  // again: the block handed back to be filled stays small. Until then the item keeps the block of
  // the last file it carried, whatever its size (the processing's are up to its WriteBehindLimit),
  // and there are up to twice MaxQueuedFiles items, those queued and those in writing.
  static constexpr std::size_t MaxKeptBlock = std::size_t(64) << 10;
  // The log's own line for a file whose write failed.
  static constexpr char const* FailedFileLine = "Error writing the file\n";

  explicit MWriteBehind(MFileStream& log);
  // Writes what is queued (nothing after a failure not taken), then ends the thread.
  ~MWriteBehind();
  MWriteBehind(MWriteBehind const&) = delete;
  MWriteBehind& operator=(MWriteBehind const&) = delete;

  // Queues the file to be written and closed. Returns one written before (its stream closed, its
  // block kept), or an empty one, to be filled again.
  File QueueFile(File file);
  // Queues text for the log. Returns an emptied text written before, to be filled again.
  std::string QueueLines(std::string lines);
  // Returns once everything queued is written or dropped.
  void Wait();
  bool HasFailed() const { return failed_.load(std::memory_order_acquire); }
  // Throws the first failure of the thread's writes, as the processing's own write would have
  // ("Error writing to file ..." naming the file or the log, its cause noted on this thread), and
  // takes it: what is queued afterwards is written again. The text up to a failed file's end
  // should be queued first, for the log to show it.
  void ThrowFailure();

private:
  struct Item {
    File file;
    bool withFile = false;  // else the log's text
    std::string lines;
  };
  // Waits for room for bytes more, takes an item written before, fills it and queues it.
  template <class Fill>
  void Enqueue(std::size_t bytes, Fill const& fill);
  void Loop();
  void WriteFile(File& file);
  void WriteLines(std::string const& lines);
  void NoteFailure(int error, MString* path, std::size_t logEnd);

  MFileStream& log_;
  std::mutex mutex_;
  std::condition_variable work_;  // the thread waits for items
  std::condition_variable room_;  // the processing waits for room, or for the queue to empty
  std::vector<Item> queue_;
  std::vector<Item> spare_;  // written, to be filled again
  std::size_t queuedBytes_ = 0;
  bool busy_ = false;  // items are being written outside the lock
  bool idle_ = false;  // the thread waits for items
  bool stop_ = false;
  // The thread's own: the log's text it has been given so far.
  std::size_t linesSeen_ = 0;
  // The failure (written under mutex_): the file's path (empty for the log), the errno, and for a
  // file, where its lines end in the log's text, which still owes the failure's line.
  std::atomic<bool> failed_{false};
  MString failedPath_;
  int failedError_ = 0;
  std::size_t failedLogEnd_ = 0;
  bool owesFailedLine_ = false;
  std::thread thread_;
};

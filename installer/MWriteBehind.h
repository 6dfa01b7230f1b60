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

// Installing, the data of small files and the log's lines go to disk on a thread of their own,
// in the order they are put, while the processing reads and makes the next files. A failed write
// drops what was put after it, as a run that stops there never writes it, until the processing
// has taken the failure. The thread writes through descriptors opened before: it acts with the
// rights they were opened with, and builds no texts. What it has written comes back to be filled
// again, so that the processing's thread alone allocates and frees.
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
    // only moves and swaps it (a copy or a release there would change a count that is not shared
    // safely between threads).
    MString path;
    std::size_t logCut = 0;  // a failed write logs the lines put with it up to here, then its own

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

  // What is put waits while this much is queued (as much again may be in writing).
  static constexpr std::size_t MaxQueuedFiles = 32;
  static constexpr std::size_t MaxQueuedBytes = std::size_t(4) << 20;
  // An idle thread is woken for this many items (or a wait): a wake for each small file would
  // cost more than its write.
  static constexpr std::size_t WakeBatch = 16;

  explicit MWriteBehind(MFileStream& log);
  // Writes what is queued (nothing after a failure not taken), then ends the thread.
  ~MWriteBehind();
  MWriteBehind(MWriteBehind const&) = delete;
  MWriteBehind& operator=(MWriteBehind const&) = delete;

  // Queues the lines, after the file when withFile; leaves in their place emptied ones written
  // before (the stream closed), to be filled again.
  void Put(File& file, bool withFile, std::string& lines);
  // Returns once everything put is written or dropped.
  void Wait();
  // Throws the first failure of the thread's writes, as the processing's own write would have
  // ("Error writing to file ..." naming the file or the log, its cause noted on this thread), and
  // takes it: what is put afterwards is written again.
  void ThrowFailure();

private:
  struct Item {
    File file;
    bool withFile = false;
    bool logFailed = false;  // the log's write failed, not the file's
    std::string lines;
  };
  void Loop();
  // Writes one item; false when a write failed (its cause in failedError_).
  bool Write(Item& item);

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
  // The failure (written under mutex_): the file's path (empty for the log) and the errno.
  std::atomic<bool> failed_{false};
  MString failedPath_;
  int failedError_ = 0;
  std::thread thread_;
};

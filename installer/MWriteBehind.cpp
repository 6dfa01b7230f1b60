#include "installer/MWriteBehind.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/MError.h"
#include "io/MFileStream.h"
#include "io/MWriteFailure.h"

MWriteBehind::MWriteBehind(MFileStream& log) : log_(log) {
  queue_.reserve(MaxQueuedFiles);
  spare_.reserve(2 * MaxQueuedFiles);
  thread_ = std::thread([this] { Loop(); });
}

MWriteBehind::~MWriteBehind() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  work_.notify_one();
  thread_.join();
}

template <class Fill>
void MWriteBehind::Enqueue(std::size_t bytes, Fill const& fill) {
  Item item;
  {
    std::unique_lock lock(mutex_);
    // One item always fits, however large: the bound holds what waits behind it.
    room_.wait(lock, [&] {
      bool const room = queue_.empty() || (queue_.size() < MaxQueuedFiles && queuedBytes_ + bytes <= MaxQueuedBytes);
      if (!room && idle_) work_.notify_one();
      return room;
    });
    if (!spare_.empty()) {
      item = std::move(spare_.back());
      spare_.pop_back();
    }
    fill(item);
    queue_.push_back(std::move(item));
    queuedBytes_ += bytes;
    if (!idle_ || queue_.size() < WakeBatch) return;
  }
  work_.notify_one();
}

MWriteBehind::File MWriteBehind::QueueFile(File file) {
  Enqueue(file.size, [&](Item& item) {
    std::swap(item.file, file);
    item.withFile = true;
  });
  if (file.capacity > MaxKeptBlock) {
    file.data.reset();
    file.capacity = 0;
  }
  return file;
}

std::string MWriteBehind::QueueLines(std::string lines) {
  Enqueue(lines.size(), [&](Item& item) {
    std::swap(item.lines, lines);
    item.withFile = false;
  });
  return lines;
}

void MWriteBehind::Wait() {
  std::unique_lock lock(mutex_);
  if (idle_ && !queue_.empty()) work_.notify_one();
  room_.wait(lock, [&] { return queue_.empty() && !busy_; });
}

void MWriteBehind::ThrowFailure() {
  if (!HasFailed()) return;
  Wait();
  MString path;
  int error = 0;
  {
    std::lock_guard lock(mutex_);
    std::swap(path, failedPath_);
    error = failedError_;
    // The failed file's lines reached the log with nothing after them: its line ends them.
    if (owesFailedLine_ && failedLogEnd_ <= linesSeen_) log_.TryWrite(FailedFileLine, std::strlen(FailedFileLine));
    owesFailedLine_ = false;
    failed_.store(false, std::memory_order_relaxed);
  }
  MWriteFailure::Throw(path.IsEmpty() ? log_.GetPath() : path, error);
}

void MWriteBehind::Loop() {
  std::vector<Item> taken;
  taken.reserve(MaxQueuedFiles);
  std::unique_lock lock(mutex_);
  for (;;) {
    if (queue_.empty()) {
      idle_ = true;
      room_.notify_all();
      work_.wait(lock, [&] { return stop_ || !queue_.empty(); });
      idle_ = false;
    }
    if (queue_.empty()) return;
    // The whole queue at once: one lock for many small files.
    std::swap(taken, queue_);
    queuedBytes_ = 0;
    busy_ = true;
    lock.unlock();
    room_.notify_all();
    for (Item& item : taken) {
      if (item.withFile)
        WriteFile(item.file);
      else
        WriteLines(item.lines);
      item.lines.clear();
    }
    lock.lock();
    for (Item& item : taken) spare_.push_back(std::move(item));
    taken.clear();
    busy_ = false;
    room_.notify_all();
  }
}

void MWriteBehind::NoteFailure(int error, MString* path, std::size_t logEnd) {
  std::lock_guard lock(mutex_);
  failedError_ = error;
  // The log's own failure is told by the log's name: the path stays empty.
  if (path) {
    std::swap(failedPath_, *path);
    failedLogEnd_ = logEnd;
    owesFailedLine_ = log_.IsOpen();
  }
  failed_.store(true, std::memory_order_release);
}

void MWriteBehind::WriteFile(File& file) {
  if (!HasFailed() && file.size > 0)
    if (int const error = file.target->TryWrite(file.data.get(), file.size)) NoteFailure(error, &file.path, file.logEnd);
  // Closed off the lock: a close can wait on the disk.
  file.target->Close();
  file.size = 0;
}

void MWriteBehind::WriteLines(std::string const& lines) {
  std::size_t const start = linesSeen_;
  linesSeen_ += lines.size();
  if (lines.empty() || !log_.IsOpen()) return;
  if (!HasFailed()) {
    if (int const error = log_.TryWrite(lines.data(), lines.size())) NoteFailure(error, nullptr, 0);
    return;
  }
  // After a file's failure the log ends as a run stopping at that write leaves it: its text up to
  // the file's lines, then the failure's line; what came later is dropped.
  if (!owesFailedLine_ || failedLogEnd_ < start) return;
  std::size_t const kept = std::min(failedLogEnd_ - start, lines.size());
  if (kept > 0) log_.TryWrite(lines.data(), kept);
  if (failedLogEnd_ > linesSeen_) return;
  log_.TryWrite(FailedFileLine, std::strlen(FailedFileLine));
  owesFailedLine_ = false;
}

#include "installer/MWriteBehind.h"

#include <algorithm>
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

void MWriteBehind::Put(File& file, bool withFile, std::string& lines) {
  std::size_t const bytes = (withFile ? file.size : 0) + lines.size();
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
    if (withFile) std::swap(item.file, file);
    item.withFile = withFile;
    std::swap(item.lines, lines);
    queue_.push_back(std::move(item));
    queuedBytes_ += bytes;
    if (!idle_ || queue_.size() < WakeBatch) return;
  }
  work_.notify_one();
}

void MWriteBehind::Wait() {
  std::unique_lock lock(mutex_);
  if (idle_ && !queue_.empty()) work_.notify_one();
  room_.wait(lock, [&] { return queue_.empty() && !busy_; });
}

void MWriteBehind::ThrowFailure() {
  if (!failed_.load(std::memory_order_acquire)) return;
  Wait();
  MString path;
  int error = 0;
  {
    std::lock_guard lock(mutex_);
    std::swap(path, failedPath_);
    error = failedError_;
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
      if (!failed_.load(std::memory_order_relaxed) && !Write(item)) {
        lock.lock();
        // The log's own failure is told by the log's name: the path stays empty.
        if (!item.logFailed) std::swap(failedPath_, item.file.path);
        failed_.store(true, std::memory_order_release);
        lock.unlock();
      }
      // Closed off the lock: a close can wait on the disk.
      if (item.withFile) item.file.target->Close();
      item.file.size = 0;
      item.logFailed = false;
      item.lines.clear();
    }
    lock.lock();
    for (Item& item : taken) spare_.push_back(std::move(item));
    taken.clear();
    busy_ = false;
    room_.notify_all();
  }
}

bool MWriteBehind::Write(Item& item) {
  if (item.withFile && item.file.size > 0) {
    if (int const error = item.file.target->TryWrite(item.file.data.get(), item.file.size)) {
      failedError_ = error;
      // The object's lines as a run stopping at this write leaves them.
      item.lines.resize(std::min(item.file.logCut, item.lines.size()));
      item.lines += "Error writing the file\n";
      if (log_.IsOpen()) log_.TryWrite(item.lines.data(), item.lines.size());
      return false;
    }
  }
  if (item.lines.empty() || !log_.IsOpen()) return true;
  if (int const error = log_.TryWrite(item.lines.data(), item.lines.size())) {
    failedError_ = error;
    item.logFailed = true;
    return false;
  }
  return true;
}

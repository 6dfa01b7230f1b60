#include "installer/MVolumeSync.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace {

// The first request after this much data, none in a small run; each later one after twice the
// data of the one before, up to the most: a sync walks the whole file system, and a run of
// gigabytes asking every 32 MiB spent more time walking than writing.
constexpr std::size_t WriteAhead = std::size_t(32) << 20;
constexpr std::size_t MostWriteAhead = std::size_t(512) << 20;

}  // namespace

MVolumeSync::MVolumeSync(int (*early)(int)) : early_(early), step_(WriteAhead) {}

MVolumeSync::~MVolumeSync() { Stop(); }

void MVolumeSync::Enter(int folder, dev_t device) {
  for (current_ = 0; current_ < volumes_.size(); ++current_)
    if (volumes_[current_].device == device) return;
  // A folder descriptor may only name its folder: syncing needs one opened for reading.
  MFileSystem::Descriptor descriptor(MFileSystem::OpenReadableFolder(folder, "."));
  if (descriptor.Get() < 0) return;
  std::lock_guard lock(mutex_);
  volumes_.push_back({device, std::move(descriptor), 0, false});
}

void MVolumeSync::Enter(int folder) {
  struct stat st;
  if (fstat(folder, &st) == 0) Enter(folder, st.st_dev);
}

void MVolumeSync::Take(MVolumeSync& other) {
  other.Stop();
  std::lock_guard lock(mutex_);
  for (Volume& volume : other.volumes_) {
    bool const known =
        std::any_of(volumes_.begin(), volumes_.end(), [&](Volume const& v) { return v.device == volume.device; });
    if (!known) volumes_.push_back(std::move(volume));
  }
  other.volumes_.clear();
  other.current_ = 0;
}

void MVolumeSync::Written(std::size_t bytes) {
  if (!early_) return;
  unsynced_ += bytes;
  if (unsynced_ < step_ || current_ >= volumes_.size()) return;
  unsynced_ = 0;
  step_ = std::min(2 * step_, MostWriteAhead);
  {
    std::lock_guard lock(mutex_);
    if (stop_) return;
    volumes_[current_].wanted = true;
  }
  if (thread_.joinable()) {
    wake_.notify_one();
    return;
  }
  try {
    thread_ = std::thread([this] { Loop(); });
  } catch (std::system_error&) {
    // No thread to spare: the commit's sync writes it all.
  }
}

int MVolumeSync::Sync(dev_t device) {
  Stop();
  for (Volume& volume : volumes_) {
    if (volume.device != device) continue;
    if (volume.error) return volume.error;
    return syncfs(volume.descriptor.Get()) == 0 ? 0 : (volume.error = errno);
  }
  return -1;
}

int MVolumeSync::SyncAll() {
  Stop();
  for (Volume& volume : volumes_) {
    if (!volume.error && syncfs(volume.descriptor.Get()) != 0) volume.error = errno;
    if (volume.error) return volume.error;
  }
  return 0;
}

void MVolumeSync::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

// Takes no memory: a process the run starts meanwhile forks with this thread between its calls.
void MVolumeSync::Loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    Volume* wanted = nullptr;
    for (Volume& volume : volumes_)
      if (volume.wanted) wanted = &volume;
    // A request still waiting is taken first: the commit's sync would wait for that data anyway.
    if (!wanted) {
      if (stop_) return;
      wake_.wait(lock);
      continue;
    }
    wanted->wanted = false;
    int const descriptor = wanted->descriptor.Get();
    std::size_t const at = static_cast<std::size_t>(wanted - volumes_.data());
    lock.unlock();
    int const error = early_(descriptor) == 0 ? 0 : errno;
    lock.lock();
    // The disk reports an error once: the commit must still hear it.
    if (error && !volumes_[at].error) volumes_[at].error = error;
  }
}

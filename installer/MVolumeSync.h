#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "io/MFileSystem.h"

// The volumes a run writes files on, or a commit renames on. Each is synced through one descriptor
// opened when the run first writes there, so a write error the disk reports any time after (also
// for data it wrote before the commit asked) is told at the commit. Given an early sync, once the
// run has written a good deal, and again after ever larger steps, a thread of its own asks the disk
// to write what is there, so that the commit's sync waits only for the rest: the disk works while
// the run goes on. One thread calls the members.
class MVolumeSync {
public:
  // early: how the thread syncs a volume, given a descriptor on it (the system's syncfs; tests
  // fail it); null for no early syncs.
  explicit MVolumeSync(int (*early)(int descriptor) = nullptr);
  ~MVolumeSync();
  MVolumeSync(MVolumeSync const&) = delete;
  MVolumeSync& operator=(MVolumeSync const&) = delete;

  // The run is about to write in folder (a descriptor naming it), which lies on device.
  void Enter(int folder, dev_t device);
  // The same, the device read from the folder.
  void Enter(int folder);
  // The volumes other entered (a share of a commit's stage, done) join these.
  void Take(MVolumeSync& other);
  // bytes more written in the folder last entered.
  void Written(std::size_t bytes);
  // Syncs device's volume once the thread has stopped: 0, the errno of the first failure the disk
  // reported on it since the run first wrote there, or -1 when the run never entered a folder
  // there (or could not open one).
  int Sync(dev_t device);
  // Syncs every volume entered: 0, or the errno of the first that failed.
  int SyncAll();

private:
  struct Volume {
    dev_t device;
    MFileSystem::Descriptor descriptor;
    int error;
    bool wanted;
  };
  void Stop();
  void Loop();

  int (*early_)(int);
  std::vector<Volume> volumes_;  // grown by the main thread under mutex_
  std::size_t current_ = 0;      // the volume entered last, or volumes_.size()
  std::size_t unsynced_ = 0;     // bytes written since the last request
  std::size_t step_;             // bytes that make the next request
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

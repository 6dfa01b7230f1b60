#pragma once

#include <atomic>
#include <new>

#include "core/MObject.h"

// Handle on a shared, reference-counted T (copy on write). Copies share the block; the last handle
// destroys the T. Modify() gives the handle a block of its own first (creating one when the handle
// is empty). The count is atomic, so handles of one block may be copied and dropped on different
// threads; one handle itself, and the T it points at, belong to one thread at a time.
template <class T>
class MRefCountedObject : public MObject {
public:
  MRefCountedObject() = default;
  MRefCountedObject(MRefCountedObject const& other) : block_(other.block_) {
    if (block_) block_->count.fetch_add(1, std::memory_order_relaxed);
  }
  MRefCountedObject& operator=(MRefCountedObject const& other) {
    if (block_ != other.block_) {
      if (other.block_) other.block_->count.fetch_add(1, std::memory_order_relaxed);
      Release();
      block_ = other.block_;
    }
    return *this;
  }
  ~MRefCountedObject() override { Release(); }

  // The shared value, or null for an empty handle.
  T const* Get() const { return block_ ? &block_->value : nullptr; }

  // The value, made this handle's own: copied when shared, default-constructed when empty.
  T* Modify() {
    if (!block_) {
      block_ = new Block();
    } else if (block_->count.load(std::memory_order_acquire) >= 2) {
      // A count of 1 cannot grow behind our back: only a holder of a handle can copy it.
      Block* own = new Block(block_->value);
      Release();
      block_ = own;
    }
    return &block_->value;
  }

  // Number of handles sharing the value; 0 for an empty handle.
  int GetReferenceCount() const { return block_ ? block_->count.load(std::memory_order_acquire) : 0; }

private:
  struct Block {
    Block() = default;
    explicit Block(T const& v) : value(v) {}
    std::atomic<int> count{1};
    T value;
  };

  void Release() {
    if (block_ && block_->count.fetch_sub(1, std::memory_order_acq_rel) == 1) delete block_;
    block_ = nullptr;
  }

  Block* block_ = nullptr;
};

#pragma once

#include <new>

#include "core/MObject.h"

// Handle on a shared, reference-counted T (copy on write). Copies share the block; the last handle
// destroys the T. Modify() gives the handle a block of its own first (creating one when the handle
// is empty). Counts are plain integers: a value and its copies belong to one thread at a time.
template <class T>
class MRefCountedObject : public MObject {
public:
  MRefCountedObject() = default;
  MRefCountedObject(MRefCountedObject const& other) : block_(other.block_) {
    if (block_) ++block_->count;
  }
  MRefCountedObject& operator=(MRefCountedObject const& other) {
    if (block_ != other.block_) {
      Release();
      block_ = other.block_;
      if (block_) ++block_->count;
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
    } else if (block_->count >= 2) {
      Block* own = new Block(block_->value);
      --block_->count;
      block_ = own;
    }
    return &block_->value;
  }

  // Number of handles sharing the value; 0 for an empty handle.
  int GetReferenceCount() const { return block_ ? block_->count : 0; }

private:
  struct Block {
    Block() = default;
    explicit Block(T const& v) : value(v) {}
    int count = 1;
    T value;
  };

  void Release() {
    if (block_ && --block_->count <= 0) delete block_;
    block_ = nullptr;
  }

  Block* block_ = nullptr;
};

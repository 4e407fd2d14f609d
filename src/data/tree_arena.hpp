/*
 * Hands out memory by moving a cursor through malloc'd blocks, which are chained in a list and
 * freed together by the destructor. Blocks do not move, so a pointer stays valid for as long as
 * the arena lives.
 */
#pragma once
// Storage of the readers' document trees.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>

namespace q {

// Bump storage for the tree of one read document (JSON or XML), in blocks
// freed together. Holds only trivially destructible objects.
class TreeArena {
 public:
  TreeArena() = default;
  TreeArena(const TreeArena&) = delete;
  TreeArena& operator=(const TreeArena&) = delete;
  ~TreeArena() {
    while (head_ != nullptr) {
      Block* next = head_->next;
      std::free(head_);
      head_ = next;
    }
  }

  void* allocate(std::size_t bytes, std::size_t align) {
    // Rounds the cursor up to a multiple of align, which must be a power of two: with align 8,
    // address 13 becomes (13 + 7) & ~7 = 16.
    std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(cursor_) + align - 1) & ~(align - 1);
    if (cursor_ == nullptr || at + bytes > reinterpret_cast<std::uintptr_t>(limit_)) {
      // The extra align bytes leave room for rounding up inside the new block. What was left of
      // the old block stays unused.
      grow(bytes + align);
      at = (reinterpret_cast<std::uintptr_t>(cursor_) + align - 1) & ~(align - 1);
    }
    cursor_ = reinterpret_cast<char*>(at + bytes);
    return reinterpret_cast<void*>(at);
  }

  template <class T>
  T* copy(const T* items, std::size_t count) {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    if (count == 0) return nullptr;
    void* to = allocate(count * sizeof(T), alignof(T));
    std::memcpy(to, items, count * sizeof(T));
    return static_cast<T*>(to);
  }

  std::string_view copy(std::string_view bytes) {
    if (bytes.empty()) return {};
    return {copy(bytes.data(), bytes.size()), bytes.size()};
  }

 private:
  struct Block {
    Block* next;
  };
  static constexpr std::size_t kBlockBytes = 64 * 1024;

  void grow(std::size_t at_least) {
    // A request too large for a standard block gets a block of its own size, header included.
    const std::size_t bytes = std::max(kBlockBytes, at_least + sizeof(Block));
    auto* block = static_cast<Block*>(std::malloc(bytes));
    if (block == nullptr) throw std::bad_alloc();
    block->next = head_;
    head_ = block;
    cursor_ = reinterpret_cast<char*>(block) + sizeof(Block);
    limit_ = reinterpret_cast<char*>(block) + bytes;
  }

  Block* head_ = nullptr;
  char* cursor_ = nullptr;
  char* limit_ = nullptr;
};

}  // namespace q

#pragma once
// Storage for command handlers. A script makes one handler per command when it is added and
// drops each one as soon as it has run, so the same few sizes are taken and given back at a
// high rate: the pool keeps freed blocks on one free list per size (multiples of 16 bytes up to
// kMaxBlock) and hands them out again. It holds at most as many blocks as were ever alive at the
// same time; larger requests go to the global allocator. One thread, like the scripts.
#include <cstddef>
#include <new>

namespace vintrel::control {

class HandlerPool {
 public:
  static constexpr std::size_t kMaxBlock = 512;

  static void* allocate(std::size_t bytes);
  static void deallocate(void* p, std::size_t bytes) noexcept;
  // The bytes the pool has taken from the global allocator (blocks in use and free).
  static std::size_t reservedBytes();
  // The bytes handed out so far (every request counted, also those passed to the global
  // allocator), for measurements.
  static std::size_t servedBytes();
};

// An allocator over the pool, for std::allocate_shared.
template <class T>
struct HandlerAllocator {
  using value_type = T;
  HandlerAllocator() noexcept = default;
  template <class U>
  HandlerAllocator(const HandlerAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(HandlerPool::allocate(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { HandlerPool::deallocate(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const HandlerAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace vintrel::control

#include "player/control/handler_pool.h"

#include <array>
#include <vector>

namespace vintrel::control {

namespace {

static_assert(alignof(std::max_align_t) <= 16, "blocks are 16-byte aligned");

constexpr std::size_t kGrain = 16;
constexpr std::size_t kClasses = HandlerPool::kMaxBlock / kGrain;
constexpr std::size_t kChunkBytes = 16 * 1024;

struct FreeBlock {
  FreeBlock* next;
};

struct Pool {
  std::array<FreeBlock*, kClasses> free{};
  std::vector<void*> chunks;  // kept for the life of the program
  std::size_t reserved = 0;
  std::size_t served = 0;
};

// Never destroyed: handlers may still be released while static objects are torn down.
Pool& pool() {
  static Pool* p = new Pool();
  return *p;
}

std::size_t classOf(std::size_t bytes) { return (bytes + kGrain - 1) / kGrain - 1; }

}  // namespace

// Under AddressSanitizer every block comes from the global allocator, so that a handler used after
// it was freed is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

void* HandlerPool::allocate(std::size_t bytes) {
  Pool& p = pool();
  p.served += bytes;
  if (!kPooled || bytes == 0 || bytes > kMaxBlock) return ::operator new(bytes ? bytes : 1);
  const std::size_t c = classOf(bytes);
  if (!p.free[c]) {
    const std::size_t block = (c + 1) * kGrain;
    const std::size_t count = kChunkBytes / block;
    char* chunk = static_cast<char*>(::operator new(count * block));
    p.chunks.push_back(chunk);
    p.reserved += count * block;
    for (std::size_t i = count; i-- > 0;) {
      auto* b = reinterpret_cast<FreeBlock*>(chunk + i * block);
      b->next = p.free[c];
      p.free[c] = b;
    }
  }
  FreeBlock* b = p.free[c];
  p.free[c] = b->next;
  return b;
}

void HandlerPool::deallocate(void* ptr, std::size_t bytes) noexcept {
  if (!ptr) return;
  if (!kPooled || bytes == 0 || bytes > kMaxBlock) {
    ::operator delete(ptr);
    return;
  }
  Pool& p = pool();
  const std::size_t c = classOf(bytes);
  auto* b = static_cast<FreeBlock*>(ptr);
  b->next = p.free[c];
  p.free[c] = b;
}

std::size_t HandlerPool::reservedBytes() { return pool().reserved; }
std::size_t HandlerPool::servedBytes() { return pool().served; }

}  // namespace vintrel::control

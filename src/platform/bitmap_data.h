#pragma once
// A premultiplied ARGB32 pixel buffer (the layout of cairo's image surfaces).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace vintrel::platform {

// Large pixel buffers (frames, start images, layers and caches the size of a screen) are kept
// when let go and handed to the next buffer that fits: a fresh one would have every page faulted
// in again by the kernel. What is kept is bounded (a few screens); release() lets it all go.
namespace pixel_pool {
// Buffers from this size on are pooled; smaller ones come straight from the heap.
constexpr std::size_t kMinBytes = std::size_t{256} << 10;
// A buffer of at least `bytes` (never null; throws std::bad_alloc as new does), zeroed when asked.
void* take(std::size_t bytes, bool zeroed);
// Gives back a buffer of take(bytes, ...).
void give(void* p, std::size_t bytes) noexcept;
// Frees every kept buffer (for a moment when memory should go back to the system).
void release() noexcept;
// The bytes kept for reuse now; for tests.
std::size_t keptBytes() noexcept;
}  // namespace pixel_pool

// The allocator of pixel vectors: large blocks through pixel_pool.
template <class T>
struct PixelAllocator {
  using value_type = T;
  PixelAllocator() noexcept = default;
  template <class U>
  PixelAllocator(const PixelAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < pixel_pool::kMinBytes) return std::allocator<T>{}.allocate(n);
    return static_cast<T*>(pixel_pool::take(bytes, false));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < pixel_pool::kMinBytes) std::allocator<T>{}.deallocate(p, n);
    else pixel_pool::give(p, bytes);
  }
  // A pixel made without a value is left as the buffer holds it (see BitmapData::Unfilled).
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const PixelAllocator<U>&) const noexcept { return true; }
};

// Sets n pixels from p on to c (through the C library's wide-character fill, which is vector
// code; a plain loop is not at -O2).
void fillPixels(std::uint32_t* p, std::size_t n, std::uint32_t c);

class BitmapData {
 public:
  BitmapData() = default;
  BitmapData(int width, int height, std::uint32_t fillArgb = 0);  // fill is unpremultiplied 0xAARRGGBB
  // Pixels left unset, for a caller that writes every one before any is read (a buffer the size
  // of a screen costs a pass over its memory to fill).
  struct Unfilled {};
  BitmapData(int width, int height, Unfilled);

  // Decodes PNG bytes; an undecodable image gives an empty bitmap and a trace line naming `what`.
  static std::shared_ptr<BitmapData> fromPng(std::string_view bytes, std::string_view what = "image");
  std::vector<unsigned char> toPng() const;

  int width() const { return width_; }
  int height() const { return height_; }
  int stride() const { return width_ * 4; }
  bool empty() const { return width_ <= 0 || height_ <= 0; }
  // Writable pixels; whoever writes them may make them translucent, so they count as opaque no
  // longer (markOpaque again after writing opaque ones).
  std::uint32_t* pixels() {
    opaque_ = false;
    return pixels_.data();
  }
  const std::uint32_t* pixels() const { return pixels_.data(); }
  // Every pixel is opaque, as the maker of the pixels says (the renderer then copies them instead
  // of blending them, and lets them hide what lies beneath). Any write through pixels(),
  // setPixel32 or fill takes it back.
  bool opaque() const { return opaque_ && !empty(); }
  void markOpaque() { opaque_ = true; }
  // Unpremultiplied 0xAARRGGBB; 0 outside.
  std::uint32_t getPixel32(int x, int y) const;
  void setPixel32(int x, int y, std::uint32_t argb);
  void fill(std::uint32_t argb);
  std::uint64_t version() const { return version_; }
  void touch() { ++version_; }  // after writing pixels directly

 private:
  int width_ = 0, height_ = 0;
  std::vector<std::uint32_t, PixelAllocator<std::uint32_t>> pixels_;
  std::uint64_t version_ = 0;
  bool opaque_ = false;
};

}  // namespace vintrel::platform

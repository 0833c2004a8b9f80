#include "platform/bitmap_data.h"

#include <cairo.h>

#include <algorithm>
#include <cwchar>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "platform/trace.h"

namespace vintrel::platform {

namespace {

std::uint32_t premultiply(std::uint32_t argb) {
  std::uint32_t a = argb >> 24;
  if (a == 255) return argb;
  if (a == 0) return 0;
  auto m = [a](std::uint32_t c) { return (c * a + 127) / 255; };
  return (a << 24) | (m((argb >> 16) & 0xFF) << 16) | (m((argb >> 8) & 0xFF) << 8) | m(argb & 0xFF);
}

std::uint32_t unpremultiply(std::uint32_t p) {
  std::uint32_t a = p >> 24;
  if (a == 255) return p;
  if (a == 0) return 0;
  auto u = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
  return (a << 24) | (u((p >> 16) & 0xFF) << 16) | (u((p >> 8) & 0xFF) << 8) | u(p & 0xFF);
}

// Images larger than this on a side are refused (cairo cannot hold them anyway).
constexpr int kMaxSide = 32767;
constexpr std::uint64_t kMaxPixels = 64ull << 20;

struct ReadState {
  std::string_view bytes;
  size_t pos = 0;
};

cairo_status_t readPng(void* closure, unsigned char* data, unsigned int length) {
  auto* st = static_cast<ReadState*>(closure);
  if (st->bytes.size() - st->pos < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, st->bytes.data() + st->pos, length);
  st->pos += length;
  return CAIRO_STATUS_SUCCESS;
}

cairo_status_t writePng(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<unsigned char>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// ------------------------------------------------------------------ pixel pool

namespace pixel_pool {

namespace {

// At most this much is kept, in at most kMaxBlocks buffers: about four screens of 1920 by 1080.
constexpr std::size_t kMaxKeptBytes = std::size_t{32} << 20;
constexpr std::size_t kMaxBlocks = 12;
// Buffers are made in whole steps of this size, so that one given back for a slightly smaller
// or larger size still serves.
constexpr std::size_t kStep = std::size_t{64} << 10;

std::size_t rounded(std::size_t bytes) { return (bytes + kStep - 1) / kStep * kStep; }

struct Block {
  void* p;
  std::size_t bytes;  // what the block holds at least
};

struct Pool {
  Pool() { kept.reserve(kMaxBlocks); }
  std::mutex mutex;
  std::vector<Block> kept;  // oldest first
  std::size_t keptBytes = 0;
};

// Never destroyed: buffers of objects that outlive static destruction still come back to it.
Pool& pool() {
  static Pool* p = new Pool;
  return *p;
}

}  // namespace

void* take(std::size_t bytes, bool zeroed) {
  const std::size_t size = rounded(std::max<std::size_t>(bytes, 1));
  {
    Pool& pl = pool();
    std::lock_guard<std::mutex> lock(pl.mutex);
    // The smallest kept block that holds the size without wasting more than half of it again.
    std::size_t best = pl.kept.size();
    for (std::size_t i = 0; i < pl.kept.size(); ++i) {
      const std::size_t b = pl.kept[i].bytes;
      if (b >= size && b - size <= size / 2 && (best == pl.kept.size() || b < pl.kept[best].bytes)) best = i;
    }
    if (best < pl.kept.size()) {
      void* p = pl.kept[best].p;
      pl.keptBytes -= pl.kept[best].bytes;
      pl.kept.erase(pl.kept.begin() + static_cast<std::ptrdiff_t>(best));
      if (zeroed) std::memset(p, 0, bytes);
      return p;
    }
  }
  void* p = zeroed ? std::calloc(1, size) : std::malloc(size);
  if (!p) throw std::bad_alloc();
  return p;
}

void give(void* p, std::size_t bytes) noexcept {
  if (!p) return;
  // The block was made for this size or a larger one: this size is what it holds at least.
  const std::size_t size = rounded(std::max<std::size_t>(bytes, 1));
  if (size > kMaxKeptBytes) {
    std::free(p);
    return;
  }
  Pool& pl = pool();
  std::lock_guard<std::mutex> lock(pl.mutex);
  while (!pl.kept.empty() && (pl.keptBytes + size > kMaxKeptBytes || pl.kept.size() >= kMaxBlocks)) {
    std::free(pl.kept.front().p);
    pl.keptBytes -= pl.kept.front().bytes;
    pl.kept.erase(pl.kept.begin());
  }
  pl.kept.push_back({p, size});
  pl.keptBytes += size;
}

void release() noexcept {
  Pool& pl = pool();
  std::lock_guard<std::mutex> lock(pl.mutex);
  for (const Block& b : pl.kept) std::free(b.p);
  pl.kept.clear();
  pl.keptBytes = 0;
}

std::size_t keptBytes() noexcept {
  Pool& pl = pool();
  std::lock_guard<std::mutex> lock(pl.mutex);
  return pl.keptBytes;
}

}  // namespace pixel_pool

// ------------------------------------------------------------------ bitmap data

BitmapData::BitmapData(int width, int height, std::uint32_t fillArgb) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return;
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<size_t>(width) * height, premultiply(fillArgb));
}

BitmapData::BitmapData(int width, int height, Unfilled) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return;
  width_ = width;
  height_ = height;
  pixels_.resize(static_cast<size_t>(width) * height);
}

std::shared_ptr<BitmapData> BitmapData::fromPng(std::string_view bytes, std::string_view what) {
  auto out = std::make_shared<BitmapData>();
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) {
    Trace::warning("Could not decode image " + std::string(what) + ": not a PNG file");
    return out;
  }
  // The header's size is checked before decoding so a corrupt or hostile file cannot ask for
  // gigabytes of pixels.
  if (bytes.size() >= 24) {
    auto be32 = [&](size_t at) {
      const auto* u = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
      return (std::uint32_t(u[0]) << 24) | (std::uint32_t(u[1]) << 16) | (std::uint32_t(u[2]) << 8) | u[3];
    };
    std::uint64_t w = be32(16), h = be32(20);
    if (w > kMaxSide || h > kMaxSide || w * h > kMaxPixels) {
      Trace::warning("Could not decode image " + std::string(what) + ": image too large");
      return out;
    }
  }
  ReadState st{bytes};
  cairo_surface_t* img = cairo_image_surface_create_from_png_stream(readPng, &st);
  if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
    Trace::warning("Could not decode image " + std::string(what) + ": " +
                   cairo_status_to_string(cairo_surface_status(img)));
    cairo_surface_destroy(img);
    return out;
  }
  int w = cairo_image_surface_get_width(img), h = cairo_image_surface_get_height(img);
  if (w <= 0 || h <= 0) {
    cairo_surface_destroy(img);
    Trace::warning("Could not decode image " + std::string(what) + ": empty image");
    return out;
  }
  *out = BitmapData(w, h, 0);
  // Whatever format cairo decoded to (opaque, alpha, grey), paint it into our premultiplied layout.
  cairo_surface_t* dst = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(out->pixels()),
                                                             CAIRO_FORMAT_ARGB32, w, h, out->stride());
  cairo_t* cr = cairo_create(dst);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, img, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(dst);
  cairo_surface_destroy(dst);
  cairo_surface_destroy(img);
  return out;
}

std::vector<unsigned char> BitmapData::toPng() const {
  std::vector<unsigned char> out;
  if (empty()) return out;
  cairo_surface_t* s = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(pixels_.data())), CAIRO_FORMAT_ARGB32, width_, height_,
      stride());
  if (cairo_surface_write_to_png_stream(s, writePng, &out) != CAIRO_STATUS_SUCCESS) out.clear();
  cairo_surface_destroy(s);
  return out;
}

std::uint32_t BitmapData::getPixel32(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return unpremultiply(pixels_[static_cast<size_t>(y) * width_ + x]);
}

void BitmapData::setPixel32(int x, int y, std::uint32_t argb) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<size_t>(y) * width_ + x] = premultiply(argb);
  opaque_ = false;
  ++version_;
}

static_assert(sizeof(wchar_t) == sizeof(std::uint32_t));
void fillPixels(std::uint32_t* p, std::size_t n, std::uint32_t c) {
  if (n > 0) std::wmemset(reinterpret_cast<wchar_t*>(p), static_cast<wchar_t>(c), n);
}

void BitmapData::fill(std::uint32_t argb) {
  std::fill(pixels_.begin(), pixels_.end(), premultiply(argb));
  opaque_ = false;
  ++version_;
}

}  // namespace vintrel::platform

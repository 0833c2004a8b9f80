#include "platform/render.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <new>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>

#include "platform/fnv.h"
#include "platform/movie_clip.h"
#include "platform/trace.h"

namespace vintrel::platform {

// ============================================================================ colour transforms

void applyColorTransform(std::uint32_t* pixels, int width, int height, int strideBytes, const ColorTransform& ct) {
  if (!pixels || width <= 0 || height <= 0 || ct.isIdentity()) return;
  // Per channel tables of the unpremultiplied mapping, and reciprocals for unpremultiplying.
  std::uint8_t tr[256], tg[256], tb[256], ta[256];
  auto table = [](std::uint8_t* t, double m, double o) {
    if (!std::isfinite(m)) m = 0;
    if (!std::isfinite(o)) o = 0;
    for (int v = 0; v < 256; ++v) t[v] = static_cast<std::uint8_t>(std::clamp(std::lround(v * m + o), 0L, 255L));
  };
  table(tr, ct.redMultiplier, ct.redOffset);
  table(tg, ct.greenMultiplier, ct.greenOffset);
  table(tb, ct.blueMultiplier, ct.blueOffset);
  table(ta, ct.alphaMultiplier, ct.alphaOffset);
  std::uint32_t recip[256];
  recip[0] = 0;
  for (int a = 1; a < 256; ++a) recip[a] = static_cast<std::uint32_t>((255u << 16) / a + 1);
  auto unpre = [&](std::uint32_t c, std::uint32_t a) { return std::min<std::uint32_t>(255, (c * recip[a]) >> 16); };
  auto pre = [](std::uint32_t c, std::uint32_t a) {
    std::uint32_t x = c * a + 128;
    return (x + (x >> 8)) >> 8;
  };
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(pixels) + static_cast<size_t>(y) * strideBytes);
    for (int x = 0; x < width; ++x) {
      std::uint32_t p = row[x], a = p >> 24;
      if (a == 0) continue;
      std::uint32_t na = ta[a];
      if (na == 0) {
        row[x] = 0;
        continue;
      }
      std::uint32_t r = tr[unpre((p >> 16) & 0xFF, a)], g = tg[unpre((p >> 8) & 0xFF, a)], b = tb[unpre(p & 0xFF, a)];
      row[x] = (na << 24) | (pre(r, na) << 16) | (pre(g, na) << 8) | pre(b, na);
    }
  }
}

namespace {

// ============================================================================ small types

constexpr double kLimit = 1 << 22;  // device coordinates beyond this are treated as off-surface

struct IRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
  IRect intersect(const IRect& o) const {
    int l = std::max(x, o.x), t = std::max(y, o.y), r = std::min(x + w, o.x + o.w), b = std::min(y + h, o.y + o.h);
    if (r <= l || b <= t) return {};
    return {l, t, r - l, b - t};
  }
  IRect grown(int dx, int dy) const { return {x - dx, y - dy, w + 2 * dx, h + 2 * dy}; }
  IRect moved(int dx, int dy) const { return {x + dx, y + dy, w, h}; }
  IRect unite(const IRect& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    int l = std::min(x, o.x), t = std::min(y, o.y), r = std::max(x + w, o.x + o.w), b = std::max(y + h, o.y + o.h);
    return {l, t, r - l, b - t};
  }
  long area() const { return empty() ? 0 : static_cast<long>(w) * h; }
  bool operator==(const IRect&) const = default;
};

// Device bounds that keep zero-width or zero-height extents (hairlines).
struct Extent {
  double l = 0, t = 0, r = 0, b = 0;
  bool valid = false;
  void add(double x, double y) {
    if (!valid) {
      l = r = x;
      t = b = y;
      valid = true;
      return;
    }
    l = std::min(l, x);
    r = std::max(r, x);
    t = std::min(t, y);
    b = std::max(b, y);
  }
  void add(const Extent& e) {
    if (!e.valid) return;
    add(e.l, e.t);
    add(e.r, e.b);
  }
  void addRect(const Rect& rc, const Matrix& m) {
    if (!(rc.width >= 0) || !(rc.height >= 0) || (rc.width == 0 && rc.height == 0)) return;
    for (Point p : {Point{rc.x, rc.y}, Point{rc.right(), rc.y}, Point{rc.x, rc.bottom()}, Point{rc.right(), rc.bottom()}}) {
      Point q = m.apply(p);
      if (!std::isfinite(q.x) || !std::isfinite(q.y)) continue;
      add(q.x, q.y);
    }
  }
  void grow(double dx, double dy) {
    if (!valid) return;
    l -= dx;
    r += dx;
    t -= dy;
    b += dy;
  }
  void clipTo(const Extent& o) {
    if (!valid) return;
    if (!o.valid) {
      valid = false;
      return;
    }
    l = std::max(l, o.l);
    t = std::max(t, o.t);
    r = std::min(r, o.r);
    b = std::min(b, o.b);
    if (r < l || b < t) valid = false;
  }
  // Whole pixels covering the extent plus one pixel of antialiasing on every side.
  IRect pixels() const {
    if (!valid) return {};
    double L = std::clamp(std::floor(l) - 1, -kLimit, kLimit), T = std::clamp(std::floor(t) - 1, -kLimit, kLimit);
    double R = std::clamp(std::ceil(r) + 1, -kLimit, kLimit), B = std::clamp(std::ceil(b) + 1, -kLimit, kLimit);
    return {static_cast<int>(L), static_cast<int>(T), static_cast<int>(R - L), static_cast<int>(B - T)};
  }
};

cairo_matrix_t toCairo(const Matrix& m) { return {m.a, m.b, m.c, m.d, m.tx, m.ty}; }
Matrix fromCairo(const cairo_matrix_t& m) { return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}; }
Matrix ctm(cairo_t* cr) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  return fromCairo(m);
}
Matrix linearPart(const Matrix& m) { return {m.a, m.b, m.c, m.d, 0, 0}; }
bool usable(const Matrix& m) {
  double det = m.a * m.d - m.b * m.c;
  return std::isfinite(det) && det != 0 && std::isfinite(m.tx) && std::isfinite(m.ty) && std::abs(m.tx) < kLimit &&
         std::abs(m.ty) < kLimit;
}

// The pixels of a large surface go back to the pixel pool when cairo lets the surface go.
struct PooledPixels {
  void* p;
  std::size_t bytes;
};
const cairo_user_data_key_t kPooledPixels{};

// A transparent ARGB32 image surface of w by h; a large one has its pixels from the pixel pool.
cairo_surface_t* newImageSurface(int w, int h) {
  constexpr int kMaxSide = 32767;  // cairo's limit; it refuses larger surfaces itself
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w);
  const std::size_t bytes =
      stride > 0 && h > 0 && h <= kMaxSide ? static_cast<std::size_t>(stride) * static_cast<std::size_t>(h) : 0;
  if (bytes < pixel_pool::kMinBytes) return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  PooledPixels* px = nullptr;
  try {
    px = new PooledPixels{pixel_pool::take(bytes, true), bytes};
  } catch (const std::bad_alloc&) {
    return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);  // cairo says it is out of memory
  }
  auto back = [](void* d) {
    auto* q = static_cast<PooledPixels*>(d);
    pixel_pool::give(q->p, q->bytes);
    delete q;
  };
  cairo_surface_t* s =
      cairo_image_surface_create_for_data(static_cast<unsigned char*>(px->p), CAIRO_FORMAT_ARGB32, w, h, stride);
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS &&
      cairo_surface_set_user_data(s, &kPooledPixels, px, back) == CAIRO_STATUS_SUCCESS)
    return s;
  cairo_surface_destroy(s);
  back(px);
  return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
}

// An owned ARGB32 image surface covering a device rectangle (pixel (0,0) is device (rect.x, rect.y)).
class Surface {
 public:
  Surface() = default;
  explicit Surface(IRect r) : rect(r) {
    if (r.empty()) return;
    s_ = newImageSurface(r.w, r.h);
    if (cairo_surface_status(s_) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(s_);
      s_ = nullptr;
      rect = {};
      return;
    }
    cairo_surface_set_device_offset(s_, -r.x, -r.y);
  }
  ~Surface() {
    if (s_) cairo_surface_destroy(s_);
  }
  Surface(Surface&& o) noexcept : rect(o.rect), s_(o.s_) { o.s_ = nullptr; }
  Surface& operator=(Surface&& o) noexcept {
    if (this != &o) {
      if (s_) cairo_surface_destroy(s_);
      s_ = o.s_;
      rect = o.rect;
      o.s_ = nullptr;
    }
    return *this;
  }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  bool ok() const { return s_ != nullptr; }
  cairo_surface_t* get() const { return s_; }
  std::uint32_t* pixels() const { return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s_)); }
  int stride() const { return cairo_image_surface_get_stride(s_); }
  std::uint32_t* row(int y) const {
    return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s_) + static_cast<size_t>(y) * stride());
  }
  void flush() const {
    if (s_) cairo_surface_flush(s_);
  }
  void dirty() const {
    if (s_) cairo_surface_mark_dirty(s_);
  }
  Surface copy() const {
    Surface c(rect);
    if (!c.ok() || !ok()) return c;
    flush();
    for (int y = 0; y < rect.h; ++y) std::memcpy(c.row(y), row(y), static_cast<size_t>(rect.w) * 4);
    c.dirty();
    return c;
  }

  IRect rect;

 private:
  cairo_surface_t* s_ = nullptr;
};

// A cairo surface over a BitmapData's pixels.
cairo_surface_t* wrap(const BitmapData& d) {
  return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(d.pixels())),
                                             CAIRO_FORMAT_ARGB32, d.width(), d.height(), d.stride());
}

// The same to be read from only: pixels known opaque are read without their alpha, so that
// drawing them over something is a copy.
cairo_surface_t* wrapSource(const BitmapData& d) {
  if (!d.opaque()) return wrap(d);
  return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(d.pixels())),
                                             CAIRO_FORMAT_RGB24, d.width(), d.height(), d.stride());
}

// Splits a colour transform into a plain alpha factor (applied while compositing) and the rest
// (applied to pixels), when that gives the same result.
double splitAlpha(const ColorTransform& ct, ColorTransform& rest) {
  rest = ct;
  if (ct.alphaOffset == 0 && ct.alphaMultiplier <= 1) {
    rest.alphaMultiplier = 1;
    return std::max(0.0, ct.alphaMultiplier);
  }
  return 1;
}

bool fullyTransparent(const ColorTransform& ct) { return std::max(ct.alphaMultiplier, 0.0) * 255 + ct.alphaOffset <= 0; }

cairo_antialias_t antialiasFor(int quality) {
  return quality >= 2 ? CAIRO_ANTIALIAS_BEST : quality == 1 ? CAIRO_ANTIALIAS_FAST : CAIRO_ANTIALIAS_NONE;
}
cairo_filter_t smoothFilter(int quality) {
  return quality >= 2 ? CAIRO_FILTER_BEST : quality == 1 ? CAIRO_FILTER_GOOD : CAIRO_FILTER_BILINEAR;
}

// ============================================================================ filters

struct Margin {
  int x = 0, y = 0;
};

int blurRadius(double amount) {
  if (!std::isfinite(amount) || amount < 2) return 0;
  return static_cast<int>(std::min(amount, 255.0) / 2);
}
int passes(int quality) { return std::clamp(quality, 0, 15); }

Margin filterMargin(const Filter& f) {
  if (const auto* b = std::get_if<BlurFilter>(&f))
    return {blurRadius(b->blurX) * passes(b->quality), blurRadius(b->blurY) * passes(b->quality)};
  const auto& g = std::get<GlowFilter>(f);
  if (g.inner) return {};
  return {blurRadius(g.blurX) * passes(g.quality), blurRadius(g.blurY) * passes(g.quality)};
}
Margin filtersMargin(const std::vector<Filter>& fs) {
  Margin m;
  for (const auto& f : fs) {
    Margin a = filterMargin(f);
    m.x += a.x;
    m.y += a.y;
  }
  return m;
}

// One box-blur pass along a line of `n` samples `step` apart, channels interleaved `channels`
// bytes per sample. Samples beyond the ends read as `edge` (or the end sample when clamping).
void boxLine(std::uint8_t* data, int n, int step, int radius, int channels, std::vector<std::uint32_t>& sums,
             std::vector<std::uint8_t>& line, bool clampEdge) {
  if (radius <= 0 || n <= 0) return;
  line.resize(static_cast<size_t>(n) * channels);
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < channels; ++c) line[i * channels + c] = data[static_cast<size_t>(i) * step + c];
  const std::uint32_t window = 2 * radius + 1;
  const std::uint64_t scale = (1ull << 32) / window;
  sums.assign(channels, 0);
  auto at = [&](int i, int c) -> std::uint32_t {
    if (i < 0) return clampEdge ? line[c] : 0;
    if (i >= n) return clampEdge ? line[(n - 1) * channels + c] : 0;
    return line[i * channels + c];
  };
  for (int c = 0; c < channels; ++c)
    for (int i = -radius; i <= radius; ++i) sums[c] += at(i, c);
  for (int i = 0; i < n; ++i) {
    for (int c = 0; c < channels; ++c) {
      data[static_cast<size_t>(i) * step + c] =
          static_cast<std::uint8_t>(std::min<std::uint64_t>(255, (sums[c] * scale + (1ull << 31)) >> 32));
      sums[c] += at(i + radius + 1, c);
      sums[c] -= at(i - radius, c);
    }
  }
}

// Box blur of a w*h image of `channels` bytes per pixel with the given row stride.
void boxBlur(std::uint8_t* data, int w, int h, int stride, int channels, int rx, int ry, int count, bool clampEdge) {
  std::vector<std::uint32_t> sums;
  std::vector<std::uint8_t> line;
  for (int p = 0; p < count; ++p) {
    if (rx > 0)
      for (int y = 0; y < h; ++y) boxLine(data + static_cast<size_t>(y) * stride, w, channels, rx, channels, sums, line, clampEdge);
    if (ry > 0)
      for (int x = 0; x < w; ++x) boxLine(data + static_cast<size_t>(x) * channels, h, stride, ry, channels, sums, line, clampEdge);
  }
}

void applyBlur(Surface& s, const BlurFilter& f) {
  int rx = blurRadius(f.blurX), ry = blurRadius(f.blurY), n = passes(f.quality);
  if ((rx == 0 && ry == 0) || n == 0 || !s.ok()) return;
  s.flush();
  // Premultiplied channels blur independently, so the four bytes of a pixel go together.
  boxBlur(reinterpret_cast<std::uint8_t*>(s.pixels()), s.rect.w, s.rect.h, s.stride(), 4, rx, ry, n, false);
  s.dirty();
}

void applyGlow(Surface& s, const GlowFilter& f) {
  if (!s.ok()) return;
  int w = s.rect.w, h = s.rect.h;
  int rx = blurRadius(f.blurX), ry = blurRadius(f.blurY), n = passes(f.quality);
  if (n == 0) return;
  s.flush();
  std::vector<std::uint8_t> a(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* row = s.row(y);
    for (int x = 0; x < w; ++x) {
      std::uint8_t v = row[x] >> 24;
      a[static_cast<size_t>(y) * w + x] = f.inner ? 255 - v : v;
    }
  }
  boxBlur(a.data(), w, h, w, 1, rx, ry, n, f.inner);
  double strength = std::isfinite(f.strength) ? std::clamp(f.strength, 0.0, 255.0) : 0;
  double alpha = std::isfinite(f.alpha) ? std::clamp(f.alpha, 0.0, 1.0) : 0;
  // Glow alpha (0..255) for each blurred value.
  std::uint32_t glowA[256];
  for (int v = 0; v < 256; ++v) glowA[v] = static_cast<std::uint32_t>(std::lround(std::min(255.0, v * strength) * alpha));
  const std::uint32_t cr = (f.color >> 16) & 0xFF, cg = (f.color >> 8) & 0xFF, cb = f.color & 0xFF;
  auto div255 = [](std::uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
  };
  for (int y = 0; y < h; ++y) {
    std::uint32_t* row = s.row(y);
    for (int x = 0; x < w; ++x) {
      std::uint32_t p = row[x], as = p >> 24;
      std::uint32_t ga = glowA[a[static_cast<size_t>(y) * w + x]];
      std::uint32_t oa, orr, og, ob;
      if (!f.inner) {
        // The glow beneath the object (or only the glow outside it, when knocked out).
        std::uint32_t k = 255 - as;
        std::uint32_t g = div255(ga * k);  // glow alpha left visible
        if (f.knockout) {
          oa = g;
          orr = div255(cr * g);
          og = div255(cg * g);
          ob = div255(cb * g);
        } else {
          oa = as + g;
          orr = ((p >> 16) & 0xFF) + div255(cr * g);
          og = ((p >> 8) & 0xFF) + div255(cg * g);
          ob = (p & 0xFF) + div255(cb * g);
        }
      } else {
        // The glow inside the object's shape, over it (or alone, when knocked out).
        std::uint32_t g = div255(ga * as);
        if (f.knockout) {
          oa = g;
          orr = div255(cr * g);
          og = div255(cg * g);
          ob = div255(cb * g);
        } else {
          std::uint32_t k = 255 - ga;
          oa = as;
          orr = div255(cr * g) + div255(((p >> 16) & 0xFF) * k);
          og = div255(cg * g) + div255(((p >> 8) & 0xFF) * k);
          ob = div255(cb * g) + div255((p & 0xFF) * k);
        }
      }
      oa = std::min<std::uint32_t>(oa, 255);
      row[x] = (oa << 24) | (std::min(orr, oa) << 16) | (std::min(og, oa) << 8) | std::min(ob, oa);
    }
  }
  s.dirty();
}

void applyFilters(Surface& s, const std::vector<Filter>& filters) {
  for (const auto& f : filters) {
    if (const auto* b = std::get_if<BlurFilter>(&f)) applyBlur(s, *b);
    else applyGlow(s, std::get<GlowFilter>(f));
  }
}

// ============================================================================ blend modes

bool cairoOperator(BlendMode m, cairo_operator_t& op) {
  switch (m) {
    case BlendMode::Normal:
    case BlendMode::Layer: op = CAIRO_OPERATOR_OVER; return true;
    case BlendMode::Multiply: op = CAIRO_OPERATOR_MULTIPLY; return true;
    case BlendMode::Screen: op = CAIRO_OPERATOR_SCREEN; return true;
    case BlendMode::Lighten: op = CAIRO_OPERATOR_LIGHTEN; return true;
    case BlendMode::Darken: op = CAIRO_OPERATOR_DARKEN; return true;
    case BlendMode::Difference: op = CAIRO_OPERATOR_DIFFERENCE; return true;
    case BlendMode::Add: op = CAIRO_OPERATOR_ADD; return true;
    case BlendMode::Overlay: op = CAIRO_OPERATOR_OVERLAY; return true;
    case BlendMode::Hardlight: op = CAIRO_OPERATOR_HARD_LIGHT; return true;
    case BlendMode::Alpha: op = CAIRO_OPERATOR_DEST_IN; return true;
    case BlendMode::Erase: op = CAIRO_OPERATOR_DEST_OUT; return true;
    case BlendMode::Subtract:
    case BlendMode::Invert: return false;
  }
  return false;
}

// Subtract and invert, in the separable blending form (co = cs(1-ab) + cb(1-as) + as*ab*B):
// subtract B = max(0, Cb - Cs); invert B = 1 - Cb and keeps the backdrop's alpha.
void blendPixel(std::uint32_t& d, std::uint32_t s, bool invert) {
  auto div255 = [](std::uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
  };
  std::uint32_t as = s >> 24, ab = d >> 24;
  if (as == 0) return;
  std::uint32_t out = 0;
  if (invert) {
    for (int sh = 0; sh <= 16; sh += 8) {
      std::uint32_t cb = (d >> sh) & 0xFF;
      std::uint32_t c = div255(cb * (255 - as)) + div255(as * (ab - std::min(cb, ab)));
      out |= std::min(c, ab) << sh;
    }
    out |= ab << 24;
  } else {
    std::uint32_t ao = as + ab - div255(as * ab);
    for (int sh = 0; sh <= 16; sh += 8) {
      std::uint32_t cs = (s >> sh) & 0xFF, cb = (d >> sh) & 0xFF;
      int diff = static_cast<int>(as * cb) - static_cast<int>(ab * cs);
      std::uint32_t c = div255(cs * (255 - ab)) + div255(cb * (255 - as)) + div255(static_cast<std::uint32_t>(std::max(diff, 0)));
      out |= std::min(c, ao) << sh;
    }
    out |= std::min<std::uint32_t>(ao, 255) << 24;
  }
  d = out;
}

// ============================================================================ caches

struct LeafCache {  // content of a foreign painter
  Surface surf;
  std::uint64_t version = 0;
  Matrix linear;
  int quality = -1;
  ColorTransform ct;
};
struct TintCache {  // a bitmap through a colour transform
  Surface surf;
  const BitmapData* data = nullptr;
  std::uint64_t content = 0, version = 0;
  ColorTransform ct;
};
struct GroupCache {  // a layer of a filtered or cached-bitmap subtree
  Surface surf;
  std::uint64_t version = 0;
  Matrix linear;
  int quality = -1;
  Surface tinted;
  ColorTransform tintCt;
  bool tintValid = false;
};
// A vector drawing rasterised: one content through one transform (its linear part and where it
// falls within a pixel), at one quality, in one colour. Never changed once made, so objects that
// draw the same (the panel behind every screen of a menu) share it.
struct VectorRaster {
  Surface surf;
  std::vector<Graphics::Command> commands;
  Matrix device;
  int quality = -1;
  ColorTransform ct;
  // The pixels as runs of one value, row after row (row y's are runs[rowRuns[y]] up to
  // runs[rowRuns[y + 1]]), for a large raster of few runs (a panel of one colour with a border).
  // Worked out when first asked for (runsOf); empty for other rasters.
  struct Run {
    int x, length;
    std::uint32_t pixel;
  };
  mutable std::once_flag runsFound;
  mutable std::vector<Run> runs;
  mutable std::vector<int> rowRuns;
};

// Where the run of p[x]'s value that starts at x ends, before w.
int runEnd(const std::uint32_t* p, int x, int w) {
  const std::uint32_t v = p[x];
  int i = x + 1;
#if defined(__SSE2__)
  // Four pixels at a time.
  const __m128i all = _mm_set1_epi32(static_cast<int>(v));
  for (; i + 4 <= w; i += 4) {
    const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const int same = _mm_movemask_epi8(_mm_cmpeq_epi32(q, all));
    if (same != 0xFFFF) return i + (__builtin_ctz(static_cast<unsigned>(~same) & 0xFFFFu) >> 2);
  }
#endif
  while (i < w && p[i] == v) ++i;
  return i;
}

// Fills in the runs of a raster, unless it takes more than one run for every `kPixelsPerRun` of
// its pixels.
void findRuns(const VectorRaster& vr) {
  constexpr long kPixelsPerRun = 16;
  const IRect& r = vr.surf.rect;
  const long most = r.area() / kPixelsPerRun;
  std::vector<VectorRaster::Run> runs;
  std::vector<int> rowRuns;
  rowRuns.reserve(static_cast<std::size_t>(r.h) + 1);
  for (int y = 0; y < r.h; ++y) {
    rowRuns.push_back(static_cast<int>(runs.size()));
    const std::uint32_t* p = vr.surf.row(y);
    for (int x = 0; x < r.w;) {
      const int end = runEnd(p, x, r.w);
      runs.push_back({x, end - x, p[x]});
      if (static_cast<long>(runs.size()) > most) return;
      x = end;
    }
  }
  rowRuns.push_back(static_cast<int>(runs.size()));
  vr.runs = std::move(runs);
  vr.rowRuns = std::move(rowRuns);
}

const std::vector<VectorRaster::Run>& runsOf(const VectorRaster& vr) {
  std::call_once(vr.runsFound, [&vr] { findRuns(vr); });
  return vr.runs;
}

// A premultiplied pixel composited over another as pixman's OVER does it: each channel of d
// times (255 - the alpha of s) / 255, rounded as pixman rounds, plus that of s, at most 255.
std::uint32_t overPixel(std::uint32_t s, std::uint32_t d) {
  const std::uint32_t ia = 255 - (s >> 24);
  // Two channels at a time: 0x00RR00BB and 0x00AA00GG.
  auto mulAdd = [ia](std::uint32_t x, std::uint32_t add) {
    std::uint32_t t = x * ia + 0x00800080u;
    t = ((t + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    t += add;
    t |= 0x10000100u - ((t >> 8) & 0x00FF00FFu);
    return t & 0x00FF00FFu;
  };
  return mulAdd(d & 0x00FF00FFu, s & 0x00FF00FFu) | (mulAdd((d >> 8) & 0x00FF00FFu, (s >> 8) & 0x00FF00FFu) << 8);
}
using VectorRasterPtr = std::shared_ptr<const VectorRaster>;

bool sameCommand(const Graphics::Command& a, const Graphics::Command& b) {
  if (a.op != b.op || a.args != b.args || a.color != b.color || !(a.alpha == b.alpha) || !(a.matrix == b.matrix) ||
      a.bitmap != b.bitmap || a.smooth != b.smooth || a.repeat != b.repeat || a.stops.size() != b.stops.size())
    return false;
  for (std::size_t i = 0; i < a.stops.size(); ++i)
    if (a.stops[i].color != b.stops[i].color || !(a.stops[i].alpha == b.stops[i].alpha) ||
        !(a.stops[i].ratio == b.stops[i].ratio))
      return false;
  return true;
}

// The rasters alive, by a hash of what they hold. Drawings with bitmap fills are not shared: their
// pixels may change under the same commands.
class RasterShare {
 public:
  static std::size_t key(const Graphics& g, const Matrix& device, int quality, const ColorTransform& ct, bool* shareable) {
    Fnv1a h;
    auto mix = [&h](double v) {
      std::uint64_t bits = 0;
      std::memcpy(&bits, &v, sizeof bits);
      h.add(bits);
    };
    *shareable = true;
    for (const Graphics::Command& c : g.commands) {
      if (c.bitmap) *shareable = false;
      mix(static_cast<double>(c.op));
      for (double a : c.args) mix(a);
      mix(c.color);
      mix(c.alpha);
      for (const GradientStop& st : c.stops) {
        mix(st.color);
        mix(st.alpha);
        mix(st.ratio);
      }
    }
    for (double v : {device.a, device.b, device.c, device.d, device.tx, device.ty}) mix(v);
    mix(quality);
    for (double v : {ct.redMultiplier, ct.greenMultiplier, ct.blueMultiplier, ct.alphaMultiplier, ct.redOffset,
                     ct.greenOffset, ct.blueOffset, ct.alphaOffset})
      mix(v);
    return static_cast<std::size_t>(h.value);
  }

  VectorRasterPtr find(std::size_t key, const Graphics& g, const Matrix& device, int quality, const ColorTransform& ct) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto [from, to] = rasters_.equal_range(key);
    for (auto it = from; it != to; ++it) {
      VectorRasterPtr r = it->second.lock();
      if (!r || !(r->device == device) || r->quality != quality || !(r->ct == ct) ||
          r->commands.size() != g.commands.size())
        continue;
      if (std::equal(r->commands.begin(), r->commands.end(), g.commands.begin(), sameCommand)) return r;
    }
    return nullptr;
  }

  void add(std::size_t key, const VectorRasterPtr& r) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Rasters let go leave their entries behind; they are swept now and then.
    if (++adds_ % 256 == 0) std::erase_if(rasters_, [](const auto& e) { return e.second.expired(); });
    rasters_.emplace(key, r);
  }

 private:
  std::mutex mutex_;
  std::unordered_multimap<std::size_t, std::weak_ptr<const VectorRaster>> rasters_;
  std::size_t adds_ = 0;
};

// One table serves every renderer.
RasterShare& rasterShare() {
  static RasterShare* share = new RasterShare;
  return *share;
}

struct VectorCache {  // a vector drawing, rasterised
  VectorRasterPtr raster;
  std::uint64_t version = 0;
};
// A gradient backdrop drawn by lines: its strip through the middle, for one content, device
// matrix, quality and colour.
struct LineCache {
  Surface strip;
  std::uint64_t version = 0;
  Matrix device;
  int quality = -1;
  ColorTransform ct;
};
struct ObjectCache {
  LeafCache leaf;
  VectorCache vector;
  LineCache lines;
  TintCache tint;
  GroupCache group;
};

ObjectCache& cacheOf(const DisplayObject& obj) {
  if (!obj.renderCache) obj.renderCache = std::make_shared<ObjectCache>();
  return *std::static_pointer_cast<ObjectCache>(obj.renderCache);
}

// ============================================================================ direct fills

// The pixels of the image surface cr draws into, as device pixels (its device offset applied).
struct TargetPixels {
  unsigned char* data = nullptr;
  int stride = 0;
  IRect rect;  // device pixels the surface holds
  cairo_surface_t* surface = nullptr;
  // Device pixel (x, y), inside rect.
  std::uint32_t* at(int x, int y) const {
    return reinterpret_cast<std::uint32_t*>(data + static_cast<size_t>(y - rect.y) * stride) + (x - rect.x);
  }
};

bool targetPixels(cairo_t* cr, TargetPixels& t) {
  cairo_surface_t* s = cairo_get_target(cr);
  if (cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE || cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32)
    return false;
  double dx = 0, dy = 0;
  cairo_surface_get_device_offset(s, &dx, &dy);
  if (dx != std::floor(dx) || dy != std::floor(dy)) return false;
  t.surface = s;
  t.data = cairo_image_surface_get_data(s);
  t.stride = cairo_image_surface_get_stride(s);
  t.rect = {static_cast<int>(-dx), static_cast<int>(-dy), cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)};
  return t.data != nullptr;
}

// The current clip as one box of whole device pixels; false when it is none (several boxes, a
// shape, fractions of pixels).
bool clipBox(cairo_t* cr, IRect& box) {
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
  cairo_restore(cr);
  bool ok = list->status == CAIRO_STATUS_SUCCESS && list->num_rectangles <= 1;
  if (ok && list->num_rectangles == 0) box = {};
  if (ok && list->num_rectangles == 1) {
    const cairo_rectangle_t& r = list->rectangles[0];
    ok = r.x == std::floor(r.x) && r.y == std::floor(r.y) && r.width == std::floor(r.width) &&
         r.height == std::floor(r.height) && std::abs(r.x) < kLimit && std::abs(r.y) < kLimit && r.width < kLimit &&
         r.height < kLimit;
    if (ok) box = {static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width), static_cast<int>(r.height)};
  }
  cairo_rectangle_list_destroy(list);
  return ok;
}

// An opaque linear gradient filling an upright rectangle on whole pixels, where the gradient
// varies along one device axis only (a vertical or a horizontal backdrop): cairo hands pixman a
// fixed-point transform whose other coefficient is zero, so every row (or column) of the fill is
// one colour at pixel centres. Cairo draws one strip of it, through the same pattern, across the
// middle of the whole rectangle into a surface of its own, and the strip is spread over the part
// being drawn by plain fills and copies. Pixman fits its transform to the middle of what it
// composites, so the pixels are those of filling the whole rectangle unclipped, whatever part of
// it is drawn (cairo filling it clipped could differ by a unit). False when the drawing is not
// such a fill; nothing is drawn then. With `rows`, a fill along rows that covers all of `*area`
// is not drawn either: the colour of each of its rows goes into *rows, and true is returned; any
// other drawing gives false, with nothing drawn.
bool fillGradientByLines(cairo_t* cr, const Graphics& g, std::uint64_t version, const Rect& rc, const ColorTransform& ct,
                         int quality, LineCache& cache, const IRect* area = nullptr,
                         std::vector<std::uint32_t>* rowsOut = nullptr) {
  const Graphics::Command& fill = g.commands[0];
  if (fill.op != Graphics::Op::BeginGradientFill || cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return false;
  // The stops are opaque; so they stay.
  if (!(ct.alphaMultiplier >= 1) || !(ct.alphaOffset >= 0)) return false;
  const Matrix device = ctm(cr);
  if (device.b != 0 || device.c != 0) return false;
  auto whole = [](double v) { return std::isfinite(v) && v == std::floor(v) && std::abs(v) < kLimit; };
  double x0 = device.a * rc.x + device.tx, x1 = device.a * rc.right() + device.tx;
  double y0 = device.d * rc.y + device.ty, y1 = device.d * rc.bottom() + device.ty;
  if (!whole(x0) || !whole(x1) || !whole(y0) || !whole(y1)) return false;
  IRect box{static_cast<int>(std::min(x0, x1)), static_cast<int>(std::min(y0, y1)),
            static_cast<int>(std::abs(x1 - x0)), static_cast<int>(std::abs(y1 - y0))};
  // Device to gradient space: the gradient runs along its x from -819.2 to 819.2, so its colour
  // depends on the gradient x alone. A coefficient below 2^-18 becomes 0 in 16.16 fixed point.
  Matrix toGradient = fill.matrix.then(device).inverted();
  if (!std::isfinite(toGradient.a) || !std::isfinite(toGradient.c)) return false;
  constexpr double kZero = 1.0 / (1 << 18);
  const bool rows = std::abs(toGradient.a) < kZero;     // one colour along each row
  const bool columns = std::abs(toGradient.c) < kZero;  // one colour down each column
  if ((!rows && !columns) || box.empty() || (rows ? box.h : box.w) > 32767) return false;
  IRect clip;
  TargetPixels t;
  if (!clipBox(cr, clip) || !targetPixels(cr, t)) return false;
  const IRect a = box.intersect(clip).intersect(t.rect);
  if (rowsOut && (!rows || !area || !(a == *area))) return false;
  if (a.empty()) return true;
  if (!cache.strip.ok() || cache.version != version || !(cache.device == device) || cache.quality != quality ||
      !(cache.ct == ct)) {
    // One line through the middle (of an odd count), or the two about it.
    const int across = rows ? box.w : box.h, lines = across % 2 ? 1 : 2, first = (across - lines) / 2;
    cache.strip = Surface(rows ? IRect{box.x + first, box.y, lines, box.h} : IRect{box.x, box.y + first, box.w, lines});
    if (!cache.strip.ok()) return false;
    cairo_t* c = cairo_create(cache.strip.get());
    cairo_set_antialias(c, cairo_get_antialias(cr));
    cairo_matrix_t cm = toCairo(device);
    cairo_set_matrix(c, &cm);
    g.paint(c, ct, quality);
    cairo_destroy(c);
    cache.strip.flush();
    cache.version = version;
    cache.device = device;
    cache.quality = quality;
    cache.ct = ct;
  }
  const Surface& strip = cache.strip;
  if (rowsOut) {
    rowsOut->resize(static_cast<std::size_t>(a.h));
    for (int y = a.y; y < a.y + a.h; ++y) (*rowsOut)[static_cast<std::size_t>(y - a.y)] = strip.row(y - box.y)[0];
    return true;
  }
  cairo_surface_flush(t.surface);
  if (rows) {
    for (int y = a.y; y < a.y + a.h; ++y) fillPixels(t.at(a.x, y), static_cast<size_t>(a.w), strip.row(y - box.y)[0]);
  } else {
    const std::uint32_t* line = strip.row(0) + (a.x - box.x);
    for (int y = a.y; y < a.y + a.h; ++y) std::memcpy(t.at(a.x, y), line, static_cast<size_t>(a.w) * 4);
  }
  cairo_surface_mark_dirty_rectangle(t.surface, a.x - t.rect.x, a.y - t.rect.y, a.w, a.h);
  return true;
}

// ============================================================================ the painter

enum class Kind { Bitmap, Vector, Other };

Kind kindOf(const DisplayObject& obj) {
  const std::type_info& t = typeid(obj);
  if (t == typeid(Bitmap)) return Kind::Bitmap;
  // These draw their Graphics and nothing else, so the colour transform can go into the colours.
  if (obj.vectorContent()) return Kind::Vector;
  return Kind::Other;
}

const Graphics* graphicsOf(const DisplayObject& obj) { return obj.vectorContent(); }

// What the last frame knew of an object on the stage: where its subtree drew and the state that
// decides its pixels.
struct ObjectTrack {
  std::weak_ptr<const EventDispatcher> self;  // tells a record from one left at a reused address
  std::uint64_t subtree = 0, content = 0, maskVersion = 0;
  Matrix device, maskMatrix;
  double alpha = 1;
  bool visible = true, masking = false;
  const DisplayObject* mask = nullptr;
  IRect bounds;                            // device pixels the subtree may draw
  std::vector<const DisplayObject*> kids;  // children in order
};
using TrackMap = std::unordered_map<const DisplayObject*, ObjectTrack>;

class Painter {
 public:
  Painter(int quality, RenderStats& stats, long frameArea) : quality_(quality), stats_(stats), frameArea_(frameArea) {}

  // Small rasters made lately are kept alive here, so that a drawing made again by a new object
  // (the pointer of the next screen) finds its raster.
  void keepRecent(std::vector<VectorRasterPtr>* recent) { recent_ = recent; }

  // Objects drawn straight into the frame whose recorded area misses `area` are passed over.
  void cullTo(const TrackMap* tracks, IRect area) {
    tracks_ = tracks;
    cull_ = area;
  }

  void drawChildren(cairo_t* cr, const DisplayObject& obj, const ColorTransform& ct) {
    if (!obj.isContainer()) return;
    // Copy the list: a painter may not change the tree, but be safe against it anyway.
    auto kids = static_cast<const DisplayObjectContainer&>(obj).children();
    for (const auto& c : kids) drawObject(cr, *c, ct);
  }

  // Where one object paints every pixel of `area` opaque (a curtain that is down, say), what lies
  // beneath it there is hidden: the pass draws from that object up. Such a cover reaches the frame
  // directly: it and its ancestors are visible, at full alpha, blended normally, unfiltered,
  // unmasked, clipped by no scroll rectangle that cuts into the area, and no ancestor draws into a
  // layer (the cover may keep a cached one).
  void skipBeneathCover(const DisplayObject& root, IRect area) {
    cover_ = nullptr;
    coverPath_.clear();
    reached_ = false;
    std::vector<const DisplayObject*> path;
    findCover(root, Matrix{}, area, path);
  }

  // Whether the last skipBeneathCover found a cover of its area.
  bool covered() const { return cover_ != nullptr; }
  const DisplayObject* cover() const { return cover_; }
  const std::vector<const DisplayObject*>& coverPath() const { return coverPath_; }

  // A pass over `area` of the frame cr draws into. With `folding`, fills that cover the area with
  // one colour (a black backdrop, a translucent overlay over it) are not painted one over the
  // other: their colour is worked out on one pixel, and the area filled with it once, when
  // something else is drawn or the pass ends.
  void beginPass(cairo_t* cr, IRect area, bool folding) {
    frameCr_ = cr;
    passArea_ = area;
    folding_ = folding && area.area() >= kFoldArea;
    pending_ = false;
  }
  void endPass() {
    flushPending();
    folding_ = false;
    frameCr_ = nullptr;
  }

  // Draws obj (its transform applied here) with the colour transform inherited from above.
  void drawObject(cairo_t* cr, const DisplayObject& obj, const ColorTransform& inherited, bool asMask = false) {
    if ((!obj.visible() && !asMask) || obj.hasDegenerateScale()) return;
    if (obj.maskOwner() && !asMask) return;
    if (tracks_ && nested_ == 0) {
      auto it = tracks_->find(&obj);
      if (it != tracks_->end() && it->second.bounds.intersect(cull_).empty()) return;
    }
    // Beneath the cover only its ancestors are visited, for their children.
    bool coverAncestor = false;
    if (cover_ && !reached_ && nested_ == 0) {
      if (&obj == cover_) reached_ = true;
      else if (std::find(coverPath_.begin(), coverPath_.end(), &obj) != coverPath_.end()) coverAncestor = true;
      else return;
    }
    Matrix local = obj.localMatrix();
    Matrix device = local.then(ctm(cr));
    if (!usable(device)) return;
    if (const auto& sr = obj.scrollRect(); sr && sr->isEmpty()) return;
    ColorTransform own = obj.colorTransform();
    double alpha = std::isfinite(obj.alpha()) ? obj.alpha() : 0;
    own.alphaMultiplier *= alpha;
    own.alphaOffset *= alpha;
    ColorTransform eff = inherited.concat(own);
    BlendMode mode = obj.blendMode();
    if (fullyTransparent(eff) && mode != BlendMode::Alpha) return;
    ++stats_.objects;

    cairo_save(cr);
    cairo_matrix_t cm = toCairo(local);
    cairo_transform(cr, &cm);
    Kind kind = kindOf(obj);
    cairo_operator_t op = CAIRO_OPERATOR_OVER;
    if (needsLayer(obj, kind, mode) && !plainCachedBox(obj, kind, eff, device)) {
      drawLayer(cr, obj, kind, eff, device);
    } else {
      if (mode != BlendMode::Normal && mode != BlendMode::Layer) cairoOperator(mode, op);
      cairo_set_operator(cr, op);
      if (const auto& sr = obj.scrollRect()) {
        cairo_rectangle(cr, sr->x, sr->y, sr->width, sr->height);
        cairo_clip(cr);
      }
      if (!coverAncestor) drawContent(cr, obj, kind, eff, device);
      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
      drawChildren(cr, obj, eff);
    }
    cairo_restore(cr);
  }

  // Renders a mask object at its own place in the tree into a surface covering `rect`, for the
  // object `owner` drawn with device matrix `ownerDevice`.
  Surface renderMask(const DisplayObject& owner, const Matrix& ownerDevice, IRect rect) {
    Surface m(rect);
    const auto& mask = owner.mask();
    if (!m.ok() || !mask || maskDepth_ > 8) return m;
    const DisplayObject* parent = mask->parent();
    Matrix parentGlobal = (parent && parent != static_cast<const DisplayObject*>(mask->stage()))
                              ? parent->concatenatedMatrix()
                              : Matrix{};
    Matrix toOwnerDevice = owner.concatenatedMatrix().inverted().then(ownerDevice);
    Matrix p = parentGlobal.then(toOwnerDevice);
    cairo_t* c = cairo_create(m.get());
    cairo_set_antialias(c, antialiasFor(quality_));
    cairo_matrix_t cm = toCairo(p);
    if (usable(p)) {
      cairo_set_matrix(c, &cm);
      ++maskDepth_;
      ++nested_;
      drawObject(c, *mask, ColorTransform{}, true);
      --nested_;
      --maskDepth_;
    }
    cairo_destroy(c);
    m.flush();
    return m;
  }

 private:
  // Walks the children of `parent` in drawing order (so the last cover found is the topmost).
  void findCover(const DisplayObject& parent, const Matrix& parentDevice, IRect area,
                 std::vector<const DisplayObject*>& path) {
    if (!parent.isContainer()) return;
    for (const auto& c : static_cast<const DisplayObjectContainer&>(parent).children()) {
      const DisplayObject& o = *c;
      if (!o.visible() || o.hasDegenerateScale() || o.maskOwner() || o.mask() || !o.filters().empty() ||
          !(o.alpha() == 1) || o.blendMode() != BlendMode::Normal)
        continue;
      // Nothing in a subtree whose recorded area misses part of the area can cover it.
      if (tracks_) {
        auto it = tracks_->find(&o);
        if (it != tracks_->end() && !(it->second.bounds.intersect(area) == area)) continue;
      }
      const ColorTransform& ct = o.colorTransform();
      if (ct.alphaMultiplier != 1 || ct.alphaOffset != 0) continue;
      Matrix device = o.localMatrix().then(parentDevice);
      if (!usable(device)) continue;
      // A scroll rectangle clips the object and all in it: only one that holds the area lets a
      // cover in there cover it.
      if (const auto& sr = o.scrollRect(); sr && !interiorHolds(device, *sr, area, false)) continue;
      Kind kind = kindOf(o);
      if (coversOpaque(o, kind, device, area)) {
        cover_ = &o;
        coverPath_ = path;
      }
      if (o.cacheAsBitmap() || needsLayer(o, kind, o.blendMode())) continue;
      path.push_back(&o);
      findCover(o, device, area, path);
      path.pop_back();
    }
  }

  // A cached bitmap of nothing but one opaque box of one colour on whole pixels, drawn untinted:
  // its layer would hold exactly the pixels the box fills, so the box is filled directly (a
  // curtain that is down costs no layer the size of the screen).
  bool plainCachedBox(const DisplayObject& obj, Kind kind, const ColorTransform& eff, const Matrix& device) const {
    if (!obj.cacheAsBitmap() || !obj.filters().empty() || obj.mask() || obj.blendMode() != BlendMode::Normal ||
        !eff.isIdentity() || kind != Kind::Vector || device.b != 0 || device.c != 0)
      return false;
    if (obj.isContainer() && static_cast<const DisplayObjectContainer&>(obj).numChildren() > 0) return false;
    const Graphics* g = graphicsOf(obj);
    Rect rc;
    if (!g || !g->opaqueRectangle(&rc) || g->commands[0].op != Graphics::Op::BeginFill) return false;
    auto whole = [](double v) { return std::isfinite(v) && v == std::floor(v); };
    return whole(device.tx) && whole(device.ty) && whole(device.a * rc.x) && whole(device.a * rc.right()) &&
           whole(device.d * rc.y) && whole(device.d * rc.bottom());
  }

  // Whether obj's own drawing is an opaque rectangle whose fully covered pixels hold `area`: a
  // vector one, or an opaque bitmap at its own size on whole pixels (scaled, its smoothed edges
  // would let what lies beneath show through).
  bool coversOpaque(const DisplayObject& obj, Kind kind, const Matrix& device, IRect area) const {
    if (kind == Kind::Bitmap) {
      const auto& data = static_cast<const Bitmap&>(obj).bitmapData();
      auto whole = [](double v) { return std::isfinite(v) && v == std::floor(v); };
      if (!data || !data->opaque() || device.a != 1 || device.d != 1 || device.b != 0 || device.c != 0 ||
          !whole(device.tx) || !whole(device.ty))
        return false;
      return interiorHolds(device, Rect{0, 0, static_cast<double>(data->width()), static_cast<double>(data->height())},
                           area, false);
    }
    if (kind != Kind::Vector || device.b != 0 || device.c != 0) return false;
    const Graphics* g = graphicsOf(obj);
    Rect rc;
    if (!g || !g->opaqueRectangle(&rc)) return false;
    // Children that erase would cut into it inside its layer.
    if (obj.isContainer())
      for (const auto& c : static_cast<const DisplayObjectContainer&>(obj).children())
        if (c->blendMode() == BlendMode::Alpha || c->blendMode() == BlendMode::Erase) return false;
    // Drawn directly the rectangle sits at the device translation, from a cached layer at that
    // translation rounded to whole pixels: it must hold the area either way.
    return interiorHolds(device, rc, area, obj.cacheAsBitmap());
  }

  // Whether the pixels that rc, through the axis-aligned device matrix, covers whole hold `area`;
  // with `rounded` also when the translation is rounded to whole pixels.
  static bool interiorHolds(const Matrix& device, const Rect& rc, IRect area, bool rounded) {
    if (device.b != 0 || device.c != 0) return false;
    const double x0 = device.a * rc.x, x1 = device.a * rc.right(), y0 = device.d * rc.y, y1 = device.d * rc.bottom();
    const double l = std::min(x0, x1), r = std::max(x0, x1), t = std::min(y0, y1), b = std::max(y0, y1);
    for (double tx : {device.tx, rounded ? std::round(device.tx) : device.tx})
      if (!(std::ceil(l + tx) <= area.x && std::floor(r + tx) >= area.x + area.w)) return false;
    for (double ty : {device.ty, rounded ? std::round(device.ty) : device.ty})
      if (!(std::ceil(t + ty) <= area.y && std::floor(b + ty) >= area.y + area.h)) return false;
    return true;
  }

  bool needsLayer(const DisplayObject& obj, Kind kind, BlendMode mode) const {
    if (!obj.filters().empty() || obj.mask() || obj.cacheAsBitmap()) return true;
    if (obj.isContainer()) {
      for (const auto& c : static_cast<const DisplayObjectContainer&>(obj).children())
        if (c->blendMode() == BlendMode::Alpha || c->blendMode() == BlendMode::Erase) return true;
    }
    switch (mode) {
      case BlendMode::Normal: return false;
      case BlendMode::Layer: return obj.isContainer();
      case BlendMode::Alpha:
      case BlendMode::Erase:
      case BlendMode::Subtract:
      case BlendMode::Invert: return true;
      default: return !(kind == Kind::Bitmap);  // one bitmap blends directly with the operator
    }
  }

  // Own content (not children) in the current space.
  void drawContent(cairo_t* cr, const DisplayObject& obj, Kind kind, const ColorTransform& ct, const Matrix& device) {
    if (kind == Kind::Bitmap) flushPending();
    switch (kind) {
      case Kind::Bitmap: drawBitmap(cr, static_cast<const Bitmap&>(obj), ct); return;
      case Kind::Vector: {
        const Graphics* g = graphicsOf(obj);
        if (g && !g->empty()) drawVector(cr, obj, *g, ct, device);
        return;
      }
      case Kind::Other: drawForeign(cr, obj, ct, device); return;
    }
  }

  void drawBitmap(cairo_t* cr, const Bitmap& bmp, const ColorTransform& ct) {
    const auto& data = bmp.bitmapData();
    if (!data || data->empty()) return;
    ColorTransform rest;
    double alpha = splitAlpha(ct, rest);
    cairo_surface_t* src = nullptr;
    if (rest.isIdentity()) {
      src = wrapSource(*data);
    } else {
      TintCache& tc = cacheOf(bmp).tint;
      if (!tc.surf.ok() || tc.data != data.get() || tc.content != bmp.contentVersion() || tc.version != data->version() ||
          !(tc.ct == rest)) {
        tc.surf = Surface(IRect{0, 0, data->width(), data->height()});
        if (!tc.surf.ok()) return;
        for (int y = 0; y < data->height(); ++y)
          std::memcpy(tc.surf.row(y), data->pixels() + static_cast<size_t>(y) * data->width(),
                      static_cast<size_t>(data->width()) * 4);
        applyColorTransform(tc.surf.pixels(), data->width(), data->height(), tc.surf.stride(), rest);
        tc.surf.dirty();
        tc.data = data.get();
        tc.content = bmp.contentVersion();
        tc.version = data->version();
        tc.ct = rest;
        ++stats_.cacheBuilds;
      } else {
        ++stats_.cacheHits;
      }
      src = cairo_surface_reference(tc.surf.get());
    }
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), bmp.smoothing() ? smoothFilter(quality_) : CAIRO_FILTER_NEAREST);
    if (alpha < 1) cairo_paint_with_alpha(cr, alpha);
    else cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);  // drop the reference to the pixels
    cairo_surface_destroy(src);
  }

  // Vector drawings: rasterised into a surface of their own once per content, transform (its
  // linear part and where it falls within a pixel), quality and colour, then blitted at whole
  // pixels. A drawing so comes out the same whatever part of the frame is being drawn (cairo
  // rasterises a shape cut by a clip along another path, whose edges differ) and wherever it was
  // drawn before, and a drawing that is unchanged or moved by whole pixels costs a blit. Drawings
  // far larger than the frame are drawn directly.
  void drawVector(cairo_t* cr, const DisplayObject& obj, const Graphics& g, const ColorTransform& ct, const Matrix& device) {
    // Upright solid rectangles are filled as boxes, clipped or not: drawn directly, or not at all
    // when they are all transparent (faces that only take presses). So is an upright rectangle
    // on whole pixels with an opaque gradient along one axis (a backdrop), by lines: a cache of it
    // the size of the screen would cost a pass to make and one to blit.
    bool invisible = false;
    if (device.b == 0 && device.c == 0 && g.solidRectangles(&invisible)) {
      if (!(invisible && ct.alphaOffset <= 0) && !fullyTransparent(ct) && !fold(cr, g, ct, device)) {
        flushPending();
        g.paint(cr, ct, quality_);
      }
      return;
    }
    Rect rc;
    if (device.b == 0 && device.c == 0 && g.opaqueRectangle(&rc)) {
      // Covering the whole pass by rows, it is left pending like a fill: what lay beneath is hidden.
      std::vector<std::uint32_t> rows;
      if (foldsHere(cr) &&
          fillGradientByLines(cr, g, obj.contentVersion(), rc, ct, quality_, cacheOf(obj).lines, &passArea_, &rows)) {
        pendRows(std::move(rows));
        return;
      }
      flushPending();
      if (fillGradientByLines(cr, g, obj.contentVersion(), rc, ct, quality_, cacheOf(obj).lines)) return;
    }
    ColorTransform rest;
    double alpha = splitAlpha(ct, rest);
    const double ix = std::floor(device.tx), iy = std::floor(device.ty);
    Matrix phase = device;
    phase.tx -= ix;
    phase.ty -= iy;
    Extent e;
    e.addRect(g.bounds(), phase);
    e.grow(2, 2);
    IRect r = e.pixels();
    if (r.empty()) return;
    if (r.area() > 4 * frameArea_) {
      flushPending();
      g.paint(cr, ct, quality_);
      return;
    }
    VectorCache& vc = cacheOf(obj).vector;
    if (!vc.raster || vc.version != obj.contentVersion() || !(vc.raster->device == phase) ||
        vc.raster->quality != quality_ || !(vc.raster->ct == rest)) {
      bool shareable = false;
      const std::size_t key = RasterShare::key(g, phase, quality_, rest, &shareable);
      VectorRasterPtr shared = shareable ? rasterShare().find(key, g, phase, quality_, rest) : nullptr;
      if (shared) {
        vc.raster = std::move(shared);
        ++stats_.cacheHits;
      } else {
        auto made = std::make_shared<VectorRaster>();
        made->surf = Surface(r);
        if (!made->surf.ok()) {
          vc.raster.reset();
          return;
        }
        cairo_t* c = cairo_create(made->surf.get());
        cairo_set_antialias(c, antialiasFor(quality_));
        cairo_matrix_t cm = toCairo(phase);
        cairo_set_matrix(c, &cm);
        g.paint(c, rest, quality_);
        cairo_destroy(c);
        made->surf.flush();
        made->device = phase;
        made->quality = quality_;
        made->ct = rest;
        if (shareable) {
          made->commands = g.commands;
          rasterShare().add(key, made);
          constexpr long kSmall = 128 * 128;
          constexpr std::size_t kKept = 16;
          if (recent_ && r.area() <= kSmall) {
            if (recent_->size() >= kKept) recent_->erase(recent_->begin());
            recent_->push_back(made);
          }
        }
        vc.raster = std::move(made);
        ++stats_.cacheBuilds;
      }
      vc.version = obj.contentVersion();
    } else {
      ++stats_.cacheHits;
    }
    const IRect& rr = vc.raster->surf.rect;
    const IRect placed{static_cast<int>(ix) + rr.x, static_cast<int>(iy) + rr.y, rr.w, rr.h};
    if (alpha >= 1 && composeOverPending(cr, *vc.raster, placed)) return;
    flushPendingUnder(cr, placed);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, vc.raster->surf.get(), ix, iy);
    if (alpha < 1) cairo_paint_with_alpha(cr, alpha);
    else cairo_paint(cr);
    cairo_restore(cr);
  }

  // Painters we do not know: drawn once per content version into a cached surface (translation
  // snapped to whole pixels), then blitted.
  void drawForeign(cairo_t* cr, const DisplayObject& obj, const ColorTransform& ct, const Matrix& device) {
    Rect b = obj.contentBounds();
    if (!(b.width > 0) && !(b.height > 0)) return;
    ColorTransform rest;
    double alpha = splitAlpha(ct, rest);
    Matrix lin = linearPart(device);
    Extent e;
    e.addRect(b, lin);
    e.grow(2, 2);
    IRect r = e.pixels();
    if (r.empty()) return;
    int ox = static_cast<int>(std::lround(device.tx)), oy = static_cast<int>(std::lround(device.ty));
    PaintContext ctx{std::sqrt(std::abs(device.a * device.d - device.b * device.c)), quality_};
    const Surface* src = nullptr;
    Surface temp;
    if (static_cast<long>(r.w) * r.h <= 4 * frameArea_) {
      LeafCache& lc = cacheOf(obj).leaf;
      if (!lc.surf.ok() || lc.version != obj.contentVersion() || !(lc.linear == lin) || lc.quality != quality_ ||
          !(lc.ct == rest)) {
        lc.surf = paintInto(obj, lin, r, ctx, rest);
        lc.version = obj.contentVersion();
        lc.linear = lin;
        lc.quality = quality_;
        lc.ct = rest;
        ++stats_.cacheBuilds;
      } else {
        ++stats_.cacheHits;
      }
      src = &lc.surf;
    } else {
      // Too large to keep: paint the visible part only, at its exact place.
      IRect vis = clipPixels(cr).intersect(e.pixels().moved(ox, oy));
      Matrix exact = device;
      temp = paintInto(obj, exact, vis, ctx, rest);
      src = &temp;
      ox = oy = 0;
    }
    if (!src->ok()) return;
    flushPendingUnder(cr, src->rect.moved(ox, oy));
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, src->get(), ox, oy);
    if (alpha < 1) cairo_paint_with_alpha(cr, alpha);
    else cairo_paint(cr);
    cairo_restore(cr);
  }

  Surface paintInto(const DisplayObject& obj, const Matrix& m, IRect r, const PaintContext& ctx, const ColorTransform& ct) {
    Surface s(r);
    if (!s.ok()) return s;
    cairo_t* c = cairo_create(s.get());
    cairo_set_antialias(c, antialiasFor(quality_));
    cairo_matrix_t cm = toCairo(m);
    cairo_set_matrix(c, &cm);
    obj.paintContent(c, ctx);
    cairo_destroy(c);
    s.flush();
    if (!ct.isIdentity()) {
      applyColorTransform(s.pixels(), r.w, r.h, s.stride(), ct);
      s.dirty();
    }
    return s;
  }

  // The current clip in device pixels.
  static IRect clipPixels(cairo_t* cr) {
    cairo_save(cr);
    cairo_identity_matrix(cr);
    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    cairo_restore(cr);
    Extent e;
    e.add(x1, y1);
    e.add(x2, y2);
    IRect r = e.pixels();
    return r.grown(-1, -1);
  }

  // Device bounds of what obj's subtree draws, obj drawn with device matrix m.
  Extent deviceBounds(const DisplayObject& obj, const Matrix& m, int depth = 0) const {
    Extent e;
    if (depth > 256) return e;
    e.addRect(obj.contentBounds(), m);
    if (obj.isContainer()) {
      for (const auto& c : static_cast<const DisplayObjectContainer&>(obj).children()) {
        if (!c->visible() || c->hasDegenerateScale() || c->maskOwner()) continue;
        Matrix cm = c->localMatrix().then(m);
        if (!usable(cm)) continue;
        e.add(deviceBounds(*c, cm, depth + 1));
      }
    }
    if (const auto& sr = obj.scrollRect()) {
      Extent clip;
      clip.addRect(*sr, m);
      e.clipTo(clip);
    }
    Margin fm = filtersMargin(obj.filters());
    e.grow(fm.x, fm.y);
    return e;
  }

  // The subtree of obj (its content, children, scroll rectangle) drawn with device matrix m into
  // a new layer covering r, with no colour transform from above.
  Surface renderSubtree(const DisplayObject& obj, Kind kind, const Matrix& m, IRect r) {
    Surface s(r);
    if (!s.ok()) return s;
    // Inside a layer, device space is the layer's: the records of the frame do not apply.
    ++nested_;
    cairo_t* c = cairo_create(s.get());
    cairo_set_antialias(c, antialiasFor(quality_));
    cairo_matrix_t cm = toCairo(m);
    cairo_set_matrix(c, &cm);
    if (const auto& sr = obj.scrollRect()) {
      cairo_rectangle(c, sr->x, sr->y, sr->width, sr->height);
      cairo_clip(c);
    }
    ColorTransform none;
    drawContent(c, obj, kind, none, m);
    drawChildren(c, obj, none);
    --nested_;
    cairo_destroy(c);
    s.flush();
    return s;
  }

  void drawLayer(cairo_t* cr, const DisplayObject& obj, Kind kind, const ColorTransform& eff, const Matrix& device) {
    flushPending();
    Margin fm = filtersMargin(obj.filters());
    bool keep = obj.cacheAsBitmap() || !obj.filters().empty();
    const Surface* layer = nullptr;
    Surface temp;
    GroupCache* gc = nullptr;
    int ox = 0, oy = 0;
    if (keep) {
      Matrix lin = linearPart(device);
      GroupCache& cache = cacheOf(obj).group;
      if (cache.surf.ok() && cache.version == obj.innerVersion() && cache.linear == lin && cache.quality == quality_) {
        ++stats_.cacheHits;
        gc = &cache;
      } else {
        cache.surf = Surface();
        cache.tinted = Surface();
        cache.tintValid = false;
        IRect r0 = deviceBounds(obj, lin).pixels();
        if (r0.empty()) return;
        // Layers much larger than the frame are not kept; only their visible part is drawn.
        if (static_cast<long>(r0.w) * r0.h <= 4 * frameArea_) {
          cache.surf = renderSubtree(obj, kind, lin, r0);
          applyFilters(cache.surf, obj.filters());
          cache.version = obj.innerVersion();
          cache.linear = lin;
          cache.quality = quality_;
          ++stats_.cacheBuilds;
          gc = &cache;
        }
      }
      if (gc) {
        layer = &gc->surf;
        ox = static_cast<int>(std::lround(device.tx));
        oy = static_cast<int>(std::lround(device.ty));
      }
    }
    if (!layer) {
      IRect r = deviceBounds(obj, device).pixels().intersect(clipPixels(cr).grown(fm.x + 1, fm.y + 1));
      if (r.empty()) return;
      temp = renderSubtree(obj, kind, device, r);
      applyFilters(temp, obj.filters());
      layer = &temp;
    }
    if (!layer->ok()) return;
    ++stats_.layers;

    ColorTransform rest;
    double alpha = splitAlpha(eff, rest);
    Surface work;  // a modified copy when the layer is a kept one
    auto writable = [&]() -> Surface& {
      if (layer == &temp) return temp;
      if (layer != &work) {
        work = layer->copy();
        layer = &work;
      }
      return work;
    };
    if (!rest.isIdentity()) {
      if (gc && layer == &gc->surf) {
        if (!gc->tintValid || !(gc->tintCt == rest)) {
          gc->tinted = gc->surf.copy();
          applyColorTransform(gc->tinted.pixels(), gc->tinted.rect.w, gc->tinted.rect.h, gc->tinted.stride(), rest);
          gc->tinted.dirty();
          gc->tintCt = rest;
          gc->tintValid = true;
        }
        layer = &gc->tinted;
      } else {
        Surface& w = writable();
        w.flush();
        applyColorTransform(w.pixels(), w.rect.w, w.rect.h, w.stride(), rest);
        w.dirty();
      }
    }
    BlendMode mode = obj.blendMode();
    cairo_operator_t op = CAIRO_OPERATOR_OVER;
    bool custom = !cairoOperator(mode, op);
    if (obj.mask()) {
      Surface m = renderMask(obj, device, layer->rect.moved(ox, oy));
      Surface& w = writable();
      cairo_t* c = cairo_create(w.get());
      cairo_set_operator(c, CAIRO_OPERATOR_DEST_IN);
      cairo_set_source_surface(c, m.get(), -ox, -oy);
      cairo_paint(c);
      cairo_destroy(c);
      w.flush();
    }
    if (custom) {
      if (alpha < 1) {
        Surface& w = writable();
        cairo_t* c = cairo_create(w.get());
        cairo_set_operator(c, CAIRO_OPERATOR_DEST_IN);
        cairo_set_source_rgba(c, 0, 0, 0, alpha);
        cairo_paint(c);
        cairo_destroy(c);
        w.flush();
      }
      blendCustom(cr, *layer, ox, oy, mode == BlendMode::Invert);
      return;
    }
    if (mode == BlendMode::Alpha && obj.getBounds(nullptr).isEmpty()) return;
    cairo_save(cr);
    if (mode == BlendMode::Alpha) {
      // The alpha mode keeps the backdrop where the object is opaque, within the object's bounds only.
      Rect b = obj.getBounds(nullptr);
      cairo_rectangle(cr, b.x, b.y, b.width, b.height);
      cairo_clip(cr);
    }
    cairo_identity_matrix(cr);
    cairo_set_operator(cr, op);
    cairo_set_source_surface(cr, layer->get(), ox, oy);
    if (alpha < 1) cairo_paint_with_alpha(cr, alpha);
    else cairo_paint(cr);
    cairo_restore(cr);
  }

  // Subtract and invert: computed on a copy of the backdrop, which then replaces the backdrop
  // inside the current clip.
  void blendCustom(cairo_t* cr, const Surface& src, int ox, int oy, bool invert) {
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32) return;
    double dx = 0, dy = 0;
    cairo_surface_get_device_offset(target, &dx, &dy);
    IRect targetRect{static_cast<int>(-dx), static_cast<int>(-dy), cairo_image_surface_get_width(target),
                     cairo_image_surface_get_height(target)};
    IRect a = src.rect.moved(ox, oy).intersect(clipPixels(cr).grown(1, 1)).intersect(targetRect);
    if (a.empty()) return;
    cairo_surface_flush(target);
    Surface tmp(a);
    if (!tmp.ok()) return;
    unsigned char* tdata = cairo_image_surface_get_data(target);
    int tstride = cairo_image_surface_get_stride(target);
    src.flush();
    for (int y = 0; y < a.h; ++y) {
      const auto* trow = reinterpret_cast<const std::uint32_t*>(tdata + static_cast<size_t>(a.y - targetRect.y + y) * tstride) +
                         (a.x - targetRect.x);
      const std::uint32_t* srow = src.row(a.y - oy - src.rect.y + y) + (a.x - ox - src.rect.x);
      std::uint32_t* out = tmp.row(y);
      for (int x = 0; x < a.w; ++x) {
        std::uint32_t d = trow[x];
        blendPixel(d, srow[x], invert);
        out[x] = d;
      }
    }
    tmp.dirty();
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, a.x, a.y, a.w, a.h);
    cairo_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, tmp.get(), 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
  }

  // Whether what is drawn now into cr may be left pending over the pass.
  bool foldsHere(cairo_t* cr) const {
    return folding_ && nested_ == 0 && cr == frameCr_ && cairo_get_operator(cr) == CAIRO_OPERATOR_OVER;
  }

  // A fill of one rectangle in one colour that covers the whole area of the pass, drawn over one
  // colour known for all of it (or opaque): folded into that colour. True when it was.
  bool fold(cairo_t* cr, const Graphics& g, const ColorTransform& ct, const Matrix& device) {
    if (!foldsHere(cr)) return false;
    const auto& cs = g.commands;
    if (cs.size() < 2 || cs.size() > 3 || cs[0].op != Graphics::Op::BeginFill || cs[1].op != Graphics::Op::Rect ||
        cs[1].args.size() < 4 || (cs.size() == 3 && cs[2].op != Graphics::Op::EndFill))
      return false;
    const bool opaque = cs[0].alpha >= 1 && ct.alphaMultiplier >= 1 && ct.alphaOffset >= 0;
    // A translucent fill folds into one colour pending over every row, none of them drawn over yet.
    if (!opaque && (!pending_ || !uniform_ || left_ != passArea_.h)) return false;
    const auto& a = cs[1].args;
    Rect rc{std::min(a[0], a[0] + a[2]), std::min(a[1], a[1] + a[3]), std::abs(a[2]), std::abs(a[3])};
    IRect clip;
    if (!interiorHolds(device, rc, passArea_, false) || !clipBox(cr, clip) || clip.intersect(passArea_) != passArea_)
      return false;
    // The colour, as cairo composites it on a pixel of the area (an opaque fill hides the rest).
    std::uint32_t px = pending_ && !opaque ? pendingPixel_ : 0;
    cairo_surface_t* one =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(&px), CAIRO_FORMAT_ARGB32, 1, 1, 4);
    cairo_surface_set_device_offset(one, -passArea_.x, -passArea_.y);
    cairo_t* c = cairo_create(one);
    cairo_set_antialias(c, cairo_get_antialias(cr));
    cairo_matrix_t cm = toCairo(device);
    cairo_set_matrix(c, &cm);
    g.paint(c, ct, quality_);
    const bool ok = cairo_status(c) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(c);
    cairo_surface_flush(one);
    cairo_surface_destroy(one);
    if (!ok) return false;
    if (opaque || !pending_) startPending();
    uniform_ = true;
    pendingPixel_ = px;
    return true;
  }

  // The pass's area is to be filled afresh, row by row, before anything is drawn over it.
  void startPending() {
    pending_ = true;
    done_.assign(static_cast<std::size_t>(passArea_.h), 0);
    left_ = passArea_.h;
  }
  // An opaque fill by rows of the whole pass, left pending: it hides whatever was pending.
  void pendRows(std::vector<std::uint32_t> rows) {
    startPending();
    uniform_ = false;
    rows_ = std::move(rows);
  }
  std::uint32_t pendingRow(int y) const {
    return uniform_ ? pendingPixel_ : rows_[static_cast<std::size_t>(y - passArea_.y)];
  }

  // Fills the rows y0 to y1 of the pass's area that are still pending.
  void flushRows(int y0, int y1) {
    if (!pending_) return;
    y0 = std::max(y0, passArea_.y);
    y1 = std::min(y1, passArea_.y + passArea_.h);
    if (y0 >= y1) return;
    TargetPixels t;
    const bool direct = targetPixels(frameCr_, t);
    const IRect a = direct ? passArea_.intersect(t.rect) : IRect{};
    if (direct && !a.empty()) cairo_surface_flush(t.surface);
    int from = y1, to = y0;  // the rows filled
    for (int y = y0; y < y1; ++y) {
      char& done = done_[static_cast<std::size_t>(y - passArea_.y)];
      if (done) continue;
      done = 1;
      --left_;
      if (a.empty() || y < a.y || y >= a.y + a.h) continue;
      fillPixels(t.at(a.x, y), static_cast<size_t>(a.w), pendingRow(y));
      from = std::min(from, y);
      to = std::max(to, y + 1);
    }
    if (from < to) cairo_surface_mark_dirty_rectangle(t.surface, a.x - t.rect.x, from - t.rect.y, a.w, to - from);
    if (left_ == 0) pending_ = false;
  }

  // Fills the pass's area with what is pending there.
  void flushPending() {
    if (pending_) flushRows(passArea_.y, passArea_.y + passArea_.h);
  }

  // Before a blit into cr over `dest` (device pixels): the pending rows it reaches are filled
  // (all of them when it goes into anything but the pass's frame).
  void flushPendingUnder(cairo_t* cr, const IRect& dest) {
    if (!pending_) return;
    if (cr == frameCr_ && nested_ == 0) flushRows(dest.y, dest.y + dest.h);
    else flushPending();
  }

  // A raster of runs blitted at full alpha over rows that are still pending: each of those rows
  // is filled once, with the runs composited over its colour, instead of filled and then blended
  // pixel by pixel. False when that does not apply (nothing is drawn then).
  bool composeOverPending(cairo_t* cr, const VectorRaster& vr, const IRect& placed) {
    if (!pending_ || vr.surf.rect.area() < kFoldArea || !foldsHere(cr)) return false;
    IRect clip;
    TargetPixels t;
    if (!clipBox(cr, clip) || !(clip.intersect(passArea_) == passArea_) || !targetPixels(cr, t)) return false;
    const IRect a = passArea_.intersect(t.rect);
    const int y0 = std::max(placed.y, a.y), y1 = std::min(placed.y + placed.h, a.y + a.h);
    if (a.empty() || y0 >= y1) return false;
    for (int y = y0; y < y1; ++y)
      if (done_[static_cast<std::size_t>(y - passArea_.y)]) return false;
    if (runsOf(vr).empty()) return false;
    cairo_surface_flush(t.surface);
    const int right = a.x + a.w;
    auto span = [&](std::uint32_t* row, int from, int to, std::uint32_t px) {
      from = std::max(from, a.x);
      to = std::min(to, right);
      if (from < to) fillPixels(row + (from - a.x), static_cast<size_t>(to - from), px);
    };
    for (int y = y0; y < y1; ++y) {
      const std::uint32_t under = pendingRow(y);
      std::uint32_t* row = t.at(a.x, y);
      span(row, a.x, placed.x, under);
      const int ry = y - placed.y;
      for (int i = vr.rowRuns[static_cast<std::size_t>(ry)]; i < vr.rowRuns[static_cast<std::size_t>(ry) + 1]; ++i) {
        const VectorRaster::Run& run = vr.runs[static_cast<std::size_t>(i)];
        span(row, placed.x + run.x, placed.x + run.x + run.length, overPixel(run.pixel, under));
      }
      span(row, placed.x + placed.w, right, under);
      done_[static_cast<std::size_t>(y - passArea_.y)] = 1;
      --left_;
    }
    cairo_surface_mark_dirty_rectangle(t.surface, a.x - t.rect.x, y0 - t.rect.y, a.w, y1 - y0);
    if (left_ == 0) pending_ = false;
    return true;
  }

  // Smaller areas are filled as they come: folding them saves next to nothing.
  static constexpr long kFoldArea = 128 * 128;

  int quality_;
  RenderStats& stats_;
  long frameArea_;
  std::vector<VectorRasterPtr>* recent_ = nullptr;
  cairo_t* frameCr_ = nullptr;  // the pass being drawn
  IRect passArea_;
  bool folding_ = false;
  // The pass's area is still to be filled: every row with pendingPixel_ (uniform_), or each with
  // its own colour in rows_ (premultiplied). Rows marked in done_ are filled already, with what was
  // drawn over them; left_ counts the others.
  bool pending_ = false;
  bool uniform_ = true;
  std::uint32_t pendingPixel_ = 0;
  std::vector<std::uint32_t> rows_;
  std::vector<char> done_;
  int left_ = 0;
  int maskDepth_ = 0;
  const TrackMap* tracks_ = nullptr;
  IRect cull_;
  int nested_ = 0;  // layers and masks being drawn
  const DisplayObject* cover_ = nullptr;            // the topmost opaque cover of the pass's area
  std::vector<const DisplayObject*> coverPath_;     // its ancestors
  bool reached_ = false;                            // drawing has come up to it
};

bool rootNeedsLayer(const Stage& stage) {
  for (const auto& c : stage.children())
    if (c->blendMode() == BlendMode::Alpha || c->blendMode() == BlendMode::Erase) return true;
  return false;
}

// ============================================================================ changed rectangles

// Merges rectangles that overlap until none do; clipped to the frame.
std::vector<IRect> mergeRects(std::vector<IRect> in, const IRect& frame) {
  std::vector<IRect> rs;
  rs.reserve(in.size());
  for (const IRect& r : in) {
    IRect c = r.intersect(frame);
    if (!c.empty()) rs.push_back(c);
  }
  // Many small rectangles cost more in clipping than they save: one box holds them.
  if (rs.size() > 48) {
    IRect all;
    for (const IRect& r : rs) all = all.unite(r);
    return {all};
  }
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < rs.size() && !merged; ++i) {
      for (size_t j = i + 1; j < rs.size(); ++j) {
        if (rs[i].intersect(rs[j]).empty()) continue;
        rs[i] = rs[i].unite(rs[j]);
        rs.erase(rs.begin() + static_cast<long>(j));
        merged = true;
        break;
      }
    }
  }
  return rs;
}

// The positions (in `seq`) of a longest strictly increasing subsequence of seq.
std::vector<bool> longestIncreasing(const std::vector<int>& seq) {
  std::vector<int> tails, tailAt, prev(seq.size(), -1);
  for (size_t i = 0; i < seq.size(); ++i) {
    auto it = std::lower_bound(tails.begin(), tails.end(), seq[i]);
    size_t k = static_cast<size_t>(it - tails.begin());
    if (it == tails.end()) {
      tails.push_back(seq[i]);
      tailAt.push_back(static_cast<int>(i));
    } else {
      *it = seq[i];
      tailAt[k] = static_cast<int>(i);
    }
    prev[i] = k > 0 ? tailAt[k - 1] : -1;
  }
  std::vector<bool> in(seq.size(), false);
  for (int i = tailAt.empty() ? -1 : tailAt.back(); i >= 0; i = prev[static_cast<size_t>(i)]) in[static_cast<size_t>(i)] = true;
  return in;
}

}  // namespace

// What the last frame knew of each object on the stage: where its subtree drew and the state that
// decides its pixels, so that the next frame finds what changed and where.
struct Renderer::Tracking {
  using Track = ObjectTrack;
  TrackMap tracks;
  // Bitmaps drawn scaled or rotated: cairo fits their fixed-point transform to the part of them
  // it composites, so a changed rectangle that cuts one grows to hold it all.
  std::unordered_set<const DisplayObject*> drawnWhole;
  Track root;
  const Stage* stage = nullptr;
  std::vector<IRect> damage;

  // The opaque cover of the whole frame when it was last drawn, after its ancestors (stage child
  // first): while it and they stay as they were, what changes beneath it shows nowhere. The walk
  // keeps the damage of what lies beneath it apart (`hidden`) and notes whether the cover or an
  // ancestor changed.
  std::vector<const DisplayObject*> chain;
  std::vector<std::weak_ptr<const EventDispatcher>> chainAlive;
  std::vector<IRect> hidden;
  bool chainTouched = false;
  std::vector<VectorRasterPtr> recentRasters;  // see Painter::keepRecent
  enum class Side { Above, Beneath, OnPath };  // of the object being synced, against the cover
  Side side = Side::Above;
  int depth = -1;  // on the path: its index in chain

  void add(const IRect& r) {
    if (r.empty()) return;
    if (side == Side::Beneath) hidden.push_back(r);
    else damage.push_back(r);
  }
  void addAbove(const IRect& r) {
    if (!r.empty()) damage.push_back(r);
  }

  void setChain(const std::vector<const DisplayObject*>& path, const DisplayObject* cover) {
    chain.clear();
    chainAlive.clear();
    if (!cover) return;
    chain = path;
    chain.push_back(cover);
    for (const DisplayObject* o : chain) chainAlive.push_back(o->weak_from_this());
  }

  // A record left by a destroyed object at the same address is dropped, its area damaged.
  Track* find(const DisplayObject* obj) {
    auto it = tracks.find(obj);
    if (it == tracks.end()) return nullptr;
    if (it->second.self.expired()) {
      addAbove(it->second.bounds);
      drawnWhole.erase(obj);
      tracks.erase(it);
      return nullptr;
    }
    return &it->second;
  }

  // A child gone from its parent: its area changes. Its records go unless it lives on elsewhere on
  // the stage, where its own walk finds it.
  void dropRemoved(const DisplayObject* obj, bool damageIt) {
    auto it = tracks.find(obj);
    if (it == tracks.end()) return;
    if (damageIt) add(it->second.bounds);
    if (!it->second.self.expired() && obj->stage() == stage) return;
    std::vector<const DisplayObject*> kids = std::move(it->second.kids);
    drawnWhole.erase(obj);
    tracks.erase(it);
    for (const DisplayObject* k : kids) dropRemoved(k, false);
  }

  // Brings the records of obj's subtree up to date for obj drawn under parentDevice, inside the
  // ancestors' scroll rectangles `clip`, and returns the device pixels the subtree may draw there,
  // adding to the damage what changed. oldDone / newDone: an ancestor's damaged area already holds
  // this subtree's old / new area.
  IRect sync(const DisplayObject& obj, const Matrix& parentDevice, const IRect& clip, bool oldDone, bool newDone) {
    Matrix device = obj.localMatrix().then(parentDevice);
    const bool masking = obj.maskOwner() != nullptr;
    const DisplayObject* mask = obj.mask().get();
    const std::uint64_t maskVersion = mask ? mask->subtreeVersion() : 0;
    const Matrix maskMatrix = mask ? mask->concatenatedMatrix() : Matrix{};
    Track* t = find(&obj);
    bool own = !t || !(t->device == device) || t->content != obj.contentVersion() || t->alpha != obj.alpha() ||
               t->visible != obj.visible() || t->masking != masking || t->mask != mask || t->maskVersion != maskVersion ||
               !(t->maskMatrix == maskMatrix);
    const bool inner = !t || t->subtree != obj.subtreeVersion();
    if (!own && !inner) return t->bounds;
    // Filters spread a change inside, and a cached bitmap is drawn again as a whole.
    if (!own && (!obj.filters().empty() || obj.cacheAsBitmap())) own = true;
    // A mask that changed changes what its owner shows.
    if (masking)
      if (Track* ot = find(obj.maskOwner())) addAbove(ot->bounds);
    const bool hadRecord = t != nullptr;
    if (own && side == Side::OnPath) chainTouched = true;
    if (own && hadRecord && !oldDone) add(t->bounds);

    const bool drawn = obj.visible() && !obj.hasDegenerateScale() && !masking && usable(device) &&
                       !(obj.scrollRect() && obj.scrollRect()->isEmpty());
    IRect within = clip;
    if (const auto& sr = obj.scrollRect(); sr && drawn) {
      Extent e;
      e.addRect(*sr, device);
      within = within.intersect(e.pixels());
    }
    IRect bounds;
    std::vector<const DisplayObject*> kids;
    if (obj.isContainer()) {
      bounds = syncChildren(static_cast<const DisplayObjectContainer&>(obj), device, within, t ? &t->kids : nullptr,
                            drawn, oldDone || (own && hadRecord), newDone || own, kids);
    }
    if (drawn) {
      Extent e;
      e.addRect(obj.contentBounds(), device);
      e.grow(2, 2);
      bounds = bounds.unite(e.pixels().intersect(within));
      Margin fm = filtersMargin(obj.filters());
      if (!bounds.empty()) bounds = bounds.grown(fm.x, fm.y).intersect(clip);
    }
    if (own && !newDone) add(bounds);
    if (drawn && kindOf(obj) == Kind::Bitmap && !(device.a == 1 && device.b == 0 && device.c == 0 && device.d == 1))
      drawnWhole.insert(&obj);
    else
      drawnWhole.erase(&obj);

    Track& r = tracks[&obj];  // looked up again: the walk below may have added records
    r.self = obj.weak_from_this();
    r.subtree = obj.subtreeVersion();
    r.content = obj.contentVersion();
    r.device = device;
    r.maskMatrix = maskMatrix;
    r.alpha = obj.alpha();
    r.visible = obj.visible();
    r.masking = masking;
    r.mask = mask;
    r.maskVersion = maskVersion;
    r.bounds = bounds;
    r.kids = std::move(kids);
    return bounds;
  }

  // The children of a container (records of the old list in `before`, null when it had none):
  // synced when the container is drawn, the removed ones dropped, the restacked ones damaged.
  IRect syncChildren(const DisplayObjectContainer& obj, const Matrix& device, const IRect& clip,
                     const std::vector<const DisplayObject*>* before,
                     bool drawn, bool oldDone, bool newDone, std::vector<const DisplayObject*>& kids) {
    const auto& children = obj.children();
    kids.reserve(children.size());
    for (const auto& c : children) kids.push_back(c.get());
    std::vector<const DisplayObject*> old = before ? *before : std::vector<const DisplayObject*>{};
    const bool same = old == kids;
    IRect bounds;
    std::vector<IRect> oldBounds, newBounds;
    // On the cover's line, the children before the next of the line lie beneath the cover and
    // those after it above; all of the cover's own children are above it.
    const Side was = side;
    const int wasDepth = depth;
    const DisplayObject* next =
        was == Side::OnPath && wasDepth + 1 < static_cast<int>(chain.size()) ? chain[wasDepth + 1] : nullptr;
    bool seen = next == nullptr;
    if (drawn) {
      if (!same) {
        oldBounds.reserve(kids.size());
        newBounds.reserve(kids.size());
      }
      for (const auto& c : children) {
        if (!same) {
          Track* ct = find(c.get());
          oldBounds.push_back(ct ? ct->bounds : IRect{});
        }
        if (was == Side::OnPath) {
          if (!seen && c.get() == next) {
            depth = wasDepth + 1;
            seen = true;
          } else {
            side = seen ? Side::Above : Side::Beneath;
          }
        }
        IRect b = sync(*c, device, clip, oldDone, newDone);
        side = was;
        depth = wasDepth;
        if (!same) newBounds.push_back(b);
        bounds = bounds.unite(b);
      }
    }
    if (same) return bounds;
    std::unordered_set<const DisplayObject*> now(kids.begin(), kids.end());
    std::unordered_map<const DisplayObject*, int> oldIndex;
    // On the cover's line, the children gone that lay before its next one lay beneath the cover.
    const auto nextAt = next ? std::find(old.begin(), old.end(), next) : old.end();
    for (size_t i = 0; i < old.size(); ++i) {
      if (now.count(old[i])) {
        oldIndex.emplace(old[i], static_cast<int>(i));
        continue;
      }
      if (was == Side::OnPath && old.begin() + static_cast<long>(i) < nextAt) side = Side::Beneath;
      dropRemoved(old[i], !oldDone);
      side = was;
    }
    if (!drawn || (oldDone && newDone)) return bounds;
    // Children that kept their place relative to each other change nothing by the restacking;
    // the others (outside a longest run in the old order) show differently where they lie.
    std::vector<int> seq;
    std::vector<size_t> at;
    for (size_t i = 0; i < kids.size(); ++i) {
      auto it = oldIndex.find(kids[i]);
      if (it == oldIndex.end()) continue;
      seq.push_back(it->second);
      at.push_back(i);
    }
    std::vector<bool> kept = longestIncreasing(seq);
    for (size_t k = 0; k < seq.size(); ++k) {
      if (kept[k]) continue;
      addAbove(oldBounds[at[k]]);
      addAbove(newBounds[at[k]]);
    }
    return bounds;
  }

  // The changes of the stage since the last walk (all of them when `rebuild`: records only).
  void walk(const Stage& s, const IRect& frame, bool rebuild) {
    if (rebuild || stage != &s) {
      tracks.clear();
      drawnWhole.clear();
      root = {};
      stage = &s;
      rebuild = true;
    }
    damage.clear();
    hidden.clear();
    chainTouched = false;
    bool alive = !rebuild && !chain.empty();
    for (const auto& w : chainAlive) alive = alive && !w.expired();
    if (!alive) setChain({}, nullptr);
    side = chain.empty() ? Side::Above : Side::OnPath;
    depth = -1;
    std::vector<const DisplayObject*> kids;
    syncChildren(s, Matrix{}, frame, &root.kids, true, rebuild, rebuild, kids);
    root.kids = std::move(kids);
  }

  // The merged damage, grown over the scaled and rotated bitmaps it cuts.
  std::vector<IRect> changedRects(const IRect& frame) {
    std::vector<IRect> rects = mergeRects(std::move(damage), frame);
    damage.clear();
    for (bool grew = !rects.empty(); grew;) {
      grew = false;
      for (const DisplayObject* obj : drawnWhole) {
        auto it = tracks.find(obj);
        if (it == tracks.end()) continue;
        IRect need = it->second.bounds.grown(2, 2).intersect(frame);
        if (need.empty()) continue;
        for (IRect& r : rects) {
          if (r.intersect(need).empty() || r.unite(need) == r) continue;
          r = r.unite(need);
          grew = true;
        }
      }
      if (grew) rects = mergeRects(std::move(rects), frame);
    }
    return rects;
  }
};

// ============================================================================ Renderer

Renderer::Renderer() : tracking_(std::make_unique<Tracking>()) {}
Renderer::~Renderer() = default;

void Renderer::setBackgroundColor(std::uint32_t rgb) {
  if ((rgb & 0xFFFFFF) == background_) return;
  background_ = rgb & 0xFFFFFF;
  drawn_ = false;
}

bool Renderer::renderIfNeeded(Stage& stage) {
  int w = std::max(0, stage.stageWidth()), h = std::max(0, stage.stageHeight());
  if (!drawn_ || frame_.width() != w || frame_.height() != h || stage.quality() != drawnQuality_ ||
      tracking_->stage != &stage) {
    render(stage);
    return true;
  }
  if (!stage.needsRender()) return false;
  stage.markRendered();
  stats_ = {};
  changed_.clear();
  tracking_->walk(stage, IRect{0, 0, w, h}, false);
  const IRect whole{0, 0, w, h};
  // What changed beneath a cover of the whole frame that stays as it was shows nowhere.
  Tracking& t = *tracking_;
  const std::vector<const DisplayObject*> before = t.chain;
  // The cover is looked for while there is one, or when much of the frame changed (a curtain
  // coming down changes all of it); a frame that does not look forgets it.
  long changed = 0;
  for (const auto* list : {&t.damage, &t.hidden})
    for (const IRect& r : *list) changed += r.area();
  if (!before.empty() || changed * 4 >= whole.area()) noteFrameCover(stage);
  else t.setChain({}, nullptr);
  const bool hiddenStays = !before.empty() && !t.chainTouched && t.chain == before;
  if (!hiddenStays) t.damage.insert(t.damage.end(), t.hidden.begin(), t.hidden.end());
  t.hidden.clear();
  std::vector<IRect> rects = tracking_->changedRects(whole);
  long area = 0;
  for (const IRect& r : rects) area += r.area();
  // Most of the frame changed: one full draw is cheaper than many clipped ones.
  if (area * 4 >= whole.area() * 3) rects = {whole};
  for (const IRect& r : rects) changed_.push_back({r.x, r.y, r.w, r.h});
  if (!changed_.empty()) draw(stage);
  return true;
}

void Renderer::render(Stage& stage) {
  int w = std::max(0, stage.stageWidth()), h = std::max(0, stage.stageHeight());
  // A new frame is left unfilled: the draw below paints every pixel of it.
  if (frame_.width() != w || frame_.height() != h) frame_ = BitmapData(w, h, BitmapData::Unfilled{});
  stage.markRendered();
  drawn_ = true;
  drawnQuality_ = stage.quality();
  stats_ = {};
  changed_.clear();
  tracking_->walk(stage, IRect{0, 0, w, h}, true);
  noteFrameCover(stage);
  if (frame_.empty()) return;
  changed_.push_back({0, 0, w, h});
  draw(stage);
}

void Renderer::noteFrameCover(const Stage& stage) {
  const IRect whole{0, 0, frame_.width(), frame_.height()};
  if (whole.empty() || rootNeedsLayer(stage)) {
    tracking_->setChain({}, nullptr);
    return;
  }
  RenderStats unused;
  Painter probe(static_cast<int>(stage.quality()), unused, whole.area());
  probe.cullTo(&tracking_->tracks, whole);
  probe.skipBeneathCover(stage, whole);
  tracking_->setChain(probe.coverPath(), probe.cover());
}

void Renderer::draw(Stage& stage) {
  const int w = frame_.width(), h = frame_.height();
  stats_.rects = static_cast<int>(changed_.size());
  int quality = static_cast<int>(stage.quality());
  double br = ((background_ >> 16) & 0xFF) / 255.0, bg = ((background_ >> 8) & 0xFF) / 255.0,
         bb = (background_ & 0xFF) / 255.0;
  bool layered = rootNeedsLayer(stage);
  Painter painter(quality, stats_, static_cast<long>(w) * h);
  painter.keepRecent(&tracking_->recentRasters);
  // Each rectangle is drawn in a pass of its own, clipped to that one box: cairo treats a single
  // pixel-aligned box as the bounds of the drawing, so edges come out as in a whole frame (a clip
  // of several boxes rasterises shapes along another path, whose edges can differ by a unit).
  cairo_surface_t* surf = wrap(frame_);
  for (const PixelRect& r : changed_) {
    stats_.pixels += static_cast<long>(r.w) * r.h;
    cairo_t* cr = cairo_create(surf);
    if (!(r == PixelRect{0, 0, w, h})) {
      cairo_rectangle(cr, r.x, r.y, r.w, r.h);
      cairo_clip(cr);
    }
    cairo_set_antialias(cr, antialiasFor(quality));
    painter.cullTo(&tracking_->tracks, IRect{r.x, r.y, r.w, r.h});
    if (!layered) painter.skipBeneathCover(stage, IRect{r.x, r.y, r.w, r.h});
    // Under a cover every pixel of the area is painted opaque anyway.
    if (layered || !painter.covered()) {
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      if (layered) cairo_set_source_rgba(cr, 0, 0, 0, 0);
      else cairo_set_source_rgb(cr, br, bg, bb);
      cairo_paint(cr);
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    painter.beginPass(cr, IRect{r.x, r.y, r.w, r.h}, !layered);
    painter.drawChildren(cr, stage, ColorTransform{});
    painter.endPass();
    if (layered) {
      // Erased areas show the background.
      cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OVER);
      cairo_set_source_rgb(cr, br, bg, bb);
      cairo_paint(cr);
    }
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
      Trace::warning(std::string("Rendering failed: ") + cairo_status_to_string(cairo_status(cr)));
    cairo_destroy(cr);
  }
  cairo_surface_flush(surf);
  cairo_surface_destroy(surf);
  frame_.touch();
}

bool Renderer::writePng(const std::string& path) const {
  auto bytes = pngBytes();
  if (bytes.empty()) {
    Trace::warning("Could not encode the frame as PNG: " + path);
    return false;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out || !out.flush()) {
    Trace::warning("Could not write " + path);
    return false;
  }
  return true;
}

void Renderer::drawObject(const DisplayObject& obj, BitmapData& target, const Matrix& m, StageQuality quality) {
  if (target.empty() || !usable(m)) return;
  RenderStats stats;
  cairo_surface_t* surf = wrap(target);
  cairo_t* cr = cairo_create(surf);
  int q = static_cast<int>(quality);
  cairo_set_antialias(cr, antialiasFor(q));
  cairo_matrix_t cm = toCairo(m);
  cairo_set_matrix(cr, &cm);
  Painter painter(q, stats, static_cast<long>(target.width()) * target.height());
  // Own content and children, without the object's own transform and appearance.
  Kind kind = kindOf(obj);
  if (kind == Kind::Vector) {
    if (const Graphics* g = graphicsOf(obj)) g->paint(cr, {}, q);
  } else {
    obj.paintContent(cr, PaintContext{std::sqrt(std::abs(m.a * m.d - m.b * m.c)), q});
  }
  painter.drawChildren(cr, obj, ColorTransform{});
  cairo_destroy(cr);
  cairo_surface_flush(surf);
  cairo_surface_destroy(surf);
  target.touch();
}

}  // namespace vintrel::platform

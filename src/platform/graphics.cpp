/*
 * Records drawing calls as a list of commands and later replays them through cairo. Recording
 * appends commands and raises the version. To measure, paint or hit-test, Compiler walks the list
 * afresh and turns it into items, one per fill or stroke in drawing order, each with its path and
 * bounds; buildPath then hands an item's path to cairo. The two rectangle queries read the
 * commands directly and need no compiling.
 */
#include "platform/graphics.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/bitmap_data.h"
#include "platform/render.h"

namespace vintrel::platform {

namespace {

bool finite(const std::vector<double>& v) {
  for (double d : v)
    if (!std::isfinite(d)) return false;
  return true;
}

Graphics::Command make(Graphics::Op op) {
  Graphics::Command c;
  c.op = op;
  return c;
}

}  // namespace

// ------------------------------------------------------------------------------------ recording

void Graphics::clear() {
  commands.clear();
  ++version;
}

void Graphics::beginFill(std::uint32_t color, double alpha) {
  Command c = make(Op::BeginFill);
  c.color = color & 0xFFFFFF;
  c.alpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 0.0;
  commands.push_back(std::move(c));
  ++version;
}

void Graphics::beginGradientFill(std::vector<GradientStop> stops, const Matrix& box) {
  Command c = make(Op::BeginGradientFill);
  for (auto& s : stops) {
    s.color &= 0xFFFFFF;
    s.alpha = std::isfinite(s.alpha) ? std::clamp(s.alpha, 0.0, 1.0) : 0.0;
    s.ratio = std::isfinite(s.ratio) ? std::clamp(s.ratio, 0.0, 255.0) : 0.0;
  }
  c.stops = std::move(stops);
  c.matrix = box;
  commands.push_back(std::move(c));
  ++version;
}

// Maps the square from -819.2 to 819.2, along which paintFill lays its gradient, onto the box. The
// turn, in radians, is about the centre and comes before the scaling. With width 200, tx 10 and no
// rotation, x = -819.2 lands on -100 + 110 = 10 and x = 819.2 on 210.
Matrix Graphics::gradientBox(double width, double height, double rotation, double tx, double ty) {
  double cs = std::cos(rotation), sn = std::sin(rotation);
  return {cs * width / 1638.4, sn * height / 1638.4, -sn * width / 1638.4, cs * height / 1638.4, tx + width / 2,
          ty + height / 2};
}

void Graphics::beginBitmapFill(std::shared_ptr<BitmapData> bitmap, const Matrix& m, bool repeat, bool smooth) {
  Command c = make(Op::BeginBitmapFill);
  c.bitmap = std::move(bitmap);
  c.matrix = m;
  c.repeat = repeat;
  c.smooth = smooth;
  commands.push_back(std::move(c));
  ++version;
}

void Graphics::endFill() {
  commands.push_back(make(Op::EndFill));
  ++version;
}

void Graphics::lineStyle(double thickness, std::uint32_t color, double alpha) {
  Command c = make(Op::LineStyle);
  c.args = {std::isnan(thickness) || thickness < 0 ? -1.0 : std::min(thickness, 1e6)};
  c.color = color & 0xFFFFFF;
  c.alpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 0.0;
  commands.push_back(std::move(c));
  ++version;
}

namespace {
// Non-finite coordinates are dropped: they would put cairo into an error state.
void pushPath(Graphics& g, Graphics::Op op, std::vector<double> args) {
  // One bad number drops the whole command and leaves the version alone.
  if (!finite(args)) return;
  Graphics::Command c;
  c.op = op;
  c.args = std::move(args);
  g.commands.push_back(std::move(c));
  ++g.version;
}
}  // namespace

// Answers true while the list holds nothing but solid fills, rectangles, fill ends and line styles
// that switch the line off. An empty list counts too, with invisible set to true. On false,
// invisible is left untouched.
bool Graphics::solidRectangles(bool* invisible) const {
  bool none = true;
  for (const Command& c : commands) {
    switch (c.op) {
      case Op::BeginFill:
        if (c.alpha > 0) none = false;
        break;
      case Op::EndFill:
      case Op::Rect: break;
      case Op::LineStyle:
        if (c.args.empty() || c.args[0] >= 0) return false;
        break;
      default: return false;
    }
  }
  if (invisible) *invisible = none;
  return true;
}

bool Graphics::opaqueRectangle(Rect* rect) const {
  // Exactly: an opaque fill, one rectangle, and at most the fill's end. A gradient pads its end
  // colours outwards, so one whose stops are all opaque is opaque everywhere.
  if (commands.size() < 2 || commands.size() > 3) return false;
  const Command& fill = commands[0];
  if (fill.op == Op::BeginFill) {
    if (!(fill.alpha >= 1)) return false;
  } else if (fill.op == Op::BeginGradientFill) {
    if (fill.stops.empty() ||
        !std::all_of(fill.stops.begin(), fill.stops.end(), [](const GradientStop& st) { return st.alpha >= 1; }))
      return false;
  } else {
    return false;
  }
  if (commands[1].op != Op::Rect || commands[1].args.size() < 4) return false;
  if (commands.size() == 3 && commands[2].op != Op::EndFill) return false;
  const auto& a = commands[1].args;
  // Negative sizes are turned round, as Compiler does when it draws: x 50 with width -20 gives
  // left 30 and width 20.
  if (rect) *rect = Rect{std::min(a[0], a[0] + a[2]), std::min(a[1], a[1] + a[3]), std::abs(a[2]), std::abs(a[3])};
  return true;
}

void Graphics::moveTo(double x, double y) { pushPath(*this, Op::MoveTo, {x, y}); }
void Graphics::lineTo(double x, double y) { pushPath(*this, Op::LineTo, {x, y}); }
void Graphics::curveTo(double cx, double cy, double ax, double ay) { pushPath(*this, Op::CurveTo, {cx, cy, ax, ay}); }
void Graphics::drawRect(double x, double y, double w, double h) { pushPath(*this, Op::Rect, {x, y, w, h}); }
void Graphics::drawRoundRect(double x, double y, double w, double h, double ellipseW, double ellipseH) {
  if (std::isnan(ellipseH) || ellipseH < 0) ellipseH = ellipseW;
  pushPath(*this, Op::RoundRect, {x, y, w, h, ellipseW, ellipseH});
}
void Graphics::drawEllipse(double x, double y, double w, double h) { pushPath(*this, Op::Ellipse, {x, y, w, h}); }

// Flattens the mesh to six numbers per triangle in a single command, so one non-finite coordinate
// among them drops all the triangles. Leftovers are ignored: seven vertices without indices make
// two triangles.
void Graphics::drawTriangles(const std::vector<double>& vertices, const std::vector<int>& indices) {
  int count = static_cast<int>(vertices.size() / 2);
  std::vector<double> flat;
  auto add = [&](int i) {
    flat.push_back(vertices[2 * i]);
    flat.push_back(vertices[2 * i + 1]);
  };
  if (indices.empty()) {
    for (int i = 0; i + 2 < count; i += 3) {
      add(i);
      add(i + 1);
      add(i + 2);
    }
  } else {
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
      int a = indices[t], b = indices[t + 1], c = indices[t + 2];
      if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;  // bad index: skip it
      add(a);
      add(b);
      add(c);
    }
  }
  if (!flat.empty()) pushPath(*this, Op::Triangles, std::move(flat));
}

// ------------------------------------------------------------------------------------ compiling

namespace {

enum class SegKind { Move, Line, Cubic, Close };
struct Seg {
  SegKind kind;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0;  // Move/Line: x1,y1; Cubic: two controls and the end
};

// One fill or one stroke, in drawing order.
struct Item {
  bool stroke = false;
  // Points into the command list of the Graphics, which must stay unchanged while the item is in
  // use.
  const Graphics::Command* style = nullptr;  // the fill command or the line style
  std::vector<Seg> path;
  // Bounds of what is drawn, for the bounds query.
  double l = std::numeric_limits<double>::infinity(), t = l, r = -l, b = -l;
  void include(double x, double y) {
    l = std::min(l, x);
    t = std::min(t, y);
    r = std::max(r, x);
    b = std::max(b, y);
  }
  // The bounds start inside out, from infinity to minus infinity, so this is false until a segment
  // is included; a path of moves alone is skipped.
  bool drawn() const { return l <= r; }
};

Item makeItem(bool stroke, const Graphics::Command* style) {
  Item it;
  it.stroke = stroke;
  it.style = style;
  return it;
}

// Distance of an arc's control points from its ends, as a share of the radius, at which a cubic
// closely follows a quarter circle: about 55.2 for a radius of 100.
constexpr double kKappa = 0.5522847498307936;

// Keeps the pen (px_, py_), the start of the current subpath (sx_, sy_), the line style in force
// and the open fill and stroke. The last two are indexes with -1 for none, not pointers, because
// items moves its elements as it grows.
class Compiler {
 public:
  explicit Compiler(const Graphics& g) {
    for (const auto& c : g.commands) step(c);
  }
  std::vector<Item> items;

 private:
  void step(const Graphics::Command& c) {
    using Op = Graphics::Op;
    const auto& a = c.args;
    switch (c.op) {
      case Op::BeginFill:
      case Op::BeginGradientFill:
      case Op::BeginBitmapFill:
        // Ends the stroke item but not the line style, so later segments open a new stroke after
        // this fill in the list and are painted over it.
        stroke_ = -1;
        items.push_back(makeItem(false, &c));
        fill_ = static_cast<int>(items.size()) - 1;
        break;
      case Op::EndFill:
        fill_ = -1;
        stroke_ = -1;
        break;
      case Op::LineStyle:
        stroke_ = -1;
        line_ = (a.empty() || a[0] < 0) ? nullptr : &c;
        break;
      case Op::MoveTo:
        if (a.size() >= 2) move(a[0], a[1]);
        break;
      case Op::LineTo:
        if (a.size() >= 2) line(a[0], a[1]);
        break;
      case Op::CurveTo:
        if (a.size() >= 4) {
          // A quadratic curve as the cubic cairo draws; the bounds use the exact extremes.
          double x0 = px_, y0 = py_, cx = a[0], cy = a[1], x = a[2], y = a[3];
          // Each cubic control lies two thirds of the way from an end to the quadratic control: 0,
          // 30, 60 gives controls at 20 and 40.
          Seg s{SegKind::Cubic, x0 + 2.0 / 3 * (cx - x0), y0 + 2.0 / 3 * (cy - y0), x + 2.0 / 3 * (cx - x),
                y + 2.0 / 3 * (cy - y), x, y};
          add(s, [&](Item& it) {
            it.include(x0, y0);
            it.include(x, y);
            for (int axis = 0; axis < 2; ++axis) {
              double p0 = axis ? y0 : x0, p1 = axis ? cy : cx, p2 = axis ? y : x;
              double den = p0 - 2 * p1 + p2;
              if (den == 0) continue;
              // The parameter where the slope on this axis is zero. For 0, 50, 0 it is -50 / -100
              // = 0.5 and the curve reaches 25 there, so the bounds stop short of the control at
              // 50. A zero den means evenly spaced points and no turning point.
              double tt = (p0 - p1) / den;
              if (tt <= 0 || tt >= 1) continue;
              double u = 1 - tt;
              it.include(u * u * x0 + 2 * u * tt * cx + tt * tt * x, u * u * y0 + 2 * u * tt * cy + tt * tt * y);
            }
          });
        }
        break;
      case Op::Rect:
        if (a.size() >= 4) rect(a[0], a[1], a[2], a[3]);
        break;
      case Op::RoundRect:
        if (a.size() >= 6) roundRect(a[0], a[1], a[2], a[3], a[4], a[5]);
        break;
      case Op::Ellipse:
        if (a.size() >= 4) ellipse(a[0], a[1], a[2], a[3]);
        break;
      case Op::Triangles:
        for (size_t i = 0; i + 5 < a.size(); i += 6) {
          move(a[i], a[i + 1]);
          line(a[i + 2], a[i + 3]);
          line(a[i + 4], a[i + 5]);
          close();
        }
        break;
    }
  }

  // The stroke item taking new segments, created on first use after a style change.
  Item* strokeItem() {
    if (!line_) return nullptr;
    if (stroke_ < 0) {
      items.push_back(makeItem(true, line_));
      stroke_ = static_cast<int>(items.size()) - 1;
      // A style may change in mid-path, so the stroke begins where the pen stands; without this
      // move cairo would have no start point for the first segment.
      items[stroke_].path.push_back({SegKind::Move, px_, py_});
    }
    return &items[stroke_];
  }
  Item* fillItem() {
    if (fill_ < 0) return nullptr;
    Item& f = items[fill_];
    if (f.path.empty()) f.path.push_back({SegKind::Move, px_, py_});
    return &f;
  }
  template <class Bounds>
  void add(const Seg& s, Bounds&& bounds) {
    // The stroke item may be created here, which moves the items: take it before the fill.
    Item* stroke = strokeItem();
    Item* fill = fillItem();
    for (Item* it : {fill, stroke}) {
      if (!it) continue;
      it->path.push_back(s);
      bounds(*it);
    }
    if (s.kind == SegKind::Line) {
      px_ = s.x1;
      py_ = s.y1;
    } else if (s.kind == SegKind::Cubic) {
      px_ = s.x3;
      py_ = s.y3;
    }
  }
  void move(double x, double y) {
    px_ = sx_ = x;
    py_ = sy_ = y;
    // Only a stroke that is already open gets the move. Opening one here is needless, as
    // strokeItem starts it at the pen when the first segment comes.
    for (Item* it : {fill_ >= 0 ? &items[fill_] : nullptr, line_ && stroke_ >= 0 ? &items[stroke_] : nullptr})
      if (it) it->path.push_back({SegKind::Move, x, y});
  }
  void line(double x, double y) {
    double x0 = px_, y0 = py_;
    add({SegKind::Line, x, y}, [&](Item& it) {
      it.include(x0, y0);
      it.include(x, y);
    });
  }
  void cubic(double ax, double ay, double bx, double by, double x, double y) {
    double x0 = px_, y0 = py_;
    // Only used for ellipse arcs, whose control points lie on the bounding box.
    add({SegKind::Cubic, ax, ay, bx, by, x, y}, [&](Item& it) {
      it.include(x0, y0);
      it.include(ax, ay);
      it.include(bx, by);
      it.include(x, y);
    });
  }
  void close() {
    add({SegKind::Close}, [](Item&) {});
    // cairo goes back to the subpath's start on a close, and the pen has to follow for the next
    // segment to join on there.
    px_ = sx_;
    py_ = sy_;
  }
  // Turns a negative size into a positive one over the same area; roundRect relies on it when it
  // limits the radii to half the sides.
  static void normalise(double& x, double& y, double& w, double& h) {
    if (w < 0) {
      x += w;
      w = -w;
    }
    if (h < 0) {
      y += h;
      h = -h;
    }
  }
  void rect(double x, double y, double w, double h) {
    normalise(x, y, w, h);
    move(x, y);
    line(x + w, y);
    line(x + w, y + h);
    line(x, y + h);
    close();
  }
  void ellipse(double x, double y, double w, double h) {
    normalise(x, y, w, h);
    double rx = w / 2, ry = h / 2, cx = x + rx, cy = y + ry, kx = rx * kKappa, ky = ry * kKappa;
    move(cx + rx, cy);
    cubic(cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
    cubic(cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
    cubic(cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
    cubic(cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
    close();
  }
  void roundRect(double x, double y, double w, double h, double ew, double eh) {
    normalise(x, y, w, h);
    // The ellipse sizes are whole diameters, limited so that neighbouring corners cannot overlap:
    // a 100 by 20 box with a 40 by 40 ellipse gets rx 20 and ry 10, so its short sides are all
    // curve.
    double rx = std::min(std::abs(ew) / 2, w / 2), ry = std::min(std::abs(eh) / 2, h / 2);
    if (!(rx > 0) || !(ry > 0)) return rect(x, y, w, h);
    double kx = rx * kKappa, ky = ry * kKappa, r = x + w, b = y + h;
    move(x + rx, y);
    line(r - rx, y);
    cubic(r - rx + kx, y, r, y + ry - ky, r, y + ry);
    line(r, b - ry);
    cubic(r, b - ry + ky, r - rx + kx, b, r - rx, b);
    line(x + rx, b);
    cubic(x + rx - kx, b, x, b - ry + ky, x, b - ry);
    line(x, y + ry);
    cubic(x, y + ry - ky, x + rx - kx, y, x + rx, y);
    close();
  }

  int fill_ = -1, stroke_ = -1;
  const Graphics::Command* line_ = nullptr;
  double px_ = 0, py_ = 0, sx_ = 0, sy_ = 0;
};

void buildPath(cairo_t* cr, const Item& it) {
  // Drops any path left over: the hit tests, unlike fill and stroke, leave theirs in the context.
  cairo_new_path(cr);
  for (const auto& s : it.path) {
    switch (s.kind) {
      case SegKind::Move: cairo_move_to(cr, s.x1, s.y1); break;
      case SegKind::Line: cairo_line_to(cr, s.x1, s.y1); break;
      case SegKind::Cubic: cairo_curve_to(cr, s.x1, s.y1, s.x2, s.y2, s.x3, s.y3); break;
      case SegKind::Close: cairo_close_path(cr); break;
    }
  }
}

double thicknessOf(const Item& it) { return it.style->args.empty() ? 0 : it.style->args[0]; }

// Line width in user space: a thickness of 0 is a hairline of one device pixel.
double lineWidth(cairo_t* cr, double thickness) {
  if (thickness > 0) return thickness;
  // One device pixel measured in user space: under a scale of 4 it is 0.25. The larger axis is
  // taken, so that uneven scales do not thin the line below a pixel.
  double dx = 1, dy = 1;
  cairo_device_to_user_distance(cr, &dx, &dy);
  double w = std::max(std::abs(dx), std::abs(dy));
  return std::isfinite(w) && w > 0 ? w : 1;
}

struct Rgba {
  double r, g, b, a;
};
// Works in units of 0..255, as the offsets do, and returns 0..1. Alpha 0.5 with multiplier 0.5 and
// offset 51 gives 127.5 * 0.5 + 51 = 114.75, or 0.45. The colour is not premultiplied, which is
// what cairo's rgba calls take.
Rgba transformed(std::uint32_t rgb, double alpha, const ColorTransform& ct) {
  auto ch = [](double v, double m, double o) { return std::clamp(v * m + o, 0.0, 255.0) / 255.0; };
  return {ch((rgb >> 16) & 0xFF, ct.redMultiplier, ct.redOffset), ch((rgb >> 8) & 0xFF, ct.greenMultiplier, ct.greenOffset),
          ch(rgb & 0xFF, ct.blueMultiplier, ct.blueOffset), ch(alpha * 255.0, ct.alphaMultiplier, ct.alphaOffset)};
}

cairo_filter_t smoothFilter(int quality) {
  return quality >= 2 ? CAIRO_FILTER_BEST : quality == 1 ? CAIRO_FILTER_GOOD : CAIRO_FILTER_BILINEAR;
}

void paintBitmapFill(cairo_t* cr, const Graphics::Command& c, const ColorTransform& ct, int quality) {
  const auto& bmp = c.bitmap;
  // cairo wants the way from drawing space back to bitmap pixels, hence the inverse. inverted()
  // gives all zeros for a collapsed matrix, and then nothing is drawn.
  Matrix inv = c.matrix.inverted();
  if (!bmp || bmp->empty() || (inv.a == 0 && inv.b == 0 && inv.c == 0 && inv.d == 0)) {
    cairo_new_path(cr);
    return;
  }
  double alpha = 1;
  std::shared_ptr<BitmapData> tinted;
  const BitmapData* src = bmp.get();
  if (!ct.isIdentity()) {
    ColorTransform rest = ct;
    // A plain fade needs no copy of the pixels: a multiplier of 0.5 alone becomes alpha 0.5 for
    // the paint call and leaves rest as the identity. A multiplier above 1 or an alpha offset
    // cannot be done that way and stays in rest.
    if (ct.alphaOffset == 0 && ct.alphaMultiplier <= 1) {
      alpha = std::max(0.0, ct.alphaMultiplier);
      rest.alphaMultiplier = 1;
    }
    if (!rest.isIdentity()) {
      // The bitmap is shared, so the tint goes into a private copy, which must live until the
      // pattern below is destroyed.
      tinted = std::make_shared<BitmapData>(*bmp);
      applyColorTransform(tinted->pixels(), tinted->width(), tinted->height(), tinted->stride(), rest);
      src = tinted.get();
    }
  }
  cairo_surface_t* s = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(src->pixels())), CAIRO_FORMAT_ARGB32, src->width(),
      src->height(), src->stride());
  cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
  cairo_matrix_t m{inv.a, inv.b, inv.c, inv.d, inv.tx, inv.ty};
  cairo_pattern_set_matrix(p, &m);
  cairo_pattern_set_extend(p, c.repeat ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(p, c.smooth ? smoothFilter(quality) : CAIRO_FILTER_NEAREST);
  cairo_set_source(cr, p);
  // cairo_fill takes no alpha, so the path becomes a clip for a faded paint. The clip obeys the
  // fill rule that paintFill has set and uses up the path as a fill would; the restore lifts it
  // again.
  if (alpha < 1) {
    cairo_save(cr);
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
  } else {
    cairo_fill(cr);
  }
  cairo_pattern_destroy(p);
  cairo_surface_destroy(s);  // the pattern is gone, so nothing refers to the pixels any more
}

void paintFill(cairo_t* cr, const Item& it, const ColorTransform& ct, int quality) {
  const auto& c = *it.style;
  // Subpaths that overlap within one fill cancel out, so a rectangle drawn inside another leaves a
  // hole.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  switch (c.op) {
    case Graphics::Op::BeginFill: {
      Rgba v = transformed(c.color, c.alpha, ct);
      if (v.a <= 0) break;
      cairo_set_source_rgba(cr, v.r, v.g, v.b, v.a);
      cairo_fill(cr);
      return;
    }
    case Graphics::Op::BeginGradientFill: {
      if (c.stops.empty()) break;
      Matrix inv = c.matrix.inverted();
      cairo_pattern_t* p = nullptr;
      if (inv.a == 0 && inv.b == 0 && inv.c == 0 && inv.d == 0) {
        // A collapsed gradient box: the colour of the last stop covers everything.
        const auto& s = c.stops.back();
        Rgba v = transformed(s.color, s.alpha, ct);
        p = cairo_pattern_create_rgba(v.r, v.g, v.b, v.a);
      } else {
        // The ends match the square that gradientBox maps from, and a ratio of 0..255 becomes a
        // place of 0..1 between them.
        p = cairo_pattern_create_linear(-819.2, 0, 819.2, 0);
        for (const auto& s : c.stops) {
          Rgba v = transformed(s.color, s.alpha, ct);
          cairo_pattern_add_color_stop_rgba(p, s.ratio / 255.0, v.r, v.g, v.b, v.a);
        }
        cairo_matrix_t m{inv.a, inv.b, inv.c, inv.d, inv.tx, inv.ty};
        cairo_pattern_set_matrix(p, &m);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
      }
      cairo_set_source(cr, p);
      cairo_fill(cr);
      cairo_pattern_destroy(p);
      return;
    }
    case Graphics::Op::BeginBitmapFill: paintBitmapFill(cr, c, ct, quality); return;
    default: break;
  }
  // Cases that draw nothing end here, so their path is not left for a later call; cairo_fill
  // clears it by itself.
  cairo_new_path(cr);
}

}  // namespace

// ------------------------------------------------------------------------------------ queries

Rect Graphics::bounds() const {
  Compiler comp(*this);
  double l = std::numeric_limits<double>::infinity(), t = l, r = -l, b = -l;
  for (const auto& it : comp.items) {
    if (!it.drawn()) continue;
    // A stroke reaches half its thickness beyond its path: a line of thickness 4 from (0, 0) to
    // (10, 0) gives {-2, -2, 14, 4}. A hairline adds nothing.
    double half = it.stroke ? std::max(0.0, thicknessOf(it)) / 2 : 0;
    l = std::min(l, it.l - half);
    t = std::min(t, it.t - half);
    r = std::max(r, it.r + half);
    b = std::max(b, it.b + half);
  }
  // With nothing drawn the limits are still infinite, so the empty rectangle is returned instead.
  if (!(l <= r)) return {};
  return {l, t, r - l, b - t};
}

void Graphics::paint(cairo_t* cr, const ColorTransform& ct, int quality) const {
  if (commands.empty()) return;
  Compiler comp(*this);
  cairo_save(cr);
  for (const auto& it : comp.items) {
    if (!it.drawn()) continue;
    buildPath(cr, it);
    if (!it.stroke) {
      paintFill(cr, it, ct, quality);
      continue;
    }
    Rgba v = transformed(it.style->color, it.style->alpha, ct);
    if (v.a <= 0) {
      cairo_new_path(cr);
      continue;
    }
    cairo_set_source_rgba(cr, v.r, v.g, v.b, v.a);
    cairo_set_line_width(cr, lineWidth(cr, thicknessOf(it)));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

bool Graphics::hitTest(Point p) const {
  if (commands.empty() || !std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  Compiler comp(*this);
  // cairo's tests need a context but ignore the surface's size, so a single pixel, made on the
  // first call and kept, serves them all.
  static cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(scratch);
  bool hit = false;
  for (const auto& it : comp.items) {
    if (!it.drawn()) continue;
    // Strokes are tested at least 1 unit wide, so a hairline can be hit; the box test saves
    // building paths that are out of reach. Colours play no part: a fill with alpha 0 is hit as
    // well.
    double half = it.stroke ? std::max(0.5, thicknessOf(it) / 2) : 0;
    if (p.x < it.l - half || p.x > it.r + half || p.y < it.t - half || p.y > it.b + half) continue;
    buildPath(cr, it);
    if (it.stroke) {
      cairo_set_line_width(cr, std::max(1.0, thicknessOf(it)));
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      hit = cairo_in_stroke(cr, p.x, p.y);
    } else {
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
      hit = cairo_in_fill(cr, p.x, p.y);
    }
    if (hit) break;
  }
  cairo_destroy(cr);
  return hit;
}

}  // namespace vintrel::platform

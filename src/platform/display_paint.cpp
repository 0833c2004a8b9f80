// Content painting and hit tests of the display tree's own drawable objects.
#include <cairo.h>

#include <cmath>

#include "platform/display.h"

namespace vintrel::platform {

namespace {
bool insideBounds(const Rect& b, Point p) { return b.contains(p.x, p.y); }
}  // namespace

bool Sprite::hitTestContent(Point local, bool shapeFlag) const {
  // The cheap test covers the whole bounding box, so an empty corner around a drawn circle counts
  // as a hit here but not in the shape test below.
  if (!shapeFlag) return insideBounds(graphics_.bounds(), local);
  return graphics_.hitTest(local);
}

void Sprite::paintContent(cairo_t* cr, const PaintContext& ctx) const { graphics_.paint(cr, {}, ctx.quality); }

bool Shape::hitTestContent(Point local, bool shapeFlag) const {
  if (!shapeFlag) return insideBounds(graphics_.bounds(), local);
  return graphics_.hitTest(local);
}

void Shape::paintContent(cairo_t* cr, const PaintContext& ctx) const { graphics_.paint(cr, {}, ctx.quality); }

Rect Bitmap::contentBounds() const {
  if (!data_ || data_->empty()) return {};
  return {0, 0, static_cast<double>(data_->width()), static_cast<double>(data_->height())};
}

bool Bitmap::hitTestContent(Point local, bool shapeFlag) const {
  // This has to come first: contentBounds holds the null check for data_, and the pixel read below
  // relies on an empty Rect containing no point.
  if (!insideBounds(contentBounds(), local)) return false;
  if (!shapeFlag) return true;
  // The drawn alpha of the pixel under the point.
  int x = static_cast<int>(std::floor(local.x)), y = static_cast<int>(std::floor(local.y));
  // Any non-zero alpha byte is a hit: 0x01FFFFFF shifts down to 1, 0x00FFFFFF to 0.
  return (data_->getPixel32(x, y) >> 24) != 0;
}

void Bitmap::paintContent(cairo_t* cr, const PaintContext& ctx) const {
  if (!cr || !data_ || data_->empty()) return;
  // The surface borrows the pixels without copying them, so data_ must stay unchanged in size
  // until the surface is released.
  cairo_surface_t* s = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(data_->pixels())), CAIRO_FORMAT_ARGB32,
      data_->width(), data_->height(), data_->stride());
  cairo_save(cr);
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_filter_t smooth = ctx.quality >= 2 ? CAIRO_FILTER_BEST : ctx.quality == 1 ? CAIRO_FILTER_GOOD : CAIRO_FILTER_BILINEAR;
  // The filter belongs to the pattern that cairo_set_source_surface has just made, so it must be
  // set after that call and before the paint.
  cairo_pattern_set_filter(cairo_get_source(cr), smoothing_ ? smooth : CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(s);
}

}  // namespace vintrel::platform

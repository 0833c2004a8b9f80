#pragma once
// Vector drawing: a recorded list of fills, strokes and paths, replayed by the renderer.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/geometry.h"

typedef struct _cairo cairo_t;

namespace vintrel::platform {

class BitmapData;

struct GradientStop {
  std::uint32_t color = 0;  // 0xRRGGBB
  double alpha = 1;
  double ratio = 0;  // 0..255
};

struct Graphics {
  enum class Op { BeginFill, BeginGradientFill, BeginBitmapFill, EndFill, LineStyle, MoveTo, LineTo, CurveTo,
                  Rect, RoundRect, Ellipse, Triangles };
  struct Command {
    Op op;
    std::vector<double> args;  // coordinates and sizes, by op
    std::uint32_t color = 0;
    double alpha = 1;
    std::vector<GradientStop> stops;  // linear gradients
    Matrix matrix;                    // gradient box or bitmap fill transform
    std::shared_ptr<BitmapData> bitmap;
    bool smooth = true, repeat = false;
  };

  void clear();
  void beginFill(std::uint32_t color, double alpha = 1);
  // A linear gradient along x of the gradient box: stops hold colour, alpha and ratio (0..255).
  void beginGradientFill(std::vector<GradientStop> stops, const Matrix& box);
  // Maps the gradient's -819.2..819.2 unit box onto (x, y, width, height) rotated by radians.
  static Matrix gradientBox(double width, double height, double rotation = 0, double tx = 0, double ty = 0);
  void beginBitmapFill(std::shared_ptr<BitmapData> bitmap, const Matrix& m = {}, bool repeat = false, bool smooth = true);
  void endFill();
  // thickness < 0 or NaN switches strokes off.
  void lineStyle(double thickness, std::uint32_t color = 0, double alpha = 1);
  void moveTo(double x, double y);
  void lineTo(double x, double y);
  void curveTo(double cx, double cy, double ax, double ay);
  void drawRect(double x, double y, double w, double h);
  void drawRoundRect(double x, double y, double w, double h, double ellipseW, double ellipseH = -1);
  void drawEllipse(double x, double y, double w, double h);
  void drawCircle(double x, double y, double r) { drawEllipse(x - r, y - r, 2 * r, 2 * r); }
  // vertices: x,y pairs; indices: triples (empty means consecutive triples).
  void drawTriangles(const std::vector<double>& vertices, const std::vector<int>& indices = {});

  bool empty() const { return commands.empty(); }
  // Bounds of everything drawn, strokes included.
  Rect bounds() const;
  // Replays the drawing into cr (already in the drawing's own space): fills (even-odd) below the
  // strokes drawn with them, each colour passed through ct. quality: 0 low, 1 medium, 2 best.
  void paint(cairo_t* cr, const ColorTransform& ct = {}, int quality = 0) const;
  // Only solid fills of rectangles, without strokes (cairo fills these as boxes, the same pixels
  // however the drawing is clipped); `invisible` tells whether every fill has alpha 0.
  bool solidRectangles(bool* invisible = nullptr) const;
  // Whether the drawing is one fully opaque fill (a colour, or a gradient of opaque stops) of one
  // rectangle, without strokes; `rect` then gets that rectangle.
  bool opaqueRectangle(Rect* rect) const;
  // Whether a point in the drawing's space lies inside a fill or on a stroke.
  bool hitTest(Point p) const;

  std::vector<Command> commands;
  std::uint64_t version = 0;  // bumped on every change
};

}  // namespace vintrel::platform

#pragma once
// The software renderer: draws a Stage into a premultiplied ARGB32 image (a cairo image surface
// over a BitmapData) the size of the stage.
//
// Per object, in tree order (index 0 first): invisible objects, objects with a zero or NaN scale
// and objects serving as a mask are skipped; the local matrix is applied; the scroll rectangle
// clips in own space; colour transforms (alpha included) are concatenated down the tree and
// applied to what each leaf draws (vector colours directly, bitmaps and other painters through a
// colour pass on their premultiplied pixels, cached while content and transform are unchanged).
// An object with filters, a mask, a blend mode other than normal (or layer on a leaf), the
// cached-bitmap flag, or a child with the alpha or erase mode is drawn into a layer first; the
// layer then gets its filters, its colour transform, its mask, and is composited with the blend
// mode. Layers of objects with filters or the cached-bitmap flag are kept (in renderCache) while
// the subtree is unchanged (innerVersion), so moving such an object costs one blit.
//
// Only what changed is drawn again: the renderer remembers, per object, the device rectangle its
// subtree covered in the last frame and the state that decides its pixels (device transform,
// content version, alpha, visibility, mask). renderIfNeeded walks the subtrees whose version moved,
// collects the old and new rectangles of every object that changed (moved, shown, hidden,
// re-tinted, re-filtered, re-framed, added, removed or restacked), merges those that overlap, and
// draws the frame again clipped to them. A change inside a filtered or cached-bitmap object counts
// as a change of that whole object. While one opaque cover of the whole frame (a curtain that is
// down) and its ancestors stay as they were, what changes beneath it is not drawn again. The
// result is the frame a full redraw would give.
//
// Vector drawings (the content of sprites, shapes and their subclasses) are drawn directly when
// they are upright solid rectangles or upright rectangles on whole pixels filled with an opaque
// gradient along one axis of the frame (spread from one strip, the pixels of the whole fill
// whatever part is drawn); fills of one rectangle in one colour that cover a whole redrawn area,
// one over the other, are composited on one pixel and the area filled once. Other drawings are
// rasterised once per content, transform within a pixel and colour transform into a cached
// surface blitted at whole pixels. Other painters (text
// fields, custom painters) are drawn once into a cached surface per content version,
// scale/rotation and colour transform, and then blitted at whole-pixel positions: such painters
// must call invalidate() on every change of what they draw.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/bitmap_data.h"
#include "platform/geometry.h"
#include "platform/stage.h"

namespace vintrel::platform {

// Applies a colour transform to premultiplied ARGB32 pixels in place (transparent pixels stay
// transparent).
void applyColorTransform(std::uint32_t* pixels, int width, int height, int strideBytes, const ColorTransform& ct);

// What the last frame cost; for tests and benchmarks.
struct RenderStats {
  int objects = 0;      // objects drawn
  int layers = 0;       // offscreen layers composited
  int cacheBuilds = 0;  // cached surfaces built or rebuilt
  int cacheHits = 0;    // cached surfaces reused
  int rects = 0;        // changed rectangles drawn again (a full frame counts as one)
  long pixels = 0;      // pixels inside them
};

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws what changed on the stage since its last render (everything when this renderer has no
  // frame of that size yet, or after invalidateAll) and marks it rendered. True when the stage had
  // changes; changedRects() then says which pixels may differ (none when nothing visible moved).
  bool renderIfNeeded(Stage& stage);
  // Draws the whole stage now and marks it rendered.
  void render(Stage& stage);
  // The next renderIfNeeded draws the whole frame.
  void invalidateAll() { drawn_ = false; }
  // The rectangles the last render drew (frame pixels, disjoint); the whole frame after a full one.
  const std::vector<PixelRect>& changedRects() const { return changed_; }

  // The last frame (premultiplied ARGB32, stride width*4).
  const BitmapData& frame() const { return frame_; }
  // Unpremultiplied 0xAARRGGBB of the last frame; 0 outside.
  std::uint32_t getPixel32(int x, int y) const { return frame_.getPixel32(x, y); }
  std::vector<unsigned char> pngBytes() const { return frame_.toPng(); }
  // Writes the last frame as PNG; false (with a trace line) when it cannot.
  bool writePng(const std::string& path) const;

  // The colour beneath everything, 0xRRGGBB (opaque); black by default.
  std::uint32_t backgroundColor() const { return background_; }
  void setBackgroundColor(std::uint32_t rgb);

  const RenderStats& stats() const { return stats_; }

  // Draws obj's content and children into target through m (obj's own transform, colour
  // transform, alpha, blend mode, filters and mask are not applied; those of its descendants are).
  static void drawObject(const DisplayObject& obj, BitmapData& target, const Matrix& m = {},
                         StageQuality quality = StageQuality::Best);

 private:
  // Draws the stage into frame_ inside changed_.
  void draw(Stage& stage);
  // Notes the opaque cover of the whole frame, if one is there.
  void noteFrameCover(const Stage& stage);

  BitmapData frame_;
  std::uint32_t background_ = 0x000000;
  RenderStats stats_;
  bool drawn_ = false;
  StageQuality drawnQuality_ = StageQuality::Low;
  std::vector<PixelRect> changed_;
  struct Tracking;
  std::unique_ptr<Tracking> tracking_;
};

}  // namespace vintrel::platform

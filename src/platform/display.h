#pragma once
// The display tree: objects with transforms, colour transforms, blend modes, filters, clipping and
// masks; containers with ordered children (index 0 at the bottom); the stage at the root.
//
// Objects are held by std::shared_ptr (create them with make_shared or the create() helpers).
// Containers own their children; a child knows its parent by plain pointer.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/bitmap_data.h"
#include "platform/events.h"
#include "platform/geometry.h"
#include "platform/graphics.h"

typedef struct _cairo cairo_t;

namespace vintrel::platform {

class DisplayObjectContainer;
class Stage;

enum class BlendMode { Normal, Layer, Multiply, Screen, Lighten, Darken, Difference, Add, Subtract, Invert, Alpha,
                       Erase, Overlay, Hardlight };
// By name ("normal", "multiply", "hardlight", ...); false for unknown names.
bool parseBlendMode(std::string_view name, BlendMode& out);
const char* blendModeName(BlendMode mode);

struct BlurFilter {
  double blurX = 4, blurY = 4;
  int quality = 1;  // passes
  bool operator==(const BlurFilter&) const = default;
};
struct GlowFilter {
  std::uint32_t color = 0xFF0000;
  double alpha = 1, blurX = 6, blurY = 6, strength = 2;
  int quality = 1;
  bool inner = false, knockout = false;
  bool operator==(const GlowFilter&) const = default;
};
using Filter = std::variant<BlurFilter, GlowFilter>;

// What the renderer passes to an object's content painter.
struct PaintContext {
  double renderScale = 1;  // device pixels per stage unit along the current transform
  int quality = 0;         // 0 low, 1 medium, 2 best
};

class DisplayObject : public EventDispatcher {
 public:
  DisplayObject();
  ~DisplayObject() override;

  // Null for an object that is not held by a shared_ptr (a stage on the stack in a test).
  std::shared_ptr<DisplayObject> shared() { return std::static_pointer_cast<DisplayObject>(weak_from_this().lock()); }

  // --- tree
  DisplayObjectContainer* parent() const { return parent_; }
  Stage* stage() const { return stage_; }
  EventDispatcher* eventParent() const override;
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  // How many times this object has been added to the stage (first entry is 1).
  int stageEntries() const { return stageEntries_; }

  // --- transform
  double x() const { return x_; }
  double y() const { return y_; }
  double scaleX() const { return scaleX_; }
  double scaleY() const { return scaleY_; }
  double rotation() const { return rotation_; }  // degrees clockwise, -180..180
  void setX(double v);
  void setY(double v);
  void setPosition(double x, double y);
  void setScaleX(double v);
  void setScaleY(double v);
  void setScale(double s) {
    setScaleX(s);
    setScaleY(s);
  }
  void setRotation(double degrees);
  // Width and height of the bounds in the parent's space; setting them scales.
  virtual double width() const;
  virtual double height() const;
  virtual void setWidth(double w);
  virtual void setHeight(double h);
  // The transform into the parent's space.
  Matrix localMatrix() const;
  // The transform into the stage's (root's) space.
  Matrix concatenatedMatrix() const;
  Point localToGlobal(Point p) const;
  Point globalToLocal(Point p) const;
  // Zero or NaN scales are skipped in drawing and hit tests.
  bool hasDegenerateScale() const;

  // --- appearance
  double alpha() const { return alpha_; }
  void setAlpha(double a);
  bool visible() const { return visible_; }
  void setVisible(bool v);
  const ColorTransform& colorTransform() const { return colorTransform_; }
  void setColorTransform(const ColorTransform& ct);
  BlendMode blendMode() const { return blendMode_; }
  void setBlendMode(BlendMode m);
  // Unknown names leave the mode as it is and return false.
  bool setBlendModeByName(std::string_view name);
  const std::vector<Filter>& filters() const { return filters_; }
  void setFilters(std::vector<Filter> f);
  const std::optional<Rect>& scrollRect() const { return scrollRect_; }
  void setScrollRect(std::optional<Rect> r);
  const std::shared_ptr<DisplayObject>& mask() const { return mask_; }
  void setMask(std::shared_ptr<DisplayObject> m);
  bool cacheAsBitmap() const { return cacheAsBitmap_; }
  void setCacheAsBitmap(bool v);
  // Volume that scales the sounds started by clips in this subtree (multiplied down the tree).
  double soundVolume() const { return soundVolume_; }
  void setSoundVolume(double v) { soundVolume_ = v; }
  double effectiveSoundVolume() const;

  // --- pointer
  // "Takes pointer input": when false the object is never a target and presses reach what is
  // beneath it. Only interactive objects (sprites, text fields) can be targets.
  bool mouseEnabled() const { return mouseEnabled_; }
  void setMouseEnabled(bool v) { mouseEnabled_ = v; }
  virtual bool isInteractive() const { return false; }
  virtual bool isContainer() const { return false; }
  // The pointer position in this object's space.
  Point pointerPosition() const;
  double mouseX() const { return pointerPosition().x; }
  double mouseY() const { return pointerPosition().y; }

  // --- bounds and hit tests
  // Bounds of this object (content and children) in the space of `space` (null: own space).
  Rect getBounds(const DisplayObject* space) const;
  // Bounds of own content only, in own space (no children, no filters).
  virtual Rect contentBounds() const { return {}; }
  // Stage point against bounds (shapeFlag false) or drawn pixels (shapeFlag true).
  bool hitTestPoint(double stageX, double stageY, bool shapeFlag = false) const;
  bool hitTestObject(const DisplayObject& other) const;
  // Own content hit by a point in own space; shape tests look at the drawn alpha.
  virtual bool hitTestContent(Point local, bool shapeFlag) const { return false; }

  // --- rendering
  // Paints own content (not children) into cr, which is already in own space with clip applied.
  virtual void paintContent(cairo_t* cr, const PaintContext& ctx) const {}
  // The vector drawing that is all of the object's own content (sprites and shapes, and their
  // subclasses; one that paints more must return null), which the renderer then draws itself.
  virtual const Graphics* vectorContent() const { return nullptr; }
  // Marks own content changed (redraw and drop caches); transforms and appearance call it.
  void invalidate();
  // Bumped whenever this object or anything below it changes.
  std::uint64_t subtreeVersion() const { return subtreeVersion_; }
  std::uint64_t contentVersion() const { return contentVersion_; }
  // Like subtreeVersion, but not bumped by this object's own position, scale, rotation, alpha or
  // visibility: the key of caches the renderer keeps of this subtree in its own space.
  std::uint64_t innerVersion() const { return innerVersion_; }
  // The object this one masks (it is then not drawn itself), or null.
  DisplayObject* maskOwner() const { return maskOwner_; }
  // Slot the renderer keeps its caches in.
  mutable std::shared_ptr<void> renderCache;

 protected:
  virtual void onAddedToStage() {}
  virtual void onRemovedFromStage() {}
  // Called when the stage pointer of this object changes (entry and removal).
  void setStageRecursive(Stage* stage);
  void onListenerAdded(const std::string& type, ListenerId id) override;
  friend class DisplayObjectContainer;
  friend class Stage;

 private:
  // ownLook: only this object's own transform, alpha or visibility changed.
  void markSubtreeChanged(bool ownLook = false);
  void notifyStageRecursive(bool added);

  DisplayObjectContainer* parent_ = nullptr;
  Stage* stage_ = nullptr;
  std::string name_;
  double x_ = 0, y_ = 0, scaleX_ = 1, scaleY_ = 1, rotation_ = 0, alpha_ = 1;
  bool visible_ = true;
  ColorTransform colorTransform_;
  BlendMode blendMode_ = BlendMode::Normal;
  std::vector<Filter> filters_;
  std::optional<Rect> scrollRect_;
  std::shared_ptr<DisplayObject> mask_;
  DisplayObject* maskOwner_ = nullptr;
  bool cacheAsBitmap_ = false;
  bool mouseEnabled_ = true;
  double soundVolume_ = 1;
  int stageEntries_ = 0;
  std::uint64_t subtreeVersion_ = 1;
  std::uint64_t contentVersion_ = 1;
  std::uint64_t innerVersion_ = 1;
};

using DisplayObjectPtr = std::shared_ptr<DisplayObject>;

class DisplayObjectContainer : public DisplayObject {
 public:
  bool isContainer() const override { return true; }
  bool isInteractive() const override { return true; }

  int numChildren() const { return static_cast<int>(children_.size()); }
  const std::vector<DisplayObjectPtr>& children() const { return children_; }
  // Adding a child that has a parent removes it from there first. Returns the child.
  DisplayObjectPtr addChild(DisplayObjectPtr child);
  DisplayObjectPtr addChildAt(DisplayObjectPtr child, int index);  // index clamped to 0..numChildren
  DisplayObjectPtr removeChild(const DisplayObject* child);         // null when not a child
  DisplayObjectPtr removeChildAt(int index);                         // null when out of range
  void removeChildren();
  DisplayObjectPtr getChildAt(int index) const;
  DisplayObjectPtr getChildByName(std::string_view name) const;
  int getChildIndex(const DisplayObject* child) const;  // -1 when not a child
  // Reordering sends no stage notices.
  bool setChildIndex(const DisplayObject* child, int index);
  void swapChildren(const DisplayObject* a, const DisplayObject* b);
  bool contains(const DisplayObject* obj) const;  // self or a descendant

  // "Children take pointer input": when false this container is the target for hits on them.
  bool mouseChildren() const { return mouseChildren_; }
  void setMouseChildren(bool v) { mouseChildren_ = v; }

 protected:
  std::vector<DisplayObjectPtr> children_;
  bool mouseChildren_ = true;
};

// A container with its own vector drawing and an optional hit-area child.
class Sprite : public DisplayObjectContainer {
 public:
  static std::shared_ptr<Sprite> create() { return std::make_shared<Sprite>(); }
  Graphics& graphics() {
    invalidate();
    return graphics_;
  }
  const Graphics& graphics() const { return graphics_; }
  // Hits on the hit area count as hits on this sprite; the hit area itself is never a target.
  const std::shared_ptr<DisplayObject>& hitArea() const { return hitArea_; }
  void setHitArea(std::shared_ptr<DisplayObject> area) { hitArea_ = std::move(area); }
  bool buttonMode() const { return buttonMode_; }
  void setButtonMode(bool v) { buttonMode_ = v; }

  Rect contentBounds() const override { return graphics_.bounds(); }
  bool hitTestContent(Point local, bool shapeFlag) const override;
  void paintContent(cairo_t* cr, const PaintContext& ctx) const override;
  const Graphics* vectorContent() const override { return &graphics_; }

 private:
  Graphics graphics_;
  std::shared_ptr<DisplayObject> hitArea_;
  bool buttonMode_ = false;
};

// Vector drawing without children or pointer input of its own.
class Shape : public DisplayObject {
 public:
  static std::shared_ptr<Shape> create() { return std::make_shared<Shape>(); }
  Graphics& graphics() {
    invalidate();
    return graphics_;
  }
  const Graphics& graphics() const { return graphics_; }
  Rect contentBounds() const override { return graphics_.bounds(); }
  bool hitTestContent(Point local, bool shapeFlag) const override;
  void paintContent(cairo_t* cr, const PaintContext& ctx) const override;
  const Graphics* vectorContent() const override { return &graphics_; }

 private:
  Graphics graphics_;
};

class Bitmap : public DisplayObject {
 public:
  explicit Bitmap(std::shared_ptr<BitmapData> data = nullptr, bool smoothing = false)
      : data_(std::move(data)), smoothing_(smoothing) {}
  static std::shared_ptr<Bitmap> create(std::shared_ptr<BitmapData> d, bool smoothing = false) {
    return std::make_shared<Bitmap>(std::move(d), smoothing);
  }
  const std::shared_ptr<BitmapData>& bitmapData() const { return data_; }
  void setBitmapData(std::shared_ptr<BitmapData> d) {
    data_ = std::move(d);
    invalidate();
  }
  bool smoothing() const { return smoothing_; }
  void setSmoothing(bool s) {
    smoothing_ = s;
    invalidate();
  }
  Rect contentBounds() const override;
  bool hitTestContent(Point local, bool shapeFlag) const override;
  void paintContent(cairo_t* cr, const PaintContext& ctx) const override;

 private:
  std::shared_ptr<BitmapData> data_;
  bool smoothing_;
};

}  // namespace vintrel::platform

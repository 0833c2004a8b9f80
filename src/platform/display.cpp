/*
 * Keeps the display tree: each object's place and look, the parent and child links, coordinate
 * mapping, bounds and hit tests. A setter that finds a real change bumps version counters from the
 * object up to its root and marks the stage dirty. Geometry is worked out on demand by chaining
 * local matrices along the parent links. Adding and removing children runs listeners in the middle
 * of the operation, so the container code looks at the tree again after each dispatch instead of
 * relying on what it knew before.
 */
#include "platform/display.h"

#include <algorithm>
#include <cmath>

#include "platform/stage.h"

namespace vintrel::platform {

namespace {
struct BlendName {
  BlendMode mode;
  const char* name;
};
constexpr BlendName kBlendNames[] = {
    {BlendMode::Normal, "normal"},     {BlendMode::Layer, "layer"},     {BlendMode::Multiply, "multiply"},
    {BlendMode::Screen, "screen"},     {BlendMode::Lighten, "lighten"}, {BlendMode::Darken, "darken"},
    {BlendMode::Difference, "difference"}, {BlendMode::Add, "add"},     {BlendMode::Subtract, "subtract"},
    {BlendMode::Invert, "invert"},     {BlendMode::Alpha, "alpha"},     {BlendMode::Erase, "erase"},
    {BlendMode::Overlay, "overlay"},   {BlendMode::Hardlight, "hardlight"},
};
constexpr double kPi = 3.14159265358979323846;
}  // namespace

// The match is exact, case included. For an unknown name `out` is left as it was, so callers must
// look at the result before using it.
bool parseBlendMode(std::string_view name, BlendMode& out) {
  for (const auto& b : kBlendNames) {
    if (name == b.name) {
      out = b.mode;
      return true;
    }
  }
  return false;
}

const char* blendModeName(BlendMode mode) {
  for (const auto& b : kBlendNames)
    if (b.mode == mode) return b.name;
  return "normal";
}

DisplayObject::DisplayObject() = default;
DisplayObject::~DisplayObject() = default;

EventDispatcher* DisplayObject::eventParent() const { return parent_; }

void DisplayObject::setX(double v) {
  if (v == x_) return;
  x_ = v;
  markSubtreeChanged(true);
}
void DisplayObject::setY(double v) {
  if (v == y_) return;
  y_ = v;
  markSubtreeChanged(true);
}
void DisplayObject::setPosition(double x, double y) {
  if (x == x_ && y == y_) return;
  x_ = x;
  y_ = y;
  markSubtreeChanged(true);
}
void DisplayObject::setScaleX(double v) {
  if (v == scaleX_) return;
  scaleX_ = v;
  markSubtreeChanged(true);
}
void DisplayObject::setScaleY(double v) {
  if (v == scaleY_) return;
  scaleY_ = v;
  markSubtreeChanged(true);
}
// Brings the angle into -180..180, the range in which localMatrix recognises quarter turns: 270
// becomes -90 and -450 becomes -90 too. Both 180 and -180 can be stored. An infinite or NaN angle
// is ignored.
void DisplayObject::setRotation(double degrees) {
  if (!std::isfinite(degrees)) return;
  double r = std::fmod(degrees, 360.0);
  if (r > 180) r -= 360;
  if (r < -180) r += 360;
  if (r == rotation_) return;
  rotation_ = r;
  markSubtreeChanged(true);
}

// NaN counts as 0, but the range is not limited here, so values below 0 or above 1 are stored as
// given.
void DisplayObject::setAlpha(double a) {
  if (std::isnan(a)) a = 0;
  if (a == alpha_) return;
  alpha_ = a;
  markSubtreeChanged(true);
}
void DisplayObject::setVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  markSubtreeChanged(true);
}
void DisplayObject::setColorTransform(const ColorTransform& ct) {
  if (ct == colorTransform_) return;
  colorTransform_ = ct;
  invalidate();
}
void DisplayObject::setBlendMode(BlendMode m) {
  if (m == blendMode_) return;
  blendMode_ = m;
  invalidate();
}
bool DisplayObject::setBlendModeByName(std::string_view name) {
  BlendMode m;
  if (!parseBlendMode(name, m)) return false;
  setBlendMode(m);
  return true;
}
// Unlike most setters this one does not compare with the old value, so every call counts as a
// change.
void DisplayObject::setFilters(std::vector<Filter> f) {
  filters_ = std::move(f);
  invalidate();
}
void DisplayObject::setScrollRect(std::optional<Rect> r) {
  scrollRect_ = r;
  invalidate();
}
void DisplayObject::setMask(std::shared_ptr<DisplayObject> m) {
  if (m == mask_) return;
  // A mask is not drawn itself: the old one shows again, the new one goes from where it was drawn.
  if (mask_) {
    // The back link is cleared before marking, so this change climbs only the old mask's own
    // parents; the owner is marked once by invalidate() below.
    mask_->maskOwner_ = nullptr;
    mask_->markSubtreeChanged();
  }
  mask_ = std::move(m);
  if (mask_) {
    // From here on, changes inside the mask also reach this object, because markSubtreeChanged
    // follows maskOwner_ as well as the parent links.
    mask_->maskOwner_ = this;
    mask_->markSubtreeChanged();
  }
  invalidate();
}
void DisplayObject::setCacheAsBitmap(bool v) {
  if (v == cacheAsBitmap_) return;
  cacheAsBitmap_ = v;
  invalidate();
}

// Volumes multiply up to the root: 0.5 inside a parent at 0.5 gives 0.25, and a single 0 silences
// everything beneath it.
double DisplayObject::effectiveSoundVolume() const {
  double v = soundVolume_;
  for (const DisplayObject* p = parent_; p; p = p->parent_) v *= p->soundVolume_;
  return v;
}

// Such a scale has no usable inverse, so the bounds and hit tests skip these objects. NaN compares
// unequal to 0 and therefore needs its own test.
bool DisplayObject::hasDegenerateScale() const {
  return !(scaleX_ != 0) || !(scaleY_ != 0) || std::isnan(scaleX_) || std::isnan(scaleY_);
}

Matrix DisplayObject::localMatrix() const {
  double rad = rotation_ * kPi / 180.0;
  double cs = std::cos(rad), sn = std::sin(rad);
  // kPi is rounded, so cos of 90 degrees comes out as a tiny nonzero number. Exact values at
  // quarter turns keep edges axis-aligned and bounds free of stray fractions.
  if (rotation_ == 0) {
    cs = 1;
    sn = 0;
  } else if (rotation_ == 90) {
    cs = 0;
    sn = 1;
  } else if (rotation_ == -90) {
    cs = 0;
    sn = -1;
  } else if (rotation_ == 180 || rotation_ == -180) {
    cs = -1;
    sn = 0;
  }
  Matrix m{scaleX_ * cs, scaleX_ * sn, -scaleY_ * sn, scaleY_ * cs, x_, y_};
  // The scroll offset applies before scale and rotation. With a rectangle at x 10, scale 2 and x_
  // 100, own x 10 goes to 0 and then to 100, while own x 15 lands at 110.
  if (scrollRect_) m = Matrix::translation(-scrollRect_->x, -scrollRect_->y).then(m);
  return m;
}

Matrix DisplayObject::concatenatedMatrix() const {
  Matrix m = localMatrix();
  for (const DisplayObject* p = parent_; p; p = p->parent_) {
    // The stage's own matrix is left out, so "global" means stage coordinates. Off the stage
    // stage_ is null, and the walk goes on through the root's matrix.
    if (p == static_cast<const DisplayObject*>(stage_)) break;
    m = m.then(p->localMatrix());
  }
  return m;
}

Point DisplayObject::localToGlobal(Point p) const { return concatenatedMatrix().apply(p); }
Point DisplayObject::globalToLocal(Point p) const { return concatenatedMatrix().inverted().apply(p); }

Point DisplayObject::pointerPosition() const {
  if (!stage_) return {0, 0};
  return globalToLocal(stage_->pointer());
}

namespace {
// Bounds of obj's subtree in obj's own space.
Rect ownSpaceBounds(const DisplayObject& obj) {
  Rect r = obj.contentBounds();
  if (obj.isContainer()) {
    const auto& kids = static_cast<const DisplayObjectContainer&>(obj).children();
    for (const auto& c : kids) {
      // A child scaled to nothing covers no area, and leaving it out keeps its NaN or collapsed
      // box from spreading into the union.
      if (c->hasDegenerateScale()) continue;
      r = r.unite(c->localMatrix().applyBounds(ownSpaceBounds(*c)));
    }
  }
  if (const auto& sr = obj.scrollRect()) {
    // Content is shown through the rectangle, whose origin sits at the object's origin.
    Rect view{sr->x, sr->y, sr->width, sr->height};
    r = r.intersect(view);
  }
  return r;
}
}  // namespace

// Goes from own space up to global and down into `space`. The own box is mapped as a whole, so a
// 10 by 10 box turned by 45 degrees reports about 14.1 by 14.1, even where the content is smaller.
// A null `space` means own space.
Rect DisplayObject::getBounds(const DisplayObject* space) const {
  Rect own = ownSpaceBounds(*this);
  if (!space || space == this) return own;
  Matrix toSpace = concatenatedMatrix().then(space->concatenatedMatrix().inverted());
  return toSpace.applyBounds(own);
}

// Measured in the parent's space, so scale and rotation count, as does the clipping by the scroll
// rectangle.
double DisplayObject::width() const { return localMatrix().applyBounds(ownSpaceBounds(*this)).width; }
double DisplayObject::height() const { return localMatrix().applyBounds(ownSpaceBounds(*this)).height; }

// The scale follows from the unscaled own width: content 50 wide set to 100 gets scale 2, whatever
// the scale was before. Without any width there is nothing to divide by, and the scale stays.
void DisplayObject::setWidth(double w) {
  Rect b = ownSpaceBounds(*this);
  if (b.width <= 0) return;
  setScaleX(w / b.width);
}
void DisplayObject::setHeight(double h) {
  Rect b = ownSpaceBounds(*this);
  if (b.height <= 0) return;
  setScaleY(h / b.height);
}

namespace {
// `local` is in obj's own space and is mapped through each child's inverse matrix on the way down.
// One hit anywhere is enough, so the order of children does not matter. Visibility and masks are
// not consulted here.
bool shapeHit(const DisplayObject& obj, Point local) {
  if (obj.hasDegenerateScale()) return false;
  if (const auto& sr = obj.scrollRect()) {
    if (!sr->contains(local.x, local.y)) return false;
  }
  if (obj.hitTestContent(local, true)) return true;
  if (obj.isContainer()) {
    for (const auto& c : static_cast<const DisplayObjectContainer&>(obj).children()) {
      if (c->hasDegenerateScale()) continue;
      if (shapeHit(*c, c->localMatrix().inverted().apply(local))) return true;
    }
  }
  return false;
}
}  // namespace

// Without shapeFlag only the bounding box counts, taken in the root's space; with it the point is
// carried into own space and tested against the content itself.
bool DisplayObject::hitTestPoint(double stageX, double stageY, bool shapeFlag) const {
  if (hasDegenerateScale()) return false;
  if (!shapeFlag) {
    const DisplayObject* top = this;
    while (top->parent_) top = top->parent_;
    return getBounds(top).contains(stageX, stageY);
  }
  Point local = globalToLocal({stageX, stageY});
  // globalToLocal maps into own space; the own scroll rectangle is already in that space.
  return shapeHit(*this, local);
}

// Compares bounding boxes, not shapes, so two round objects can hit at their empty corners. Both
// boxes are taken in this object's root space to be comparable.
bool DisplayObject::hitTestObject(const DisplayObject& other) const {
  const DisplayObject* top = this;
  while (top->parent_) top = top->parent_;
  return !getBounds(top).intersect(other.getBounds(top)).isEmpty();
}

void DisplayObject::onListenerAdded(const std::string& type, ListenerId id) {
  if (type == StageEvent::ENTER_FRAME) detail::registerEnterFrame(this, id);
}

// For changes that make the object itself look different within its own space; mere moves call
// markSubtreeChanged(true) and leave contentVersion_ alone.
void DisplayObject::invalidate() {
  ++contentVersion_;
  markSubtreeChanged();
}

// With ownLook, this object's innerVersion_ stays put, since only its placement, alpha or
// visibility changed and not what lies inside it. For every ancestor the same change is an inner
// one, so theirs always moves.
void DisplayObject::markSubtreeChanged(bool ownLook) {
  // A child just added to a container on the stage has no stage pointer yet: take the stage of
  // the nearest ancestor that has one.
  Stage* stage = nullptr;
  for (DisplayObject* o = this; o; o = o->parent_) {
    ++o->subtreeVersion_;
    if (o != this || !ownLook) ++o->innerVersion_;
    if (o->maskOwner_) o->maskOwner_->markSubtreeChanged();
    if (!stage) stage = o->stage_;
  }
  if (stage) stage->markDirty();
}

// Sets pointers only and sends no events. Callers run it over the whole subtree before announcing
// an addition, so a listener finds stage_ set on descendants too.
void DisplayObject::setStageRecursive(Stage* stage) {
  stage_ = stage;
  if (isContainer())
    for (const auto& c : static_cast<DisplayObjectContainer*>(this)->children()) c->setStageRecursive(stage);
}

namespace {
void collectSubtree(DisplayObject* obj, std::vector<DisplayObjectPtr>& out) {
  if (auto s = obj->shared()) out.push_back(std::move(s));
  if (obj->isContainer())
    for (const auto& c : static_cast<DisplayObjectContainer*>(obj)->children()) collectSubtree(c.get(), out);
}
}  // namespace

void DisplayObject::notifyStageRecursive(bool added) {
  // Parent first, every descendant, inside the add or remove call.
  std::vector<DisplayObjectPtr> all;
  // The list is taken before any listener runs and holds shared pointers, so listeners may
  // rearrange the tree or drop objects without upsetting this loop.
  collectSubtree(this, all);
  for (auto& o : all) {
    if (added) {
      if (!o->stage_) continue;  // moved off the stage by an earlier listener
      ++o->stageEntries_;
      o->onAddedToStage();
      Event e(StageEvent::ADDED_TO_STAGE);
      o->dispatchEvent(e);
    } else {
      o->onRemovedFromStage();
      Event e(StageEvent::REMOVED_FROM_STAGE);
      o->dispatchEvent(e);
    }
  }
}

// ---------------------------------------------------------------- containers

DisplayObjectPtr DisplayObjectContainer::addChild(DisplayObjectPtr child) {
  return addChildAt(std::move(child), numChildren());
}

// Returns null for a null child or one that is this container or an ancestor of it. Otherwise it
// returns the child, even when a listener has since moved it elsewhere.
DisplayObjectPtr DisplayObjectContainer::addChildAt(DisplayObjectPtr child, int index) {
  if (!child) return nullptr;
  for (const DisplayObject* a = this; a; a = a->parent())
    if (a == child.get()) return nullptr;  // would make a cycle
  if (child->parent_ == this) {
    // A child already here is only reordered, without events. addChild passes the count as index,
    // so among 3 children 3 becomes 2, the last place.
    setChildIndex(child.get(), std::min(index, numChildren() - 1));
    return child;
  }
  if (child->parent_) child->parent_->removeChild(child.get());
  if (child->parent_) return child;  // a listener put it somewhere else
  // Clamped only now, because leaving the old parent ran listeners that may have changed the
  // number of children here.
  index = std::clamp(index, 0, numChildren());
  children_.insert(children_.begin() + index, child);
  child->parent_ = this;
  // Must follow the setting of parent_, or the climb would end at the child and never reach this
  // container and its stage.
  child->markSubtreeChanged();
  {
    Event e(StageEvent::ADDED, true);
    child->dispatchEvent(e);
  }
  // An ADDED listener may have taken the child away again; then it must not be given this stage.
  if (stage_ && child->parent_ == this) {
    child->setStageRecursive(stage_);
    child->notifyStageRecursive(true);
  }
  return child;
}

DisplayObjectPtr DisplayObjectContainer::removeChild(const DisplayObject* child) {
  int i = getChildIndex(child);
  if (i < 0) return nullptr;
  return removeChildAt(i);
}

DisplayObjectPtr DisplayObjectContainer::removeChildAt(int index) {
  if (index < 0 || index >= numChildren()) return nullptr;
  // This reference keeps the child alive after it is erased below, when the container's own may
  // have been the last.
  DisplayObjectPtr child = children_[index];
  {
    Event e(StageEvent::REMOVED, true);
    child->dispatchEvent(e);
  }
  // Sent while parent_ and stage_ are still set, so listeners can see where the object was.
  if (stage_ && child->stage_) child->notifyStageRecursive(false);
  // Listeners may have reordered or removed siblings, so the index passed in could now name
  // another child.
  int now = getChildIndex(child.get());
  if (now < 0) return child;  // a listener already moved it
  markSubtreeChanged();
  children_.erase(children_.begin() + now);
  child->parent_ = nullptr;
  child->setStageRecursive(nullptr);
  return child;
}

void DisplayObjectContainer::removeChildren() {
  while (!children_.empty()) {
    size_t before = children_.size();
    removeChildAt(numChildren() - 1);
    // A listener may add children during the removal; without this stop, one that adds a child
    // each time would keep the loop going forever.
    if (children_.size() >= before) break;
  }
}

DisplayObjectPtr DisplayObjectContainer::getChildAt(int index) const {
  if (index < 0 || index >= numChildren()) return nullptr;
  return children_[index];
}

// Searches direct children only; among equal names the lowest index wins.
DisplayObjectPtr DisplayObjectContainer::getChildByName(std::string_view name) const {
  for (const auto& c : children_)
    if (c->name() == name) return c;
  return nullptr;
}

int DisplayObjectContainer::getChildIndex(const DisplayObject* child) const {
  for (size_t i = 0; i < children_.size(); ++i)
    if (children_[i].get() == child) return static_cast<int>(i);
  return -1;
}

// The index is the child's final place, counted with it taken out: moving A to 2 in A B C D gives
// B C A D.
bool DisplayObjectContainer::setChildIndex(const DisplayObject* child, int index) {
  int i = getChildIndex(child);
  if (i < 0) return false;
  index = std::clamp(index, 0, numChildren() - 1);
  if (i == index) return true;
  DisplayObjectPtr keep = children_[i];
  children_.erase(children_.begin() + i);
  children_.insert(children_.begin() + index, keep);
  markSubtreeChanged();
  return true;
}

void DisplayObjectContainer::swapChildren(const DisplayObject* a, const DisplayObject* b) {
  int ia = getChildIndex(a), ib = getChildIndex(b);
  if (ia < 0 || ib < 0) return;
  std::swap(children_[ia], children_[ib]);
  markSubtreeChanged();
}

// An object contains itself, and null is contained nowhere.
bool DisplayObjectContainer::contains(const DisplayObject* obj) const {
  for (const DisplayObject* o = obj; o; o = o->parent()) {
    if (o == this) return true;
  }
  return false;
}

}  // namespace vintrel::platform

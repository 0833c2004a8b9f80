/*
 * Keeps the stage's window-level state and tells listeners when it changes, passing requests such
 * as full screen, cursor and exit to optional host callbacks. State that the host reports is
 * compared with the stored value first, so repeated reports send no event. Enter-frame listeners
 * of all objects share one process-wide list, which registerEnterFrame() appends to and
 * broadcastEnterFrame() prunes and then walks.
 */
#include "platform/stage.h"

#include <algorithm>

namespace vintrel::platform {

namespace detail {
namespace {
struct EnterFrameEntry {
  // The weak table tells whether the raw object pointer beside it may still be used.
  std::weak_ptr<ListenerTable> table;
  DisplayObject* object;
  ListenerId id;
};
std::vector<EnterFrameEntry>& enterFrameList() {
  static std::vector<EnterFrameEntry> list;
  return list;
}
}  // namespace

void registerEnterFrame(DisplayObject* obj, ListenerId id) {
  enterFrameList().push_back({obj->listenerTable(), obj, id});
}
}  // namespace detail

bool parseStageQuality(std::string_view name, StageQuality& out) {
  std::string n(name);
  std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
  // On an unknown name out keeps its old value. "high" and "best" share one level, so "HIGH" reads
  // back as "best".
  if (n == "low") out = StageQuality::Low;
  else if (n == "medium") out = StageQuality::Medium;
  else if (n == "high" || n == "best" || n == "8x8" || n == "16x16") out = StageQuality::Best;
  else return false;
  return true;
}

const char* stageQualityName(StageQuality q) {
  switch (q) {
    case StageQuality::Low: return "low";
    case StageQuality::Medium: return "medium";
    case StageQuality::Best: return "best";
  }
  return "low";
}

Stage::Stage(int width, int height) : width_(width), height_(height) {
  stage_ = this;
  ++stageEntries_;
}

Stage::~Stage() {
  // Children outlive nothing of ours: drop their stage pointer before we go.
  for (auto& c : children_) c->setStageRecursive(nullptr);
  for (auto& c : children_) c->parent_ = nullptr;
}

void Stage::resize(int width, int height) {
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  markDirty();
  Event e(StageEvent::RESIZE);
  dispatchEvent(e);
}

void Stage::setQuality(StageQuality q) {
  if (q == quality_) return;
  quality_ = q;
  markDirty();
}

void Stage::requestFullScreen(bool on) {
  // With a host the flag changes when the host reports back; without one the request is reported
  // here directly.
  if (host_.setFullScreen) host_.setFullScreen(on);
  else notifyFullScreen(on);
}

void Stage::notifyFullScreen(bool on) {
  if (on == fullScreen_) return;
  fullScreen_ = on;
  FullScreenEvent e(on);
  dispatchEvent(e);
}

void Stage::notifyActivation(bool active) {
  if (active == active_) return;
  active_ = active;
  Event e(active ? StageEvent::ACTIVATE : StageEvent::DEACTIVATE);
  dispatchEvent(e);
}

void Stage::setKeepAwake(bool on) {
  keepAwake_ = on;
  if (host_.setKeepAwake) host_.setKeepAwake(on);
}

void Stage::quit(int status) {
  if (host_.quit) host_.quit(status);
}

void Stage::setCursorVisible(bool visible) {
  cursorVisible_ = visible;
  if (host_.showCursor) host_.showCursor(visible);
}

DisplayObject* Stage::focus() const {
  auto f = focus_.lock();
  auto* obj = static_cast<DisplayObject*>(f.get());
  // An object that was destroyed or moved off this stage no longer counts as focused.
  if (!obj || obj->stage() != this) return nullptr;
  return obj;
}

void Stage::setFocus(DisplayObject* obj) {
  DisplayObject* old = focus();
  if (old == obj) return;
  if (old) {
    FocusEvent e(FocusEvent::FOCUS_OUT);
    e.relatedObject = obj;
    old->dispatchEvent(e);
  }
  // Changed between the two events: FOCUS_OUT listeners still see the old focus, FOCUS_IN
  // listeners the new one.
  focus_ = obj ? obj->weak_from_this() : std::weak_ptr<EventDispatcher>();
  if (obj) {
    FocusEvent e(FocusEvent::FOCUS_IN);
    e.relatedObject = old;
    obj->dispatchEvent(e);
  }
}

void Stage::broadcastEnterFrame() {
  auto& list = detail::enterFrameList();
  // Drop entries whose listener or object is gone, then call a snapshot in order of addition.
  list.erase(std::remove_if(list.begin(), list.end(),
                            [](const detail::EnterFrameEntry& e) {
                              auto t = e.table.lock();
                              if (!t || !t->alive) return true;
                              for (const auto& l : t->entries)
                                if (l->id == e.id) return false;
                              return true;
                            }),
             list.end());
  // Listeners may register more listeners and so grow the shared list; those wait for the next
  // frame.
  std::vector<detail::EnterFrameEntry> snapshot = list;
  for (auto& e : snapshot) {
    auto t = e.table.lock();
    // Checked again because an earlier listener in this same frame may have destroyed the object.
    if (!t || !t->alive) continue;
    Event ev(StageEvent::ENTER_FRAME);
    e.object->invokeListener(e.id, ev);
  }
}

}  // namespace vintrel::platform

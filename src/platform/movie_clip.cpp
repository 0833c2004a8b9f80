/*
 * Runs frame-animated clips: a shared Timeline says what each frame holds, and each MovieClip
 * keeps its own current frame, flags and list of placed children. A jump or an advance goes
 * through enterFrame, which marks the frame's actions due and rebuilds the children at once
 * through syncPlacements. The actions themselves wait for advanceAll, which walks the stage tree
 * and gives each clip a turn. Since actions and display notices may jump, remove or discard clips
 * in the middle of either process, the code works on copied child lists, rechecks parents after
 * calls out, and holds discarded clips until no walk is running.
 */
#include "platform/movie_clip.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <typeinfo>
#include <unordered_map>

#include "platform/placement_build.h"
#include "platform/stage.h"
#include "platform/trace.h"

namespace vintrel::platform {

namespace {
constexpr double kPi = 3.14159265358979323846;
// The most times one syncPlacements call builds a frame. Two listeners that keep sending the clip
// back and forth would otherwise loop without end.
constexpr int kMaxResync = 16;

// Clips discarded while a clips phase runs are kept here until the end of the tick, so a clip
// that is removed by its host in the middle of its own actions is not freed under them.
std::vector<DisplayObjectPtr>& graveyard() {
  static std::vector<DisplayObjectPtr> list;
  return list;
}
// Above zero while advanceAll is walking the stage. discard() then parks the clip in the
// graveyard, and releaseDiscarded() refuses to empty it.
int g_walkDepth = 0;
// How deep placement factories are nested right now; a symbol that places itself would otherwise
// recurse without end.
int g_buildDepth = 0;
constexpr int kMaxBuildDepth = 64;

std::string clipLabel(const MovieClip& clip) {
  return clip.name().empty() ? std::string("MovieClip") : "MovieClip \"" + clip.name() + "\"";
}

// Splits a matrix into position, scale and rotation. A mirrored matrix has a negative determinant,
// and the flip is always put on the y scale: a=-1, d=1 (b and c 0) gives sx 1, sy -1 and a
// rotation of 180, which is the same picture as a horizontal flip. With sx 0 the angle has no
// meaning and 0 is used.
void applyPlacement(DisplayObject& obj, const FramePlacement& p) {
  if (p.matrix) {
    const Matrix& m = *p.matrix;
    double sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
    if (m.a * m.d - m.b * m.c < 0) sy = -sy;
    double rot = (sx != 0) ? std::atan2(m.b, m.a) * 180.0 / kPi : 0.0;
    obj.setPosition(m.tx, m.ty);
    obj.setScaleX(sx);
    obj.setScaleY(sy);
    obj.setRotation(rot);
  } else {
    obj.setPosition(p.x, p.y);
    obj.setScaleX(p.scaleX);
    obj.setScaleY(p.scaleY);
    obj.setRotation(p.rotation);
  }
  obj.setColorTransform(p.colorTransform);
  obj.setAlpha(p.alpha);
  obj.setBlendMode(p.blendMode);
  if (obj.filters() != p.filters) obj.setFilters(p.filters);
}

// The clip an object is, null when it is none. Whether a dynamic type is a clip is learnt once:
// a dynamic_cast through the player's deep class trees costs more than the rest of a clip's turn,
// and the clips phase asks it of every container on the stage on every tick.
MovieClip* asClip(const DisplayObject& obj) {
  thread_local std::unordered_map<const std::type_info*, bool> known;
  const std::type_info* type = &typeid(obj);
  auto it = known.find(type);
  if (it == known.end()) it = known.emplace(type, dynamic_cast<const MovieClip*>(&obj) != nullptr).first;
  return it->second ? const_cast<MovieClip*>(static_cast<const MovieClip*>(&obj)) : nullptr;
}

// True only when the whole text is one integer that fits an int: "12" passes, while "12a", " 12",
// "+12" and a number too large fail. A leading minus is accepted, so the caller must bring the
// result into range.
bool parseWholeNumber(std::string_view text, int& out) {
  if (text.empty()) return false;
  const char* b = text.data();
  const char* e = b + text.size();
  auto r = std::from_chars(b, e, out);
  return r.ec == std::errc() && r.ptr == e;
}
}  // namespace

// Compares stored values exactly, not their effect: a matrix and separate values that would draw
// the same still count as different, which costs no more than one extra applyPlacement.
bool FramePlacement::sameLook(const FramePlacement& o) const {
  return matrix == o.matrix && x == o.x && y == o.y && scaleX == o.scaleX && scaleY == o.scaleY &&
         rotation == o.rotation && colorTransform == o.colorTransform && alpha == o.alpha &&
         blendMode == o.blendMode && filters == o.filters;
}

// ---------------------------------------------------------------- Timeline

Timeline::Timeline(int totalFrames) : frames_(static_cast<size_t>(std::max(1, totalFrames))) {}

bool Timeline::addLabel(std::string name, int frame) {
  if (frame < 1 || frame > totalFrames()) {
    Trace::warning("Timeline: label \"" + name + "\" on frame " + std::to_string(frame) + " is outside 1.." +
                   std::to_string(totalFrames()) + "; ignored");
    return false;
  }
  // Keeps labels_ sorted by frame, with a new label after those already on the same frame.
  // labelSpanning stops at the first later frame and so depends on this order.
  auto pos = std::upper_bound(labels_.begin(), labels_.end(), frame,
                              [](int f, const FrameLabel& l) { return f < l.frame; });
  labels_.insert(pos, FrameLabel{std::move(name), frame});
  return true;
}

bool Timeline::addPlacement(int frame, FramePlacement placement) {
  if (frame < 1 || frame > totalFrames()) {
    Trace::warning("Timeline: placement on frame " + std::to_string(frame) + " is outside 1.." +
                   std::to_string(totalFrames()) + "; ignored");
    return false;
  }
  frames_[frame - 1].placements.push_back(std::move(placement));
  return true;
}

// Each frame gets its own copy, and the shared depth and id are what make syncOnce keep one object
// across the span. A bad range adds nothing at all, not even the part that would fit.
bool Timeline::addPlacementSpan(int first, int last, const FramePlacement& placement) {
  if (first < 1 || last > totalFrames() || first > last) {
    Trace::warning("Timeline: placement span " + std::to_string(first) + ".." + std::to_string(last) +
                   " is outside 1.." + std::to_string(totalFrames()) + "; ignored");
    return false;
  }
  for (int f = first; f <= last; ++f) frames_[f - 1].placements.push_back(placement);
  return true;
}

bool Timeline::addAction(int frame, FrameAction action) {
  if (frame < 1 || frame > totalFrames()) {
    Trace::warning("Timeline: action on frame " + std::to_string(frame) + " is outside 1.." +
                   std::to_string(totalFrames()) + "; ignored");
    return false;
  }
  frames_[frame - 1].actions.push_back(std::move(action));
  return true;
}

void Timeline::reservePlacements(int frame, std::size_t count) {
  if (frame >= 1 && frame <= totalFrames()) frames_[frame - 1].placements.reserve(count);
}

const TimelineFrame* Timeline::frame(int n) const {
  if (n < 1 || n > totalFrames()) return nullptr;
  return &frames_[n - 1];
}

int Timeline::frameOfLabel(std::string_view name) const {
  for (const auto& l : labels_)
    if (l.name == name) return l.frame;
  return 0;
}

// With labels "a" on 1, "b" on 5 and "c" on 5, frame 4 gives "a" and frame 7 gives "b". A frame
// before the first label gives null.
const FrameLabel* Timeline::labelSpanning(int frame) const {
  const FrameLabel* found = nullptr;
  for (const auto& l : labels_) {
    if (l.frame > frame) break;
    // Several labels on one frame: the first one added stands for it.
    if (!found || l.frame != found->frame) found = &l;
  }
  return found;
}

const FrameLabel* Timeline::labelOn(int frame) const {
  for (const auto& l : labels_)
    if (l.frame == frame) return &l;
  return nullptr;
}

// ---------------------------------------------------------------- MovieClip

MovieClip::MovieClip() : MovieClip(TimelinePtr()) {}

// scripts_ gets one slot per frame here and keeps that size, so frame - 1 is a valid index for any
// frame in range. The frame-1 actions need no call, because entryDue_ starts out true.
MovieClip::MovieClip(TimelinePtr timeline) : timeline_(std::move(timeline)) {
  scripts_.resize(static_cast<size_t>(totalFrames()));
  syncPlacements();
}

MovieClip::~MovieClip() = default;

std::string MovieClip::currentLabel() const {
  if (!timeline_) return {};
  const FrameLabel* l = timeline_->labelSpanning(currentFrame_);
  return l ? l->name : std::string();
}

std::string MovieClip::currentFrameLabel() const {
  if (!timeline_) return {};
  const FrameLabel* l = timeline_->labelOn(currentFrame_);
  return l ? l->name : std::string();
}

std::vector<FrameLabel> MovieClip::currentLabels() const {
  if (!timeline_) return {};
  return timeline_->labels();
}

// Labels are tried before numbers, so a label called "3" on frame 8 gives 8. Number text is
// clamped: in a 10-frame clip "12" gives 10 and "-2" gives 1. The result 0 can mean "not found"
// because frames start at 1.
int MovieClip::frameOf(std::string_view labelOrNumber) const {
  if (timeline_) {
    if (int f = timeline_->frameOfLabel(labelOrNumber)) return f;
  }
  int n = 0;
  if (parseWholeNumber(labelOrNumber, n)) return std::clamp(n, 1, totalFrames());
  return 0;
}

void MovieClip::gotoAndPlay(int frame) { goTo(frame, true); }
void MovieClip::gotoAndStop(int frame) { goTo(frame, false); }

void MovieClip::gotoAndPlay(std::string_view label) {
  int f = frameOf(label);
  if (f == 0) {
    Trace::warning(clipLabel(*this) + ": frame label \"" + std::string(label) + "\" not found");
    return;
  }
  goTo(f, true);
}

void MovieClip::gotoAndStop(std::string_view label) {
  int f = frameOf(label);
  if (f == 0) {
    Trace::warning(clipLabel(*this) + ": frame label \"" + std::string(label) + "\" not found");
    return;
  }
  goTo(f, false);
}

void MovieClip::nextFrame() { goTo(std::min(currentFrame_ + 1, totalFrames()), false); }
void MovieClip::prevFrame() { goTo(std::max(currentFrame_ - 1, 1), false); }

// The playing state is set before the same-frame test, so a jump to the current frame can still
// start or halt the clip.
void MovieClip::goTo(int frame, bool play) {
  frame = std::clamp(frame, 1, totalFrames());
  playing_ = play;
  if (frame == currentFrame_) return;  // only the playing state changes
  enterFrame(frame);
}

// The frame number must be set before the build, as syncPlacements reads it. When a build is
// already under way, the nested call only asks for another round, and that round picks up this new
// number.
void MovieClip::enterFrame(int frame) {
  currentFrame_ = frame;
  entryDue_ = true;
  syncPlacements();
}

void MovieClip::stopAll() { stopAllBelow(*this); }

// Containers that are not clips are walked through as well, so a clip below a plain sprite is also
// reached.
void MovieClip::stopAllBelow(DisplayObject& obj) {
  if (auto* mc = dynamic_cast<MovieClip*>(&obj)) {
    mc->playing_ = false;
    mc->entryDue_ = false;
  }
  if (!obj.isContainer()) return;
  std::vector<DisplayObjectPtr> kids = static_cast<DisplayObjectContainer&>(obj).children();
  for (auto& k : kids) stopAllBelow(*k);
}

void stopAllClips(DisplayObject& root) { MovieClip::stopAllBelow(root); }

// The script is kept by frame and read when that frame's actions run. Set on the current frame
// before the clip's turn, it runs in that turn; set after the frame's actions have run, it waits
// until the frame is entered again.
void MovieClip::addFrameScript(int frame, FrameAction fn) {
  if (frame < 1 || frame > totalFrames()) {
    Trace::warning(clipLabel(*this) + ": frame script for frame " + std::to_string(frame) + " is outside 1.." +
                   std::to_string(totalFrames()) + "; ignored");
    return;
  }
  scripts_[frame - 1] = std::move(fn);
}

// --- placements

DisplayObjectPtr buildPlacement(const MovieClip& host, const FramePlacement& p) {
  DisplayObjectPtr obj;
  if (p.factory && g_buildDepth >= kMaxBuildDepth) {
    Trace::error(clipLabel(host) + ": placements nested more than " + std::to_string(kMaxBuildDepth) +
                 " deep (a symbol that holds itself?); \"" + p.name + "\" not built");
  } else if (p.factory) {
    // A factory may construct a clip, whose constructor builds its own frame 1 and comes back
    // here, so this counter measures real nesting. Both catch clauses swallow the exception, which
    // lets the decrement below run on each path.
    ++g_buildDepth;
    try {
      obj = p.factory();
    } catch (const std::exception& ex) {
      Trace::error(clipLabel(host) + ": placing \"" + p.name + "\" failed: " + ex.what());
    } catch (...) {
      Trace::error(clipLabel(host) + ": placing \"" + p.name + "\" failed");
    }
    --g_buildDepth;
  }
  if (!obj) return nullptr;
  if (!p.name.empty()) obj->setName(p.name);
  applyPlacement(*obj, p);
  return obj;
}

void MovieClip::syncPlacements() {
  if (!timeline_) return;
  if (syncing_) {
    // A notice sent while building (an added-to-stage listener, say) jumped again: finish this
    // build, then build the frame the clip is on now.
    resync_ = true;
    return;
  }
  // Holds the clip alive while notices run, since a listener may drop the last outside reference.
  // During construction no owner exists yet and this is null.
  std::shared_ptr<EventDispatcher> keep = weak_from_this().lock();
  syncing_ = true;
  int rounds = 0;
  do {
    resync_ = false;
    syncOnce(currentFrame_);
  } while (resync_ && ++rounds < kMaxResync);
  if (resync_) Trace::warning(clipLabel(*this) + ": frame keeps changing while it is built; left as it is");
  resync_ = false;
  syncing_ = false;
}

// Moves placed_ from the old frame to this one by comparing depth and id. The raw pointers to
// placements stay valid because the clip holds its timeline, which is const once shared.
void MovieClip::syncOnce(int frame) {
  const TimelineFrame* tf = timeline_->frame(frame);
  if (!tf) return;
  // The placements of the new frame, one per depth (the first wins), in depth order.
  std::vector<const FramePlacement*> wanted;
  for (const auto& p : tf->placements) {
    bool dup = std::any_of(wanted.begin(), wanted.end(), [&](const FramePlacement* w) { return w->depth == p.depth; });
    if (!dup) wanted.push_back(&p);
  }
  std::stable_sort(wanted.begin(), wanted.end(),
                   [](const FramePlacement* a, const FramePlacement* b) { return a->depth < b->depth; });
  auto isWanted = [&](const Placed& rec) {
    return std::any_of(wanted.begin(), wanted.end(), [&](const FramePlacement* p) {
      return p->depth == rec.depth && p->placementId == rec.placementId;
    });
  };

  // 1. Remove what the new frame does not hold.
  std::vector<DisplayObjectPtr> leaving;
  // Records are erased first and the objects removed afterwards from a separate list of strong
  // references, so notices sent by a removal never meet a half-walked placed_. An object that code
  // has moved to another parent loses its record but is left where it is.
  for (auto it = placed_.begin(); it != placed_.end();) {
    if (isWanted(*it)) {
      ++it;
      continue;
    }
    if (auto obj = it->object.lock(); obj && obj->parent() == this) leaving.push_back(obj);
    it = placed_.erase(it);
  }
  for (auto& obj : leaving) {
    if (obj->parent() != this) continue;  // a notice moved it meanwhile
    // Discarding comes before removal, so the clip is already marked dead when removal notices go
    // out.
    if (auto* mc = dynamic_cast<MovieClip*>(obj.get())) mc->discard();
    removeChild(obj.get());
  }
  if (resync_) return;  // a notice sent the clip elsewhere: build that frame instead

  // 2. Keep what stays, create what is new.
  for (const FramePlacement* p : wanted) {
    if (resync_) return;
    auto rec = std::find_if(placed_.begin(), placed_.end(), [&](const Placed& r) {
      return r.depth == p->depth && r.placementId == p->placementId;
    });
    if (rec != placed_.end()) {
      // Compares the old placement with the new one, not with the object. If code moved a child to
      // x 50 while both frames say 10, it stays at 50; when a later frame says 12, the whole look
      // is applied again.
      if (!rec->applied->sameLook(*p)) {
        if (auto obj = rec->object.lock(); obj && obj->parent() == this) applyPlacement(*obj, *p);
      }
      rec->applied = p;
      continue;
    }
    DisplayObjectPtr obj = buildPlacement(*this, *p);
    // Recorded even when nothing could be made, so it is not tried again on every frame.
    auto pos = std::find_if(placed_.begin(), placed_.end(), [&](const Placed& r) { return r.depth > p->depth; });
    pos = placed_.insert(pos, Placed{p->depth, p->placementId, obj, p});
    if (!obj) continue;
    // Just above the nearest timeline child below, else just below the nearest one above.
    int index = -1;
    // Starts at the record just before the new one and goes down, skipping those whose object is
    // gone or has another parent. Say depth 1 is at child index 0, a child added by code at 1 and
    // depth 5 at 2: a new depth 3 goes in at index 1. With no timeline neighbour on either side,
    // the object goes to index 0, beneath the children added by code.
    for (auto below = std::make_reverse_iterator(pos); below != placed_.rend(); ++below) {
      auto o = below->object.lock();
      if (o && o->parent() == this) {
        index = getChildIndex(o.get()) + 1;
        break;
      }
    }
    if (index < 0) {
      index = 0;
      for (auto above = std::next(pos); above != placed_.end(); ++above) {
        auto o = above->object.lock();
        if (o && o->parent() == this) {
          index = getChildIndex(o.get());
          break;
        }
      }
    }
    addChildAt(obj, index);
  }
}

// During a walk the clip may be running its own action, so a strong reference is parked. Outside a
// walk nothing is parked, and the clip lives only as long as its other owners hold it.
void MovieClip::discard() {
  discarded_ = true;
  entryDue_ = false;
  playing_ = false;
  if (g_walkDepth > 0) graveyard().push_back(shared());
}

// --- the clips phase

bool MovieClip::canRunActions() const {
  if (!stage()) return false;
  for (const DisplayObject* o = this; o; o = o->parent()) {
    if (auto* mc = asClip(*o); mc && mc->discarded_) return false;
  }
  return true;
}

void MovieClip::runDueActions() {
  for (int chain = 0; entryDue_ && chain < kMaxChainedEntries; ++chain) {
    // Cleared before the actions run, so that a jump made by one of them sets it again and the
    // outer loop takes the new frame. If the limit is reached the flag stays set, and the clip's
    // next turn goes on from there.
    entryDue_ = false;
    // Held fixed for this pass: after an action jumps, the remaining actions still come from the
    // frame being run, not from the new one.
    int frame = currentFrame_;
    const TimelineFrame* tf = timeline_ ? timeline_->frame(frame) : nullptr;
    size_t count = tf ? tf->actions.size() : 0;
    for (size_t i = 0; i <= count; ++i) {
      // Asked again before each action, as the one before may have taken the clip or a host off
      // the stage. The rest of this frame's actions are then dropped.
      if (!canRunActions()) return;
      // The instance's own script comes after the timeline's actions.
      FrameAction action = i < count ? tf->actions[i] : scripts_[frame - 1];
      if (!action) continue;
      try {
        action(*this);
      } catch (const std::exception& ex) {
        Trace::error(clipLabel(*this) + ": action on frame " + std::to_string(frame) + " failed: " + ex.what());
      } catch (...) {
        Trace::error(clipLabel(*this) + ": action on frame " + std::to_string(frame) + " failed");
      }
    }
  }
}

void MovieClip::takeTurn() {
  if (discarded_) return;
  // Due actions use up the turn in place of an advance. In a 3-frame clip, frame 3 is followed by
  // 1, and that entry's actions run in this same turn.
  if (!entryDue_ && playing_ && totalFrames() > 1) {
    int next = currentFrame_ >= totalFrames() ? 1 : currentFrame_ + 1;
    enterFrame(next);
  }
  if (entryDue_) runDueActions();
}

void MovieClip::visit(DisplayObjectContainer& container, Stage& stage) {
  // The containers among the children as they are now (only they take turns or hold clips); a
  // turn may change the list.
  std::vector<DisplayObjectPtr> kids;
  for (const auto& k : container.children())
    if (k->isContainer()) kids.push_back(k);
  for (auto& k : kids) {
    // An earlier sibling's turn may have removed or moved this child since the list was copied.
    // The same test follows the child's own turn, so the walk does not go down into something that
    // has just left.
    if (k->parent() != &container || k->stage() != &stage) continue;
    if (auto* mc = asClip(*k)) {
      if (mc->discarded_) continue;
      mc->takeTurn();
      if (mc->discarded_ || k->parent() != &container || k->stage() != &stage) continue;
    }
    // The child's list is read only now, after its turn, so clips its new frame has just placed
    // take their first turn in this same walk.
    visit(static_cast<DisplayObjectContainer&>(*k), stage);
  }
}

void MovieClip::advanceAll(Stage& stage) {
  // Only the outermost walk may free clips; an advanceAll called from inside an action must leave
  // alone what the outer walk is still using.
  if (g_walkDepth == 0) releaseDiscarded();
  std::shared_ptr<EventDispatcher> keep = stage.weak_from_this().lock();
  ++g_walkDepth;
  try {
    visit(stage, stage);
  } catch (...) {
    --g_walkDepth;
    throw;
  }
  --g_walkDepth;
}

void MovieClip::releaseDiscarded() {
  if (g_walkDepth > 0) return;
  std::vector<DisplayObjectPtr> dead;
  // Swapped out first, so the list being emptied is not the one that a destructor could add to.
  dead.swap(graveyard());
  dead.clear();  // destructors may discard more; those go in the fresh list
}

}  // namespace vintrel::platform

#pragma once
// Frame-animated clips.
//
// A Timeline is the shared, read-only definition of a clip symbol: its frame count, its labels
// and, per frame, the placed objects and the frame actions. The library loader (or a content
// class) builds one Timeline per symbol and every MovieClip instance of the symbol shares it.
//
// Timeline rules:
// - Frames are numbered from 1. Jumps clamp to 1..totalFrames; an unknown label does nothing but
//   write a trace line. A label text that names no label but is a whole number is used as a frame
//   number, so "3" and 3 go to the same frame when no label is called "3".
// - A clip is playing or halted. In the clips phase of each tick a playing clip advances one
//   frame; after the last frame it goes on at frame 1. A one-frame clip has nowhere to go and is
//   never entered again by playing.
// - Entering a frame (by advancing, by wrapping to frame 1, by a jump, or by construction at
//   frame 1) builds that frame's placements at once, so named placed children are reachable by
//   getChildByName as soon as the jump (or the constructor) returns, and makes the frame's actions
//   due. Due actions run once, at the clip's next turn in the clips phase: in the same tick when
//   the entry happened before that turn (a clip created or sent to a frame by input, a timer, or
//   its host's frame; nested clips take their turn after their host), otherwise in the next tick.
//   A turn that runs due actions takes the place of the advance, so every frame entered is shown
//   at least once. A jump made by a frame's own actions is run in the same turn (its actions run
//   after the rest of the current frame's actions), up to kMaxChainedEntries entries per turn; a
//   longer chain goes on in the next tick rather than hanging the loop.
// - A halted clip does not advance and so enters no frames by itself. stop() does not take back
//   the actions of a frame already entered (a clip that halts in its constructor still runs its
//   frame-1 actions at its first turn); stopAll() does: it halts this clip and every clip below
//   it, depth first, and none of them runs any action until a later jump or play enters a frame.
// - A jump to the frame the clip is on only sets it playing (or halted): no rebuild, no actions.
// - Placements are keyed by depth and placement id. An object lives on across consecutive frames
//   that hold the same key; its transform and appearance follow the timeline only where the
//   placement's values change between frames (so a child moved by code keeps its place while the
//   art holds it still). An object whose key the new frame does not hold is removed; a clip so
//   removed is discarded: it never runs anything again, its frame actions stop after the action
//   that is running, and it is released after the tick. A nested clip starts at frame 1, playing,
//   and its frame-1 actions run at its first turn.
// - Host and nested timelines are independent: a halted host's nested clips go on playing.
// - Only clips in the stage's tree advance, in tree order (parent before children, children from
//   the bottom up); clips off the stage wait, with their due actions kept, until they are added.
// - Children added by code are left alone by the timeline; timeline children keep depth order
//   among themselves.
// - A frame action that throws is caught with a trace line; the next action still runs.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"

namespace vintrel::platform {

class MovieClip;
class Stage;

using FrameAction = std::function<void(MovieClip&)>;

// One object placed on one frame.
struct FramePlacement {
  int depth = 0;
  // With the depth, identifies the instance: consecutive frames with the same depth and id show
  // the same object.
  int placementId = 0;
  std::string name;  // instance name, reachable by getChildByName
  std::function<DisplayObjectPtr()> factory;
  // The transform: a matrix (decomposed into x, y, scale and rotation; skew is not kept) or the
  // separate values.
  std::optional<Matrix> matrix;
  double x = 0, y = 0, scaleX = 1, scaleY = 1, rotation = 0;
  ColorTransform colorTransform;
  double alpha = 1;
  BlendMode blendMode = BlendMode::Normal;
  std::vector<Filter> filters;

  // Same transform and appearance (the factory and name are not compared).
  bool sameLook(const FramePlacement& o) const;
};

struct FrameLabel {
  std::string name;
  int frame = 1;
  bool operator==(const FrameLabel&) const = default;
};

struct TimelineFrame {
  std::vector<FramePlacement> placements;
  std::vector<FrameAction> actions;
};

class Timeline {
 public:
  explicit Timeline(int totalFrames = 1);

  int totalFrames() const { return static_cast<int>(frames_.size()); }

  // Building (before the timeline is shared). Out-of-range frames are refused with a trace line.
  bool addLabel(std::string name, int frame);
  bool addPlacement(int frame, FramePlacement placement);
  // The same placement on every frame from first to last (one instance across them).
  bool addPlacementSpan(int first, int last, const FramePlacement& placement);
  bool addAction(int frame, FrameAction action);
  // Room for `count` placements on a frame, so that adding them moves none; nothing out of range.
  void reservePlacements(int frame, std::size_t count);

  // Null when out of range.
  const TimelineFrame* frame(int n) const;
  // Labels in frame order (labels on one frame in the order added).
  const std::vector<FrameLabel>& labels() const { return labels_; }
  // 0 when no label has the name (the first label of that name wins).
  int frameOfLabel(std::string_view name) const;
  // The label whose span holds the frame (the last label at or before it); null when none.
  const FrameLabel* labelSpanning(int frame) const;
  // The label on exactly this frame; null when none.
  const FrameLabel* labelOn(int frame) const;

 private:
  std::vector<TimelineFrame> frames_;
  std::vector<FrameLabel> labels_;
};

using TimelinePtr = std::shared_ptr<const Timeline>;

class MovieClip : public Sprite {
 public:
  static constexpr int kMaxChainedEntries = 32;

  // A one-frame clip without placements.
  MovieClip();
  // Builds frame 1's placements at once; frame 1's actions run at the first turn.
  explicit MovieClip(TimelinePtr timeline);
  ~MovieClip() override;

  static std::shared_ptr<MovieClip> create(TimelinePtr timeline = nullptr) {
    return std::make_shared<MovieClip>(std::move(timeline));
  }

  const TimelinePtr& timeline() const { return timeline_; }
  int totalFrames() const { return timeline_ ? timeline_->totalFrames() : 1; }
  int currentFrame() const { return currentFrame_; }
  // The label whose span holds the current frame; empty when none.
  std::string currentLabel() const;
  // The label on the current frame itself; empty when none.
  std::string currentFrameLabel() const;
  std::vector<FrameLabel> currentLabels() const;
  bool isPlaying() const { return playing_; }

  void play() { playing_ = true; }
  void stop() { playing_ = false; }
  void gotoAndPlay(int frame);
  void gotoAndPlay(std::string_view label);
  void gotoAndStop(int frame);
  void gotoAndStop(std::string_view label);
  // One frame on (back) and halt; no wrap at either end.
  void nextFrame();
  void prevFrame();
  // Halts this clip and every clip below it, depth first, and drops their due actions.
  void stopAll();

  // Code attached to a frame of this instance at run time; it runs after the timeline's own
  // actions of that frame. A second call for a frame replaces the first; an empty fn removes it.
  void addFrameScript(int frame, FrameAction fn);

  // The frame a label (or number text) stands for; 0 when it names none.
  int frameOf(std::string_view labelOrNumber) const;
  // Actions of the current frame are waiting for the clip's turn.
  bool hasDueActions() const { return entryDue_; }
  // Removed by its host's timeline; it never runs anything again.
  bool isDiscarded() const { return discarded_; }

  // The clips phase: every clip in the stage's tree takes its turn, parent before children.
  static void advanceAll(Stage& stage);
  // Frees the clips discarded during clips phases (the frame loop calls this at the end of the
  // tick; advanceAll also frees what an earlier phase left).
  static void releaseDiscarded();

 private:
  void goTo(int frame, bool play);
  void enterFrame(int frame);
  void syncPlacements();
  void syncOnce(int frame);
  void takeTurn();
  void runDueActions();
  bool canRunActions() const;
  void discard();
  static void visit(DisplayObjectContainer& container, Stage& stage);
  static void stopAllBelow(DisplayObject& obj);
  friend void stopAllClips(DisplayObject& root);

  struct Placed {
    int depth;
    int placementId;
    std::weak_ptr<DisplayObject> object;
    const FramePlacement* applied;
  };

  TimelinePtr timeline_;
  int currentFrame_ = 1;
  bool playing_ = true;
  bool entryDue_ = true;
  bool discarded_ = false;
  bool syncing_ = false;
  bool resync_ = false;
  std::vector<Placed> placed_;  // in depth order
  std::vector<FrameAction> scripts_;
};

// Halts every clip in the subtree (root included), depth first; see MovieClip::stopAll.
void stopAllClips(DisplayObject& root);

}  // namespace vintrel::platform

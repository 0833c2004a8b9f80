#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/frame_loop.h"
#include "platform/input_events.h"
#include "platform/movie_clip.h"
#include "platform/stage.h"
#include "platform/trace.h"

using namespace vintrel::platform;

namespace {
using Log = std::vector<std::string>;

// A timeline whose every frame logs "<tag><frame>".
std::shared_ptr<Timeline> loggingTimeline(int frames, Log& log, const std::string& tag) {
  auto t = std::make_shared<Timeline>(frames);
  for (int f = 1; f <= frames; ++f) t->addAction(f, [&log, tag, f](MovieClip&) { log.push_back(tag + std::to_string(f)); });
  return t;
}

FramePlacement placement(int depth, int id, std::string name, std::function<DisplayObjectPtr()> factory) {
  FramePlacement p;
  p.depth = depth;
  p.placementId = id;
  p.name = std::move(name);
  p.factory = std::move(factory);
  return p;
}

struct ClipFixture : ::testing::Test {
  ManualClock clock;
  std::shared_ptr<Stage> stage = std::make_shared<Stage>(1280, 752);
  FrameLoop loop{clock, *stage};
  Log log;
  void frames(int n) { loop.runHeadless(n); }
  Log take() {
    Log out;
    out.swap(log);
    return out;
  }
};
}  // namespace

TEST_F(ClipFixture, PlaysOneFramePerTickRunsEachEntryOnceAndWraps) {
  auto clip = MovieClip::create(loggingTimeline(3, log, "f"));
  // Nothing runs at construction, nor while the clip is off the stage.
  frames(2);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(clip->currentFrame(), 1);
  stage->addChild(clip);
  std::vector<int> seen;
  for (int i = 0; i < 5; ++i) {
    frames(1);
    seen.push_back(clip->currentFrame());
  }
  EXPECT_EQ(take(), (Log{"f1", "f2", "f3", "f1", "f2"}));
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 1, 2}));

  // A one-frame clip that plays is never entered again.
  auto single = MovieClip::create(loggingTimeline(1, log, "s"));
  stage->addChild(single);
  frames(3);
  EXPECT_EQ(std::count(log.begin(), log.end(), "s1"), 1);
}

TEST_F(ClipFixture, HaltedClipRunsNothingAndAJumpToTheCurrentFrameOnlyPlays) {
  auto t = loggingTimeline(4, log, "f");
  t->addAction(2, [](MovieClip& c) { c.stop(); });
  auto clip = MovieClip::create(t);
  stage->addChild(clip);
  frames(5);
  EXPECT_EQ(take(), (Log{"f1", "f2"}));
  EXPECT_FALSE(clip->isPlaying());
  EXPECT_EQ(clip->currentFrame(), 2);

  // Going to the frame it is on: playing again, frame 2 is not entered a second time.
  clip->gotoAndPlay(2);
  EXPECT_FALSE(clip->hasDueActions());
  frames(1);
  EXPECT_EQ(take(), (Log{"f3"}));
  clip->gotoAndStop(3);
  frames(2);
  EXPECT_TRUE(log.empty());
  // A jump to another frame enters it: its actions run once, at the next turn, in place of the advance.
  clip->gotoAndPlay(1);
  frames(1);
  EXPECT_EQ(clip->currentFrame(), 1);
  frames(1);
  EXPECT_EQ(take(), (Log{"f1", "f2"}));
}

TEST_F(ClipFixture, JumpsFromFrameActionsRunInTheSameTurnWithoutHanging) {
  auto t = loggingTimeline(4, log, "f");
  t->addAction(3, [](MovieClip& c) { c.gotoAndPlay(1); });
  auto clip = MovieClip::create(t);
  stage->addChild(clip);
  frames(4);
  EXPECT_EQ(take(), (Log{"f1", "f2", "f3", "f1", "f2"}));

  // Two frames that send each other back and forth: bounded per tick, the loop goes on.
  auto ping = std::make_shared<Timeline>(2);
  int entries = 0;
  ping->addAction(1, [&](MovieClip& c) {
    ++entries;
    c.gotoAndPlay(2);
  });
  ping->addAction(2, [&](MovieClip& c) {
    ++entries;
    c.gotoAndPlay(1);
  });
  auto pingClip = MovieClip::create(ping);
  stage->addChild(pingClip);
  frames(2);
  EXPECT_EQ(entries, 2 * MovieClip::kMaxChainedEntries);
}

TEST_F(ClipFixture, LabelsClampingAndUnknownLabels) {
  auto t = std::make_shared<Timeline>(6);
  t->addLabel("a", 2);
  t->addLabel("b", 4);
  t->addLabel("b2", 4);
  t->addLabel("7", 6);
  auto clip = MovieClip::create(t);
  clip->stop();
  struct Row {
    int frame;
    const char* label;
    const char* frameLabel;
  };
  for (const Row& r : {Row{1, "", ""}, Row{2, "a", "a"}, Row{3, "a", ""}, Row{4, "b", "b"}, Row{5, "b", ""},
                       Row{6, "7", "7"}}) {
    clip->gotoAndStop(r.frame);
    EXPECT_EQ(clip->currentLabel(), r.label) << r.frame;
    EXPECT_EQ(clip->currentFrameLabel(), r.frameLabel) << r.frame;
  }
  EXPECT_EQ(clip->currentLabels().size(), 4u);

  struct Jump {
    std::string target;
    int frame;
  };
  for (const Jump& j : {Jump{"b", 4}, Jump{"b2", 4}, Jump{"3", 3}, Jump{"7", 6}, Jump{"99", 6}, Jump{"-2", 1}}) {
    clip->gotoAndStop(j.target);
    EXPECT_EQ(clip->currentFrame(), j.frame) << j.target;
  }
  clip->gotoAndStop(99);
  EXPECT_EQ(clip->currentFrame(), 6);
  clip->gotoAndPlay(0);
  EXPECT_EQ(clip->currentFrame(), 1);
  EXPECT_TRUE(clip->isPlaying());

  clip->setName("Dado");
  clip->gotoAndStop(3);
  TraceCapture trace;
  clip->gotoAndStop("nowhere");
  clip->gotoAndPlay("");
  EXPECT_EQ(clip->currentFrame(), 3);
  EXPECT_FALSE(clip->isPlaying());
  ASSERT_EQ(trace.lines().size(), 2u);
  EXPECT_EQ(trace.lines()[0].text, "MovieClip \"Dado\": frame label \"nowhere\" not found");
}

TEST_F(ClipFixture, NestedClipsLiveWithTheirPlacementAndStartAfresh) {
  // Host: frames 1-2 hold nested placement (depth 1, id 1); frame 3 holds a new placement at the
  // same depth (id 2); frame 4 holds nothing. The nested clip loops over 3 frames and logs.
  int made = 0;
  auto nested = loggingTimeline(3, log, "n");
  auto makeNested = [&, nested] {
    ++made;
    return MovieClip::create(nested);
  };
  auto host = std::make_shared<Timeline>(4);
  host->addPlacementSpan(1, 2, placement(1, 1, "inner", makeNested));
  host->addPlacement(3, placement(1, 2, "inner", makeNested));
  auto clip = MovieClip::create(host);
  clip->stop();
  stage->addChild(clip);
  auto first = std::dynamic_pointer_cast<MovieClip>(clip->getChildByName("inner"));
  ASSERT_TRUE(first);
  frames(2);
  EXPECT_EQ(take(), (Log{"n1", "n2"}));  // a halted host does not halt its nested clips

  clip->gotoAndStop(2);  // same placement: the same instance goes on with its own timeline
  frames(1);
  EXPECT_EQ(clip->getChildByName("inner"), first);
  EXPECT_EQ(take(), (Log{"n3"}));
  EXPECT_EQ(made, 1);

  clip->gotoAndStop(3);  // a new placement: the old one is discarded, a new one starts at frame 1
  EXPECT_TRUE(first->isDiscarded());
  EXPECT_EQ(first->parent(), nullptr);
  auto second = std::dynamic_pointer_cast<MovieClip>(clip->getChildByName("inner"));
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->currentFrame(), 1);
  frames(2);
  EXPECT_EQ(take(), (Log{"n1", "n2"}));

  clip->gotoAndStop(4);
  EXPECT_EQ(clip->numChildren(), 0);
  EXPECT_TRUE(second->isDiscarded());
  clip->gotoAndStop(1);  // back on the first frames: a third, fresh instance
  frames(1);
  EXPECT_EQ(take(), (Log{"n1"}));
  EXPECT_EQ(made, 3);
  // The discarded ones never run again, even if someone puts them back on the stage.
  stage->addChild(first);
  frames(2);
  EXPECT_EQ(take(), (Log{"n2", "n3"}));
}

TEST_F(ClipFixture, NestedClipOnAFrameTheHostAdvancesToRunsItsFrameOneInThatTick) {
  auto nested = loggingTimeline(2, log, "n");
  auto host = loggingTimeline(3, log, "h");
  host->addPlacement(2, placement(1, 1, "inner", [nested] { return MovieClip::create(nested); }));
  // A nested clip that halts does not halt its host.
  nested->addAction(1, [](MovieClip& c) { c.stop(); });
  auto clip = MovieClip::create(host);
  stage->addChild(clip);
  frames(4);
  EXPECT_EQ(take(), (Log{"h1", "h2", "n1", "h3", "h1"}));
}

TEST_F(ClipFixture, ClipDiscardedDuringItsOwnActionsStopsAndIsFreedAfterTheTick) {
  // The nested clip reports its end with a bubbling event; the host's listener sends the host to
  // another frame, which discards the sender while its frame actions are still running.
  auto nested = std::make_shared<Timeline>(2);
  nested->addAction(1, [this](MovieClip& c) {
    log.push_back("end");
    c.stop();
    c.dispatchEvent(Event("vintrelAnimComplete", true));
  });
  nested->addAction(1, [this](MovieClip&) { log.push_back("next action"); });
  auto inner = std::make_shared<Timeline>(1);
  inner->addAction(1, [this](MovieClip&) { log.push_back("grandchild"); });
  nested->addPlacement(1, placement(1, 1, "deep", [inner] { return MovieClip::create(inner); }));
  auto host = std::make_shared<Timeline>(2);
  host->addPlacement(1, placement(1, 1, "oneShot", [nested] { return MovieClip::create(nested); }));
  auto clip = MovieClip::create(host);
  clip->stop();
  clip->on("vintrelAnimComplete", [&](Event&) { clip->gotoAndStop(2); });
  stage->addChild(clip);

  std::weak_ptr<DisplayObject> sender = clip->getChildByName("oneShot");
  bool aliveInTick = false;
  loop.addHook(TickPhase::Render, [&] { aliveInTick = !sender.expired(); });
  frames(1);
  EXPECT_EQ(take(), (Log{"end"}));  // neither the rest of its frame nor its own nested clip ran
  EXPECT_TRUE(aliveInTick);
  EXPECT_TRUE(sender.expired());
  EXPECT_EQ(clip->currentFrame(), 2);
  EXPECT_EQ(clip->numChildren(), 0);
}

TEST_F(ClipFixture, StopAllHaltsTheWholeSubtreeAndDropsDueActions) {
  auto leaf = loggingTimeline(3, log, "leaf");
  auto mid = loggingTimeline(3, log, "mid");
  mid->addPlacementSpan(1, 3, placement(1, 1, "leaf", [leaf] { return MovieClip::create(leaf); }));
  auto top = loggingTimeline(3, log, "top");
  top->addPlacementSpan(1, 2, placement(1, 1, "mid", [mid] { return MovieClip::create(mid); }));
  top->addPlacement(3, placement(1, 2, "mid", [mid] { return MovieClip::create(mid); }));
  auto holder = Sprite::create();  // stopAllClips also walks plain containers
  auto clip = MovieClip::create(top);
  holder->addChild(clip);
  stage->addChild(holder);
  frames(1);
  EXPECT_EQ(take(), (Log{"top1", "mid1", "leaf1"}));

  // Sent to a frame with a new nested clip, then halted at once (a cached redraw): nothing runs,
  // neither the entered frame nor the new clips' frame 1.
  clip->gotoAndStop(3);
  stopAllClips(*holder);
  frames(3);
  EXPECT_TRUE(log.empty());
  auto newMid = std::dynamic_pointer_cast<MovieClip>(clip->getChildByName("mid"));
  auto newLeaf = std::dynamic_pointer_cast<MovieClip>(newMid->getChildByName("leaf"));
  EXPECT_FALSE(clip->isPlaying());
  EXPECT_FALSE(newMid->isPlaying());
  EXPECT_FALSE(newLeaf->isPlaying());
  EXPECT_EQ(newLeaf->currentFrame(), 1);

  // Playing again resumes each clip on its own.
  newLeaf->play();
  frames(1);
  EXPECT_EQ(take(), (Log{"leaf2"}));
  clip->stopAll();
  frames(1);
  EXPECT_TRUE(log.empty());
}

TEST_F(ClipFixture, ConstructorHaltStillRunsFrameOneAndFrameScriptsFollowTheTimeline) {
  // A content class that halts in its constructor and attaches code to frames.
  struct Halting : MovieClip {
    Log& log;
    Halting(TimelinePtr t, Log& l) : MovieClip(std::move(t)), log(l) {
      stop();
      addFrameScript(1, [this](MovieClip&) { log.push_back("script1"); });
      addFrameScript(2, [this](MovieClip&) { log.push_back("replaced"); });
      addFrameScript(2, [this](MovieClip&) { log.push_back("script2"); });
    }
  };
  TraceCapture trace;
  auto clip = std::make_shared<Halting>(loggingTimeline(2, log, "f"), log);
  clip->addFrameScript(3, [](MovieClip&) {});
  EXPECT_EQ(trace.lines().size(), 1u);
  stage->addChild(clip);
  frames(2);
  EXPECT_EQ(take(), (Log{"f1", "script1"}));
  clip->play();
  frames(1);
  EXPECT_EQ(take(), (Log{"f2", "script2"}));
  clip->stop();

  // A frame action that throws is reported; the next one still runs.
  auto t = std::make_shared<Timeline>(1);
  t->addAction(1, [](MovieClip&) { throw std::runtime_error("broken"); });
  t->addAction(1, [this](MovieClip&) { log.push_back("next"); });
  stage->addChild(MovieClip::create(t));
  frames(1);
  EXPECT_EQ(take(), (Log{"next"}));
  EXPECT_TRUE(trace.contains("MovieClip: action on frame 1 failed: broken"));
}

TEST_F(ClipFixture, PlacedChildrenAreNamedOrderedAndKeepCodeChanges) {
  auto t = std::make_shared<Timeline>(3);
  FramePlacement back = placement(1, 1, "back", [] { return Shape::create(); });
  FramePlacement front = placement(5, 1, "front", [] { return Shape::create(); });
  front.x = 10;
  front.alpha = 0.5;
  front.blendMode = BlendMode::Multiply;
  t->addPlacementSpan(1, 3, back);
  t->addPlacementSpan(1, 2, front);
  FramePlacement moved = front;
  moved.matrix = Matrix{-2, 0, 0, 2, 40, 50};  // mirrored, scaled
  t->addPlacement(3, moved);
  FramePlacement middle = placement(3, 1, "middle", [] { return Shape::create(); });
  t->addPlacement(2, middle);
  t->addPlacement(2, placement(3, 9, "duplicateDepth", [] { return Shape::create(); }));
  t->addPlacement(2, placement(4, 1, "broken", [] { return DisplayObjectPtr(); }));

  auto clip = MovieClip::create(t);
  clip->stop();
  auto f = clip->getChildByName("front");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->x(), 10);
  EXPECT_EQ(f->alpha(), 0.5);
  EXPECT_EQ(f->blendMode(), BlendMode::Multiply);
  auto byCode = Sprite::create();
  clip->addChild(byCode);
  f->setX(99);  // moved by code: kept while the art holds it still

  clip->gotoAndStop(2);
  ASSERT_EQ(clip->numChildren(), 4);
  EXPECT_EQ(clip->getChildAt(0)->name(), "back");
  EXPECT_EQ(clip->getChildAt(1)->name(), "middle");
  EXPECT_EQ(clip->getChildAt(2), f);
  EXPECT_EQ(clip->getChildAt(3), byCode);
  EXPECT_EQ(f->x(), 99);
  EXPECT_FALSE(clip->getChildByName("duplicateDepth"));

  clip->gotoAndStop(3);  // the art moves it: the timeline's values apply
  EXPECT_EQ(clip->getChildByName("front"), f);
  EXPECT_EQ(f->x(), 40);
  EXPECT_EQ(f->y(), 50);
  EXPECT_NEAR(f->localMatrix().a, -2, 1e-9);
  EXPECT_NEAR(f->localMatrix().d, 2, 1e-9);
  EXPECT_FALSE(clip->getChildByName("middle"));
  EXPECT_EQ(clip->getChildAt(clip->numChildren() - 1), byCode);
}

TEST_F(ClipFixture, AJumpSentByAPlacedChildsStageNoticeIsBuiltAfterTheCurrentOne) {
  auto t = std::make_shared<Timeline>(3);
  MovieClip* hostPtr = nullptr;
  t->addPlacement(2, placement(1, 1, "jumper", [&] {
    auto s = Sprite::create();
    s->on(StageEvent::ADDED_TO_STAGE, [&](Event&) { hostPtr->gotoAndStop(3); });
    return s;
  }));
  t->addPlacement(3, placement(1, 2, "target", [] { return Shape::create(); }));
  auto clip = MovieClip::create(t);
  hostPtr = clip.get();
  stage->addChild(clip);
  clip->gotoAndStop(2);
  EXPECT_EQ(clip->currentFrame(), 3);
  ASSERT_EQ(clip->numChildren(), 1);
  EXPECT_EQ(clip->getChildAt(0)->name(), "target");
}

TEST_F(ClipFixture, ASymbolThatPlacesItselfIsCutOffInsteadOfRecursingForEver) {
  auto t = std::make_shared<Timeline>(1);
  std::weak_ptr<const Timeline> self = t;
  t->addPlacement(1, placement(1, 1, "self", [self] { return MovieClip::create(self.lock()); }));
  TraceCapture trace;
  auto clip = MovieClip::create(t);
  int depth = 0;
  for (DisplayObjectPtr o = clip; o; o = std::static_pointer_cast<DisplayObjectContainer>(o)->getChildByName("self"))
    ++depth;
  EXPECT_EQ(depth, 65);
  EXPECT_TRUE(trace.containsSubstring("nested more than 64 deep"));
}

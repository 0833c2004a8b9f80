/*
 * The tests drive tweens through TweenCore, which passes each call to the back end selected by
 * name, and through the players that getTween returns. Time moves only when a test calls frames,
 * and the expected values rest on 40 frames per second: 10 frames are a quarter of a second.
 * Behaviour shared by lilt, surge and drift is tested in a loop over the names, while differences
 * have tests of their own. The main difference is reach: a lilt or surge player controls its own
 * tween, a drift player all tweens of its target.
 */
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "tween_fixture.h"

using namespace vintrel::tween;
using tween_test::TweenFixture;

namespace {

using CoreTest = TweenFixture;

const char* const kBackEnds[] = {"lilt", "surge", "drift"};

// The linear curve makes values easy to work out: a one-second tween from 0 to 100 stands at 25
// after 10 frames.
TweenParams linearTo(const std::string& name, double value, int* completed = nullptr) {
  TweenParams p;
  p.to(name, value);
  p.ease = ease::linear;
  // The lambda holds the pointer, not the number, so the counter must outlive the tween.
  if (completed) p.onComplete = [completed] { ++*completed; };
  return p;
}

}  // namespace

TEST_F(CoreTest, EngineIsChosenByNameAndOnlyByAKnownNewName) {
  EXPECT_EQ(TweenCore::engine(), "lilt");
  // Names are compared exactly: other case or a trailing space makes a name unknown, and the
  // engine in use stays.
  for (const char* other : {"", "LILT", "tweener", "lilt "}) {
    TweenCore::setEngine(other);
    EXPECT_EQ(TweenCore::engine(), "lilt") << other;
  }
  TweenCore::setEngine("drift");
  EXPECT_EQ(TweenCore::engine(), "drift");
  TweenProxy* drift = &TweenCore::backend();
  TweenCore::setEngine("drift");  // the current name keeps the back end itself
  EXPECT_EQ(&TweenCore::backend(), drift);
  TweenCore::setEngine("surge");
  EXPECT_EQ(TweenCore::engine(), "surge");
  TweenCore::setEngine("lilt");
  EXPECT_EQ(TweenCore::engine(), "lilt");
}

TEST_F(CoreTest, NeutralBaseDoesNothing) {
  TweenProxy base;
  auto s = sprite();
  EXPECT_EQ(base.name(), "");
  // Zero seconds is the strictest case, since a real back end would set x at once or on the next
  // frame.
  base.tween(s, 0, TweenParams{}.to("x", 5));
  EXPECT_EQ(base.getTween(s, 0, TweenParams{}.to("x", 5)), nullptr);
  EXPECT_EQ(base.getEase("quad", "easeOut"), nullptr);
  frames(1);
  EXPECT_EQ(s->x(), 0);
  TweenPlayer player;
  EXPECT_FALSE(player.playing());
}

TEST_F(CoreTest, EveryBackEndTweensToTheExactGoalAndKillsWithoutCompletion) {
  for (const char* name : kBackEnds) {
    SCOPED_TRACE(name);
    TweenCore::setEngine(name);
    auto s = sprite();
    int done = 0;
    TweenParams p;
    // Neither goal has an exact binary form, so the plain equality below holds only if the last
    // step lands on the goal itself, without a rounding error.
    p.to("x", 33.3).to("alpha", 0.2);
    p.ease = TweenCore::parseEase("quad:easeOut");
    ASSERT_EQ(p.ease, ease::quadOut);
    p.onComplete = [&] { ++done; };
    TweenCore::tween(s, 0.5, p);
    // Half a second is exactly 20 frames, so completion has to come on the last of them, not one
    // later.
    frames(20);
    EXPECT_EQ(s->x(), 33.3);
    EXPECT_EQ(s->alpha(), 0.2);
    EXPECT_EQ(done, 1);

    TweenCore::tween(s, 1, linearTo("y", 100, &done));
    frames(10);
    TweenCore::killTweensOf(s);
    // The killed tween had 30 frames left. After 50 more, y still stands at 25 and the counter
    // still shows only the first tween.
    frames(50);
    EXPECT_DOUBLE_EQ(s->y(), 25);
    EXPECT_EQ(done, 1);
  }
}

TEST_F(CoreTest, DefaultCurvesOfTheBackEnds) {
  const struct {
    const char* name;
    EaseFunction curve;
  } cases[] = {{"lilt", ease::quadOut}, {"surge", ease::quadOut}, {"drift", ease::expoOut}};
  for (const auto& c : cases) {
    TweenCore::setEngine(c.name);
    auto s = sprite();
    // No ease is set, so the back end must supply its own. After a quarter of the time quadOut
    // gives 43.75 and expoOut about 82.3, far enough apart to tell which one ran.
    TweenCore::tween(s, 1, TweenParams{}.to("x", 100));
    frames(10);
    EXPECT_DOUBLE_EQ(s->x(), c.curve(0.25, 0, 100, 1)) << c.name;
  }
}

TEST_F(CoreTest, ZeroSecondTweensEndInsideTheCallOnlyInLilt) {
  for (const char* name : kBackEnds) {
    SCOPED_TRACE(name);
    TweenCore::setEngine(name);
    const bool lilt = std::string(name) == "lilt";
    auto s = sprite();
    int done = 0;
    TweenCore::tween(s, 0, linearTo("x", 7, &done));
    // Code that starts a zero-second tween must expect the completion before the call returns in
    // lilt, but on the next frame in surge and drift.
    EXPECT_EQ(done, lilt ? 1 : 0);
    auto player = TweenCore::getTween(s, 0, linearTo("y", 8, &done));
    // The caller gets a player even when the tween has already ended inside the call.
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(done, lilt ? 2 : 0);
    frames(1);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(s->x(), 7);
    EXPECT_EQ(s->y(), 8);
  }
}

TEST_F(CoreTest, TimelinePlayersPauseResumeSkipAndDestroyTheirOwnTween) {
  // Drift is left out because pausing one of its players would stop the y tween as well.
  for (const char* name : {"lilt", "surge"}) {
    SCOPED_TRACE(name);
    TweenCore::setEngine(name);
    auto s = sprite();
    int done = 0, otherDone = 0;
    auto player = TweenCore::getTween(s, 1, linearTo("x", 100, &done));
    auto other = TweenCore::getTween(s, 1, linearTo("y", 100, &otherDone));
    EXPECT_TRUE(player->playing());
    frames(10);
    player->pause();
    EXPECT_FALSE(player->playing());
    frames(10);
    // The x tween ran for 10 of the 20 frames and the y tween for all of them, giving 25 and 50.
    EXPECT_DOUBLE_EQ(s->x(), 25);
    EXPECT_DOUBLE_EQ(s->y(), 50);  // the other tween of the target runs on
    player->resume();
    EXPECT_TRUE(player->playing());
    frames(10);
    EXPECT_DOUBLE_EQ(s->x(), 50);

    // skip while paused: at the goal, onComplete once.
    player->pause();
    player->skip();
    // The second skip finds the tween finished and must not run the completion again.
    player->skip();
    EXPECT_EQ(s->x(), 100);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(otherDone, 0);

    // destroy: where it stands, no completion.
    frames(4);
    // By now y has run for 34 of its 40 frames and stands at 85. The 20 frames that follow would
    // have been enough to finish it.
    other->destroy();
    const double y = s->y();
    frames(20);
    EXPECT_EQ(s->y(), y);
    EXPECT_LT(y, 100);
    EXPECT_EQ(otherDone, 0);
  }
}

TEST_F(CoreTest, AutoDestroyTakesThePlaceOfOnCompleteAndNeedsNoHandle) {
  for (const char* name : kBackEnds) {
    SCOPED_TRACE(name);
    TweenCore::setEngine(name);
    auto s = sprite();
    int done = 0;
    // The completion is set on purpose: with autoDestroy on, the counter must stay at 0.
    TweenParams p = linearTo("alpha", 0, &done);
    p.autoDestroy = true;
    // The returned shared pointer is a temporary that dies with this statement. That the weak
    // pointer has expired shows that the running tween does not keep its player alive.
    std::weak_ptr<TweenPlayer> weak = TweenCore::getTween(s, 0.25, p);  // the caller keeps nothing
    EXPECT_TRUE(weak.expired());
    frames(10);
    EXPECT_EQ(s->alpha(), 0);  // the tween ran on to its end by itself
    EXPECT_EQ(done, 0);

    // Kept, it destroys itself at the end; 0 seconds in lilt does so inside getTween.
    auto kept = TweenCore::getTween(s, 0, p);
    // Surge and drift need this frame to end a zero-second tween.
    frames(1);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(s->alpha(), 0);
    kept->skip();  // after destroy: nothing more happens
    EXPECT_EQ(done, 0);
  }
}

TEST_F(CoreTest, DriftPlayersReachEveryTweenOfTheirTarget) {
  TweenCore::setEngine("drift");
  auto s = sprite();
  auto elsewhere = sprite();
  int done = 0, otherDone = 0;
  std::vector<std::any> got;
  TweenParams p = linearTo("x", 100);
  // This completion takes the argument list, unlike the plain one in linearTo, so the test can see
  // what skip hands over.
  p.onComplete = [&](const TweenArgs& args) {
    ++done;
    got = args;
  };
  p.onCompleteParams = {std::string("layer")};
  auto player = TweenCore::getTween(s, 1, p);
  auto other = TweenCore::getTween(s, 1, linearTo("y", 100, &otherDone));
  // A tween on a second target shows that the reach of a drift player ends at its own target.
  TweenCore::tween(elsewhere, 1, linearTo("x", 100));
  EXPECT_TRUE(player->playing());
  frames(10);

  player->pause();  // pauses the y tween too
  EXPECT_FALSE(player->playing());
  EXPECT_TRUE(other->playing());  // its own flag is untouched
  frames(10);
  // Both tweens of s stopped at 25 although only one player was paused, while the other sprite
  // went on to 50.
  EXPECT_DOUBLE_EQ(s->x(), 25);
  EXPECT_DOUBLE_EQ(s->y(), 25);
  EXPECT_DOUBLE_EQ(elsewhere->x(), 50);
  player->resume();
  EXPECT_TRUE(player->playing());
  frames(10);
  EXPECT_DOUBLE_EQ(s->y(), 50);

  // skip removes every tween of the target, sets its own goals and completes with its params.
  player->skip();
  EXPECT_FALSE(player->playing());
  EXPECT_EQ(s->x(), 100);
  // The y tween is dropped where it stood, not finished: y stays at 50 and its completion does not
  // run.
  EXPECT_DOUBLE_EQ(s->y(), 50);
  EXPECT_EQ(done, 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(std::any_cast<std::string>(got[0]), "layer");
  frames(40);
  EXPECT_DOUBLE_EQ(s->y(), 50);
  EXPECT_EQ(otherDone, 0);

  // destroy of one player removes the other players' tweens of the target.
  auto a = TweenCore::getTween(s, 1, linearTo("x", 0, &done));
  auto b = TweenCore::getTween(s, 1, linearTo("y", 0, &otherDone));
  frames(4);
  a->destroy();
  EXPECT_FALSE(a->playing());
  frames(40);
  // Four frames are a tenth of a second, so x went from 100 to 90 and y from 50 to 45 before the
  // destroy stopped both.
  EXPECT_DOUBLE_EQ(s->x(), 90);
  EXPECT_DOUBLE_EQ(s->y(), 45);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(otherDone, 0);
  // The tween of b was removed by a, but b still knows its own goals: skip sets y to 0 and
  // completes.
  b->skip();
  EXPECT_EQ(s->y(), 0);
  EXPECT_EQ(otherDone, 1);
}

TEST_F(CoreTest, DriftSkipAppliesAutoAlphaToAlphaAndVisibility) {
  TweenCore::setEngine("drift");
  auto s = sprite();
  TweenParams p;
  p.autoAlpha = 0;
  // The second property has a name of no use to the test; next to it, scaleX must still reach its
  // goal.
  p.to("scaleX", 2).to("nothing", 1);
  auto player = TweenCore::getTween(s, 1, p);
  frames(3);
  // Skip sets the goals directly instead of running a last frame, so it has to derive the
  // visibility from alpha 0 itself.
  player->skip();
  EXPECT_EQ(s->alpha(), 0);
  EXPECT_FALSE(s->visible());
  EXPECT_EQ(s->scaleX(), 2);
}

TEST_F(CoreTest, AutoAlphaInEveryBackEnd) {
  for (const char* name : kBackEnds) {
    SCOPED_TRACE(name);
    TweenCore::setEngine(name);
    auto s = sprite();
    s->setAlpha(0);
    // The fade starts from a hidden sprite, and visibility must come on while alpha is still
    // rising, or the fade-in would not be seen.
    s->setVisible(false);
    TweenParams in;
    in.autoAlpha = 1;
    auto player = TweenCore::getTween(s, 0.5, in);
    frames(2);
    EXPECT_TRUE(s->visible());
    player->skip();
    EXPECT_EQ(s->alpha(), 1);
    TweenParams out;
    out.autoAlpha = 0;
    TweenCore::tween(s, 0.5, out);
    // Hiding belongs to the end of the fade-out, so the full half second has to pass before
    // visibility is checked.
    frames(20);
    EXPECT_EQ(s->alpha(), 0);
    EXPECT_FALSE(s->visible());
  }
}

TEST_F(CoreTest, ReplacedBackEndsTweensRunOn) {
  auto s = sprite();
  int done = 0;
  auto player = TweenCore::getTween(s, 0.5, linearTo("x", 10, &done));
  // The switch comes before the first frame, so the whole run of this lilt tween happens while
  // surge is selected.
  TweenCore::setEngine("surge");
  frames(20);
  EXPECT_EQ(s->x(), 10);
  EXPECT_EQ(done, 1);
  player->skip();  // a lilt player still works after the change; its tween has ended
  EXPECT_EQ(done, 1);
}

TEST_F(CoreTest, PlayersOfAGoneTargetAreHarmless) {
  for (const char* name : kBackEnds) {
    SCOPED_TRACE(name);
    TweenCore::setEngine(name);
    auto s = sprite();
    int done = 0;
    auto player = TweenCore::getTween(s, 1, linearTo("x", 10, &done));
    // This drops the test's own reference while the tween is under way. The calls on the player
    // must then cope with a target that no longer exists, and no completion may follow.
    s.reset();
    frames(2);
    player->pause();
    player->resume();
    player->destroy();
    frames(50);
    EXPECT_EQ(done, 0);
  }
}

TEST_F(CoreTest, AnObjectMadeWhereAGoneTargetWasIsAnotherTarget) {
  // Two owners of one address, one after the other: the drift player of the first must not reach
  // the tweens of the second.
  struct Probe {
    double v = 0;
  };
  // Static storage keeps the address fixed and lets the accessors below reach the value without a
  // capture.
  static Probe storage;
  auto withProperty = [](double goal, int* done) {
    TweenParams p = linearTo("v", goal, done);
    // Probe is not a display object, so the tween is given its own functions for reading and
    // writing v.
    p.property("v", [] { return storage.v; }, [](double x) { storage.v = x; });
    return p;
  };
  TweenCore::setEngine("drift");
  int firstDone = 0, secondDone = 0;
  // The empty deleter keeps the shared pointer from freeing static storage. Each shared pointer
  // made this way has a separate owner record, which is all that distinguishes the first target
  // from the second.
  auto first = std::shared_ptr<Probe>(&storage, [](Probe*) {});
  auto player = TweenCore::getTween(first, 1, withProperty(10, &firstDone));
  first.reset();
  auto second = std::shared_ptr<Probe>(&storage, [](Probe*) {});
  TweenCore::tween(second, 0.5, withProperty(20, &secondDone));
  // If targets were matched by address alone, this would remove the second tween as well: v would
  // stay at 0 and secondDone at 0.
  player->destroy();
  frames(20);
  EXPECT_EQ(storage.v, 20);
  EXPECT_EQ(secondDone, 1);
  EXPECT_EQ(firstDone, 0);
}

// The runtime as `vintrel --headless` starts it: tweens run on its frame loop.
#include <gtest/gtest.h>

#include "app/app_runtime.h"
#include "app/options.h"
#include "platform/display.h"
#include "platform/stage.h"
#include "platform/trace.h"
#include "player/tween/ease.h"
#include "player/tween/tween_core.h"

namespace {

using namespace vintrel;

// The member order matters: app is built from opts, and members are initialised in the order they
// are declared.
struct HeadlessRun {
  app::Options opts = [] {
    std::string error;
    std::vector<std::string> args = {"vintrel", "--headless"};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must stay unchanged until parseOptions
    // returns.
    for (auto& a : args) argv.push_back(a.data());
    auto parsed = app::parseOptions(static_cast<int>(argv.size()), argv.data(), error);
    EXPECT_TRUE(parsed) << error;
    // An ASSERT cannot be used in a lambda that returns a value, so a failed parse is recorded and
    // the run goes on with default options.
    return parsed.value_or(app::Options{});
  }();
  app::AppRuntime app{app::runtimeConfig(opts)};
  void frames(int n) {
    for (int i = 0; i < n; ++i) app.platform().step();
  }
};

tween::TweenParams linearTo(double x) {
  tween::TweenParams p;
  p.to("x", x);
  p.ease = tween::ease::linear;
  return p;
}

TEST(AppRuntime, TweensRunOnTheHeadlessFrameLoop) {
  platform::TraceCapture trace;
  HeadlessRun run;
  ASSERT_TRUE(run.app.platform().headless());
  EXPECT_TRUE(run.app.tweens().isCurrent());
  auto s = platform::Sprite::create();
  run.app.platform().stage().addChild(s);
  int done = 0;
  auto params = linearTo(100);
  params.onComplete = [&] { ++done; };
  tween::TweenCore::tween(s, 1, std::move(params));
  EXPECT_EQ(s->x(), 0);
  // Half of a tween of length 1 takes 20 frames, so 40 complete it; with the linear ease x is 100
  // * 20 / 40 = 50.
  run.frames(20);
  EXPECT_DOUBLE_EQ(s->x(), 50);
  EXPECT_EQ(done, 0);
  run.frames(20);
  EXPECT_DOUBLE_EQ(s->x(), 100);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(trace.contains("no frame loop"));
}

TEST(AppRuntime, TweenOfADestroyedTargetEndsWithoutTouchingIt) {
  HeadlessRun run;
  auto s = platform::Sprite::create();
  tween::TweenCore::tween(s, 1, linearTo(100));
  run.frames(10);
  std::weak_ptr<platform::Sprite> gone = s;
  s.reset();
  // Frames 11 to 50 run past the tween's end at 40, so both the missing target and the natural end
  // are covered.
  run.frames(40);
  EXPECT_TRUE(gone.expired());
  EXPECT_EQ(run.app.tweens().activeCount(), 0u);
}

TEST(AppRuntime, TheEngineIsCurrentOnlyWhileTheRunLasts) {
  {
    HeadlessRun run;
    // Compares addresses: the current engine must be this run's own object, not an equal one.
    EXPECT_EQ(&tween::TweenEngine::current(), &run.app.tweens());
  }
  EXPECT_FALSE(tween::TweenEngine::current().attached());
}

}  // namespace

#pragma once
// A frame loop on a manual clock with a tween engine made current.
#include <gtest/gtest.h>

#include <memory>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/frame_loop.h"
#include "platform/stage.h"
#include "player/tween/tween_core.h"
#include "player/tween/tween_engine.h"

namespace tween_test {

struct TweenFixture : ::testing::Test {
  vintrel::platform::ManualClock clock;
  std::shared_ptr<vintrel::platform::Stage> stage = std::make_shared<vintrel::platform::Stage>(1280, 752);
  vintrel::platform::FrameLoop loop{clock, *stage};
  vintrel::tween::TweenEngine engine{loop};

  TweenFixture() {
    engine.makeCurrent();
    vintrel::tween::TweenCore::reset();
  }
  ~TweenFixture() override { vintrel::tween::TweenCore::reset(); }

  // Frames of 25 ms (40 frames per second).
  void frames(int n) { loop.runHeadless(n); }
  static std::shared_ptr<vintrel::platform::Sprite> sprite() { return vintrel::platform::Sprite::create(); }
};

}  // namespace tween_test

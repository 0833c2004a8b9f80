/*
 * Builds a small running player for the interface tests and steps it by hand. The Rig constructor
 * wires a manual clock, stage, frame loop and tween engine, then makes a registry from factories
 * and takes the display root from it. Tests call `frames` to move time on, so a tween advances
 * only when asked. Notices listens on one dispatcher and hands over what it heard since the last
 * `take`.
 */
#pragma once
// A registry with the least services, the real display root loaded (1280 by 752, every layer
// built over empty parts), on a stage with a frame loop on a manual clock and a tween engine.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/frame_loop.h"
#include "platform/stage.h"
#include "platform/trace.h"
#include "player/core/least/least_services.h"
#include "player/display/game_display.h"
#include "player/events/ui_event.h"
#include "player/registry.h"
#include "player/tween/tween_core.h"
#include "player/tween/tween_engine.h"

namespace vintrel::ui::testing {

struct Rig {
  platform::TraceCapture quiet{platform::TraceLevel::Error};
  platform::ManualClock clock;
  std::shared_ptr<platform::Stage> stage;
  std::unique_ptr<platform::FrameLoop> loop;
  std::unique_ptr<tween::TweenEngine> engine;
  std::unique_ptr<Registry> registry;
  std::shared_ptr<display::GameDisplay> root;

  explicit Rig(int w = 1280, int h = 752, bool load = true) : stage(std::make_shared<platform::Stage>(w, h)) {
    loop = std::make_unique<platform::FrameLoop>(clock, *stage);
    engine = std::make_unique<tween::TweenEngine>(*loop);
    // The engine is made current and the shared tween state cleared before the registry is built,
    // so nothing from an earlier rig carries over into this one.
    engine->makeCurrent();
    tween::TweenCore::reset();
    ServiceFactories f = ServiceFactories::defaults();
    f.cache = nullptr;
    f.model = [] { return std::make_shared<core::LeastGameModel>(); };
    f.display = [] { return std::make_shared<display::GameDisplay>(); };
    f.library = [] { return std::make_shared<core::LeastGameLibrary>(); };
    f.controller = [] { return std::make_shared<core::LeastGameController>(); };
    f.sound = [] { return std::make_shared<core::LeastGameSound>(); };
    registry = std::make_unique<Registry>(f);
    registry->setStage(stage.get());
    // The unchecked cast holds because the display factory above makes a GameDisplay.
    root = std::static_pointer_cast<display::GameDisplay>(registry->displayPtr());
    if (load) {
      root->load();
      stage->addChild(root);
    }
  }
  ~Rig() {
    // Teardown goes from users to what they use: the registry goes before the engine, and the
    // engine before the loop it was built on.
    stage->removeChildren();
    registry.reset();
    tween::TweenCore::reset();
    engine.reset();
    loop.reset();
  }
  // Frames of 25 ms.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      // Time moves before the tick, so each frame sees the new time; 40 frames of 25 ms make one
      // second.
      clock.advance(loop->frameIntervalMs());
      loop->tick();
    }
  }
};

// Every layer notice heard on a layer, in order.
struct Notices {
  std::vector<std::string> heard;
  platform::SubscriptionSet subs;
  explicit Notices(platform::EventDispatcher& layer) {
    // The handlers capture `this`, so a Notices must stay where it was built and not be copied or
    // moved.
    for (const char* t : {events::UIEvent::SHOW, events::UIEvent::HIDE, events::UIEvent::TWEEN_COMPLETE,
                          events::UIEvent::SHOW_COMPLETE, events::UIEvent::HIDE_COMPLETE})
      subs += layer.subscribe(t, [this](platform::Event& e) { heard.push_back(e.type()); });
  }
  std::vector<std::string> take() { return std::exchange(heard, {}); }
};

}  // namespace vintrel::ui::testing

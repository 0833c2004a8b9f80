#pragma once
// The library service over a game folder, as the player opens it, for tests that read the
// libraries the build generates: no frame loop and no event root, so that each load completes
// within its call.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/trace.h"
#include "player/events/library_event.h"
#include "player/media/game_library.h"

namespace vintrel::testing {

struct LibraryServiceTest : ::testing::Test {
  std::unique_ptr<platform::GameFolder> folder;
  std::shared_ptr<media::GameLibrary> lib;

  // A fresh service on the folder.
  void open(const std::filesystem::path& dir) {
    folder = std::make_unique<platform::GameFolder>(dir);
    media::GameLibrary::resetInstance();
    media::GameLibrary::setBaseURL("");
    lib = media::GameLibrary::getInstance();
    lib->setGameFolder(folder.get());
    lib->setFrameLoop(nullptr);
    lib->setEventRoot([] { return nullptr; });
  }
  // One quiet load of a list ("a.alb,b.alb") to its completion event.
  void load(const std::string& list) {
    bool done = false;
    const std::string name = lib->getUniqueLoaderName();
    lib->addLoadListener(name, events::LibraryEvent::COMPLETE, [&](platform::Event&) { done = true; });
    platform::TraceCapture quiet;
    lib->load(name, list);
    ASSERT_TRUE(done) << list;
  }
  void TearDown() override {
    lib.reset();
    media::GameLibrary::resetInstance();
  }
};

}  // namespace vintrel::testing

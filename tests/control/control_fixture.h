#pragma once
// A headless platform run (manual clock, stage, frame loop, web client) with the data registry
// on tests/fixtures/control (the real game-state store on memory records and the real game
// model), the script controller's least form, a recording debug console and the skip button.
// Scripts are given as markup text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/events.h"
#include "platform/frame_loop.h"
#include "platform/markup.h"
#include "platform/runtime.h"
#include "platform/stage.h"
#include "platform/trace.h"
#include "player/control/command.h"
#include "player/control/command_factory.h"
#include "player/control/least_controller.h"
#include "player/control/process.h"
#include "player/core/least/least_services.h"
#include "player/ui/skip_button.h"
#include "player/events/model_event.h"
#include "player/fileio/fileio.h"
#include "player/fileio/memory_store.h"
#include "player/fileio/game_cache.h"
#include "player/model/action.h"
#include "player/model/game_model.h"
#include "player/model/room.h"
#include "player/model/xml_loader.h"
#include "player/data_registry.h"
#include "player/registry.h"
#include "utils/object_util.h"
#include "player/ui/game_debugger.h"

namespace vintrel::control::testing {

// A console without a screen, recording what it is asked to do.
class RecordingDebugger : public ui::TraceDebugger {
 public:
  void echo(const std::string& message) override {
    calls.push_back("echo:" + message);
    if (enabled()) lines.push_back(message);
  }
  void show() override { calls.push_back("show"); }
  void hide() override { calls.push_back("hide"); }
  void toggle() override { calls.push_back("toggle"); }
  void setEnabled(bool v) override {
    calls.push_back(std::string("enabled:") + (v ? "1" : "0"));
    TraceDebugger::setEnabled(v);
  }
  void setStatsEnabled(bool v) override {
    calls.push_back(std::string("stats:") + (v ? "1" : "0"));
    TraceDebugger::setStatsEnabled(v);
  }
  std::vector<std::string> calls;
  std::vector<std::string> lines;  // printed while enabled
};

// A handler for tests: records each hook into a shared log under its `id` attribute; with
// `waits` it does not complete when called until complete() is called.
class ProbeControl : public ProcessCommand {
 public:
  static inline std::vector<std::string> log;
  static inline std::vector<ProbeControl*> live;

  ProbeControl() { live.push_back(this); }
  ~ProbeControl() override { std::erase(live, this); }

  void parse(const platform::XmlRef& element) override {
    ProcessCommand::parse(element);
    id_ = element.node.attribute("id").value();
    waits_ = element.node.attribute("waits").as_bool();
    if (element.node.attribute("throws").as_bool()) throw std::runtime_error("probe refused");
  }
  void stop() override { log.push_back(id_ + ":stop"); }
  void destroy() override {
    log.push_back(id_ + ":destroy");
    ProcessCommand::destroy();
  }
  void finish() { _complete(); }
  const std::string& id() const { return id_; }
  std::string toString() const override { return "[ProbeControl]"; }

  static ProbeControl* find(const std::string& id) {
    for (auto* p : live)
      if (p->id_ == id) return p;
    return nullptr;
  }

 protected:
  void _run() override {
    log.push_back(id_ + ":call");
    if (!waits_) _complete();
  }
  void _skipBeforeCall() override { log.push_back(id_ + ":skipBefore"); }
  void _skipAfterCall() override { log.push_back(id_ + ":skipAfter"); }

 private:
  std::string id_;
  bool waits_ = false;
};

inline std::filesystem::path controlFixtures() { return std::filesystem::path(VINTREL_FIXTURES) / "control"; }

class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setMarkupIndent(true);
    platform::RuntimeConfig config;
    config.headless = true;
    config.gameDir = controlFixtures();
    config.saveDir = std::filesystem::temp_directory_path() / "vintrel-control-test";
    runtime = std::make_unique<platform::Runtime>(config);
    ServiceFactories f;
    f.controller = [this] {
      controller = std::make_shared<LeastController>();
      return controller;
    };
    f.debug = [this] {
      debugger = std::make_shared<RecordingDebugger>();
      return debugger;
    };
    data = std::make_unique<DataRegistry>(controlFixtures(), f);
    registry = &data->registry();
    registry->setStage(&runtime->stage());
    skipButton = std::make_shared<ui::SkipButton>();
    registry->setSkip(skipButton);
    CommandFactory::setHandler("probe", "ProbeControl", [] { return std::make_shared<ProbeControl>(); });
    ProbeControl::log.clear();
    ASSERT_TRUE(data->loadGame());
  }

  void TearDown() override {
    data.reset();
    runtime.reset();
    CommandFactory::restoreDefaults();
  }

  model::GameModel& game() { return data->game(); }
  fileio::Cache vars() { return registry->cache()->getSessionVars(); }
  // The variable as text; "<unset>" when it is not set.
  std::string var(const std::string& name) {
    utils::Value v = vars().getValue(name);
    return v.isNull() ? "<unset>" : v.toText();
  }
  ProcessManager& processes() { return ProcessManager::current(); }

  // An element parsed from markup, kept alive by its document.
  static platform::XmlRef xml(const std::string& text) {
    platform::XmlRef r = platform::parseMarkupRoot(text);
    EXPECT_TRUE(r) << text;
    return r;
  }
  // Runs the markup as a process.
  std::shared_ptr<Process> run(const std::string& text, bool branch = false, bool orphan = false) {
    return Process::createXML(xml(text), branch, orphan);
  }
  // Steps frames of 25 ms.
  void frames(int n) { runtime->loop().runHeadless(n); }
  void stageEvent(const std::string& type) {
    platform::Event e(type);
    runtime->stage().dispatchEvent(e);
  }
  // Makes the fixture room current and reads its file.
  std::shared_ptr<model::Room> enterRoom(const std::string& id = "Sala") {
    game().setCurrentRoom(id);
    auto room = game().currentRoomModel();
    room->load();
    return room;
  }

  std::unique_ptr<platform::Runtime> runtime;
  std::shared_ptr<LeastController> controller;
  std::shared_ptr<RecordingDebugger> debugger;
  std::shared_ptr<ui::SkipButton> skipButton;
  std::unique_ptr<DataRegistry> data;
  Registry* registry = nullptr;
};

}  // namespace vintrel::control::testing

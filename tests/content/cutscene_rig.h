#pragma once
// The confession cutscene through the real player: a headless run on a copy of the controller
// tests' game with the fixture altar library ("lib/AltarIglesia.alb", packed by vintrel-alb) and
// a cue file the test writes; the real controller, game-state store, library and sound services
// (virtual sound back end), a tween engine on the frame loop, and a seeded random source. The
// symbol sits in a display socket on the stage, as a room layer's image does; every script event
// that passes the socket and every voice step is logged with its time.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/shell.h"
#include "content/confession.h"
#include "content/content_fixtures.h"
#include "events/vintrel_event.h"
#include "platform/markup.h"
#include "platform/runtime.h"
#include "platform/trace.h"
#include "player/control/game_controller.h"
#include "player/core/vp_sprite.h"
#include "player/fileio/fileio.h"
#include "player/model/xml_loader.h"
#include "player/registry.h"
#include "player/tween/tween_core.h"
#include "player/tween/tween_engine.h"

namespace vintrel::testing {

struct Logged {
  double ms;
  std::string what;  // "voice ADDRESS" or the script's commands "layerSprite Pater rest; ..."
};

// "layerSprite Pater rest; layer _current:EvangelioMateo activo"
inline std::string describe(const platform::XmlRef& script) {
  std::string out;
  for (pugi::xml_node c : script.node.children()) {
    if (!out.empty()) out += "; ";
    out += c.name();
    out += " ";
    out += c.attribute("target").value();
    out += " ";
    out += std::string(c.attribute("animFrame").value()) + c.attribute("state").value();
  }
  return out;
}

class CutsceneRig {
 public:
  explicit CutsceneRig(const std::string& cueFile, const std::string& status = "") {
    model::XMLLoader::resetDefaults();
    std::filesystem::copy(std::filesystem::path(VINTREL_FIXTURES) / "controller/game", dir_,
                          std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(dir_ / "lib");
    { std::ofstream(dir_ / "lib/AltarIglesia.alb", std::ios::binary) << packFixture("altar"); }
    if (!cueFile.empty()) std::ofstream(dir_ / "xml/DialogoConfesion.xml") << cueFile;
    platform::RuntimeConfig config;
    config.gameDir = dir_;
    config.saveDir = dir_ / "saves";
    std::filesystem::create_directories(config.saveDir);
    runtime_ = std::make_unique<platform::Runtime>(config);
    runtime_->random().seed(11);
    engine_ = std::make_unique<tween::TweenEngine>(runtime_->loop());
    engine_->makeCurrent();
    registry_ = std::make_unique<Registry>(ServiceFactories::defaults());
    app::ShellEnvironment env;
    env.gameFolder = &runtime_->gameFolder();
    env.saveFolder = config.saveDir;
    player_ = std::make_shared<app::VintrelPlayerApp>(env);
    runtime_->stage().addChild(player_);
    for (int i = 0; i < 20 && player_->startupState() != VintrelPlayer::StartupState::Running; ++i) runtime_->step();
    EXPECT_EQ(player_->startupState(), VintrelPlayer::StartupState::Running);
    auto* lib = registry_->library();
    std::string name = lib->getUniqueLoaderName();
    lib->load(name, "lib/AltarIglesia.alb");
    for (int i = 0; i < 5 && !lib->hasLibrary("lib/AltarIglesia.alb"); ++i) runtime_->step();
    EXPECT_TRUE(lib->hasLibrary("lib/AltarIglesia.alb"));
    if (!status.empty()) controller().setCacheVar("EntrarIglesia", status);
  }
  ~CutsceneRig() {
    runtime_->stage().removeChildren();
    player_.reset();
    registry_.reset();
    tween::TweenCore::reset();
    engine_.reset();
    runtime_.reset();
    model::XMLLoader::resetDefaults();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // The symbol shown inside a display socket on the stage.
  std::shared_ptr<content::DialogoConfesion> show() {
    auto clip = registry_->library()->getClipByAddress("lib/AltarIglesia.alb:DialogoConfesion");
    symbol = std::dynamic_pointer_cast<content::DialogoConfesion>(clip);
    EXPECT_TRUE(symbol);
    socket = std::make_shared<core::VPSprite>();
    // Logged on the way up, before the controller on the stage runs (and may rewrite) the script.
    socket->on(events::VintrelEvent::SCRIPT, [this](platform::Event& e) {
      if (auto* ve = e.as<events::VintrelEvent>(); ve && ve->script()) log.push_back({now(), describe(ve->script())});
    });
    socket->addChild(symbol);
    runtime_->stage().addChild(socket);
    return symbol;
  }
  void hide() { runtime_->stage().removeChild(socket.get()); }

  double now() const { return runtime_->clock().nowMs(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      runtime_->step();
      for (; seen_ < cap_.lines().size(); ++seen_) {
        const std::string& t = cap_.lines()[seen_].text;
        auto at = t.find(" voice: ");
        if (t.rfind("Current line: ", 0) == 0 && at != std::string::npos) log.push_back({now(), "voice " + t.substr(at + 8)});
      }
    }
  }
  // Runs frames until the log holds `count` entries (or `ms` pass).
  void until(std::size_t count, double ms = 60000) {
    double end = now() + ms;
    while (log.size() < count && now() < end) frames(1);
  }
  // The log from entry `from` on, with times relative to entry `from`.
  std::vector<std::pair<double, std::string>> since(std::size_t from) const {
    std::vector<std::pair<double, std::string>> out;
    for (std::size_t i = from; i < log.size(); ++i) out.emplace_back(log[i].ms - log[from].ms, log[i].what);
    return out;
  }
  control::GameController& controller() { return *static_cast<control::GameController*>(registry_->controller()); }
  platform::Renderer& renderer() { return runtime_->renderer(); }
  platform::Runtime& runtime() { return *runtime_; }

  std::vector<Logged> log;
  std::shared_ptr<content::DialogoConfesion> symbol;
  std::shared_ptr<core::VPSprite> socket;

 private:
  std::filesystem::path dir_ = contentTempDir();
  platform::TraceCapture cap_{platform::TraceLevel::Debug};
  std::size_t seen_ = 0;
  std::unique_ptr<platform::Runtime> runtime_;
  std::unique_ptr<tween::TweenEngine> engine_;
  std::unique_ptr<Registry> registry_;
  std::shared_ptr<app::VintrelPlayerApp> player_;
};

// A cue file: cues of lines {puppet, voice number or -1, colour, es text}.
struct Line {
  const char* puppet;
  int voice;  // -1: an address that names no sound
  const char* color;
  const char* es;
};
inline std::string cueFile(const std::vector<std::pair<std::string, std::vector<Line>>>& cues) {
  std::string out = "<cutscene>";
  for (const auto& [id, lines] : cues) {
    out += "<cue id=\"" + id + "\">";
    for (const auto& l : lines) {
      std::string sound = l.voice < 0 ? "lib/AltarIglesia.alb:Nadie" : "lib/AltarIglesia.alb:DialogoConfesion" + std::to_string(l.voice);
      out += std::string("<dia puppet=\"") + l.puppet + "\" sound=\"" + sound + "\" color=\"" + l.color +
             "\" frame=\"\" plot=\"\"><es><![CDATA[" + l.es + "]]></es><en><![CDATA[EN " + l.es + "]]></en></dia>";
    }
    out += "</cue>";
  }
  return out + "</cutscene>";
}

}  // namespace vintrel::testing

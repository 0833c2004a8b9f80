#pragma once
// Clips with frame programs through the real player: a copy of tests/fixtures/programs/game with
// the bundled game's generated libraries (build/game/lib) and lib/Programas.alb packed from the
// fixture folder, the real controller, library and sound services (virtual back end), a random
// source the test scripts, and the manual clock. A socket on the stage logs every script and
// animation end that bubbles through it; room layers hold the clips the room tests use.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "content/clip_program.h"
#include "controller/controller_rig.h"
#include "events/vintrel_event.h"
#include "platform/clock.h"
#include "player/core/vp_sprite.h"
#include "player/media/game_library.h"
#include "player/media/game_sound.h"
#include "player/media/library_pack.h"
#include "player/room/room_display.h"
#include "player/room/room_layer_display.h"

namespace vintrel::testing {

// Draws the test queues (as values of a pick's range), then a fixed fallback; counts draws.
class ScriptedRandom : public platform::RandomSource {
 public:
  std::deque<double> queue;
  double fallback = 0.999;
  int draws = 0;
  // Also alternate: every other draw from a seeded engine (after the queue is empty).
  bool alternate = false;
  std::mt19937_64 engine{5};

  double next() override {
    ++draws;
    if (!queue.empty()) {
      double v = queue.front();
      queue.pop_front();
      return v;
    }
    if (alternate && draws % 2 == 0) return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
    return alternate ? 0.0 : fallback;
  }
  // The r that draws exactly `value` from lo..hi.
  static double of(int value, int lo, int hi) { return (value - lo + 0.5) / (hi - lo + 1); }
};

struct ClipEvent {
  std::string type;    // "vintrelScript" or "vintrelAnimComplete"
  std::string sender;  // the clip's class name
  int frame = 0;
  std::string script;  // the script's text, "(empty)" without element
  bool branch = false;
  const void* target = nullptr;  // the sending clip
};

inline bool generatedGame() {
  return std::filesystem::exists(std::filesystem::path(VINTREL_BINARY_DIR) / "game" / "lib" / "Barra.alb");
}

class ProgramGame {
 public:
  ProgramGame() {
    namespace fs = std::filesystem;
    dir_ = folder_.path() / "game";
    fs::copy(fs::path(VINTREL_FIXTURES) / "programs" / "game", dir_, fs::copy_options::recursive);
    fs::create_directories(dir_ / "lib");
    std::error_code ec;
    fs::copy(fs::path(VINTREL_BINARY_DIR) / "game" / "lib", dir_ / "lib", fs::copy_options::recursive, ec);
    std::string error;
    auto bytes = media::packFolder(fs::path(VINTREL_FIXTURES) / "programs" / "lib" / "Programas", &error);
    EXPECT_TRUE(bytes) << error;
    if (bytes) std::ofstream(dir_ / "lib" / "Programas.alb", std::ios::binary) << *bytes;
  }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  controller::testing::TempDir folder_;
  std::filesystem::path dir_;
};

class ProgramRig {
 public:
  // In room "Vacia" (the libraries, no layers) or "Sala" (the layers).
  explicit ProgramRig(const std::string& room = "Vacia") : rig_(options(game_.dir())) {
    auto r = std::make_unique<ScriptedRandom>();
    random = r.get();
    rig_.runtime().setRandom(std::move(r));
    rig_.registry().sound()->load();
    socket = std::make_shared<core::VPSprite>();
    for (const char* type : {events::VintrelEvent::SCRIPT, events::VintrelEvent::ANIMATION_COMPLETE}) {
      socket->on(type, [this](platform::Event& e) { log.push_back(describe(e)); });
    }
    rig_.runtime().stage().addChild(socket);
    enter(room);
  }
  ~ProgramRig() {
    roomListeners_.clear();
    rig_.runtime().stage().removeChild(socket.get());
  }

  static controller::testing::Rig::Options options(const std::filesystem::path& dir) {
    controller::testing::Rig::Options o;
    o.gameDir = dir;
    o.realLibrary = true;
    o.openMenu = false;
    o.sound = [] {
      media::GameSound::resetInstance();
      return std::static_pointer_cast<core::IGameSound>(media::GameSound::getInstance());
    };
    return o;
  }

  static ClipEvent describe(platform::Event& e) {
    ClipEvent l;
    l.type = e.type();
    l.target = e.target();
    if (auto* p = dynamic_cast<content::ProgramClip*>(e.target())) l.sender = p->className();
    if (auto* c = dynamic_cast<platform::MovieClip*>(e.target())) l.frame = c->currentFrame();
    if (auto* ve = e.as<events::VintrelEvent>()) {
      l.branch = ve->branchProcess();
      if (ve->script().node) {
        std::ostringstream out;
        ve->script().node.print(out, "", pugi::format_raw);
        l.script = out.str();
      } else if (l.type == events::VintrelEvent::SCRIPT) {
        l.script = "(empty)";
      }
    }
    return l;
  }

  // Enters a room and waits until it is shown.
  void enter(const std::string& room) {
    rig_.run("<script><game room=\"" + room + ":Centro\"/></script>");
    for (int i = 0; i < 40 && !(rig_.roomShown() == room && rig_.roomReady()); ++i) rig_.frames(1);
    EXPECT_EQ(rig_.roomShown(), room);
    // The room's layers log what bubbles out of them too.
    roomListeners_.clear();
    if (auto* r = dynamic_cast<room::RoomDisplay*>(rig_.registry().room())) {
      for (const char* type : {events::VintrelEvent::SCRIPT, events::VintrelEvent::ANIMATION_COMPLETE})
        roomListeners_.push_back(r->subscribe(type, [this](platform::Event& e) { log.push_back(describe(e)); }));
    }
  }

  controller::testing::Rig& rig() { return rig_; }
  void frames(int n) { rig_.frames(n); }
  void run(const std::string& markup) { rig_.run(markup, true); }
  std::string var(const std::string& name) { return rig_.var(name); }

  // Loads a library list and waits for it.
  void load(const std::string& list) {
    run("<script><library load=\"" + list + "\"/></script>");
    frames(2);
  }
  // A nested clip of a loaded file, made as its host would make it, shown in the socket.
  std::shared_ptr<content::ProgramClip> show(const std::string& name) {
    auto* lib = dynamic_cast<media::GameLibrary*>(rig_.registry().library());
    auto clip = lib ? std::dynamic_pointer_cast<content::ProgramClip>(lib->symbols()->newClip(name)) : nullptr;
    EXPECT_TRUE(clip) << name;
    if (clip) socket->addChild(clip);
    return clip;
  }
  room::RoomLayerDisplay* layer(const std::string& id) {
    auto* room = dynamic_cast<room::RoomDisplay*>(rig_.registry().room());
    return room ? room->layerDisplay(id) : nullptr;
  }
  // The programmed clip of that class inside a layer's image (null when none is shown).
  std::shared_ptr<content::ProgramClip> inLayer(const std::string& id, const std::string& cls) {
    auto* l = layer(id);
    auto image = l ? l->image() : nullptr;
    return image ? find(*image, cls) : nullptr;
  }
  static std::shared_ptr<content::ProgramClip> find(platform::DisplayObjectContainer& c, const std::string& cls) {
    for (int i = 0; i < c.numChildren(); ++i) {
      auto child = c.getChildAt(i);
      if (auto p = std::dynamic_pointer_cast<content::ProgramClip>(child); p && p->className() == cls) return p;
      if (auto* cc = dynamic_cast<platform::DisplayObjectContainer*>(child.get()))
        if (auto found = find(*cc, cls)) return found;
    }
    return nullptr;
  }
  std::size_t effectsPlaying() { return media::GameSound::getInstance()->effectsGroup()->numChildren(); }
  std::size_t processes() { return control::ProcessManager::current().size(); }
  std::vector<std::string> scripts() const {
    std::vector<std::string> out;
    for (const auto& l : log)
      if (l.type == events::VintrelEvent::SCRIPT) out.push_back(l.script);
    return out;
  }

  ScriptedRandom* random = nullptr;
  std::shared_ptr<core::VPSprite> socket;
  std::vector<ClipEvent> log;

 private:
  platform::TraceCapture quiet_{platform::TraceLevel::Error};
  ProgramGame game_;
  controller::testing::Rig rig_;
  std::vector<platform::Subscription> roomListeners_;
};

inline std::string cueText(const std::string& address) { return "<script><sound effect=\"" + address + "\"/></script>"; }

}  // namespace vintrel::testing

#include "player/registry.h"

#include <algorithm>
#include <vector>

#include "content/content_behaviours.h"
#include "player/control/game_controller.h"
#include "player/display/game_display.h"
#include "player/core/least/least_services.h"
#include "player/fileio/game_cache.h"
#include "player/media/game_library.h"
#include "player/media/game_sound.h"
#include "player/model/game_model.h"
#include "player/system/game_system.h"
#include "player/ui/keyboard_input.h"
#include "player/ui/game_debugger.h"

namespace vintrel {

namespace {
// The registries alive, oldest first; the last one is current.
std::vector<Registry*>& stack() {
  static std::vector<Registry*> s;
  return s;
}
}  // namespace

ServiceFactories ServiceFactories::defaults() {
  ServiceFactories f;
  f.system = [] {
    // A new run: the class-wide settings of the previous one are put back first.
    system::GameSystem::resetInstance();
    return std::static_pointer_cast<core::IGameSystem>(system::GameSystem::getInstance());
  };
  f.cache = [] { return std::make_shared<fileio::GameCache>(); };
  f.model = [] { return model::GameModel::create(); };
  f.display = [] { return std::make_shared<display::GameDisplay>(); };
  f.library = [] {
    // The code library symbols bind to by class name, defined before any file is opened.
    content::defineContentBehaviours();
    media::GameLibrary::resetInstance();
    return media::GameLibrary::getInstance();
  };
  f.controller = [] { return control::GameController::create(); };
  f.sound = [] {
    media::GameSound::resetInstance();
    return std::static_pointer_cast<core::IGameSound>(media::GameSound::getInstance());
  };
  f.debug = [] { return std::make_shared<ui::GameDebugger>(); };
  f.keyboard = [](platform::Stage& stage) { return ui::KeyboardInput::create(stage); };
  return f;
}

Registry* Registry::current() { return stack().empty() ? nullptr : stack().back(); }

void Registry::makeCurrent() {
  auto& s = stack();
  s.erase(std::remove(s.begin(), s.end(), this), s.end());
  s.push_back(this);
  installGlobals();
}

void Registry::installGlobals() {
  // The game-state store keeps a class-wide current instance of its own.
  fileio::GameCache::setInstance(dynamic_cast<fileio::GameCache*>(cache_.get()));
}

Registry::Registry(ServiceFactories factories) : factories_(std::move(factories)) {
  // Current before the services exist, so their constructors find their predecessors.
  stack().push_back(this);
  if (factories_.system) system_ = factories_.system();
  if (factories_.cache) cache_ = factories_.cache();
  installGlobals();
  if (factories_.model) model_ = factories_.model();
  if (factories_.display) display_ = factories_.display();
  if (factories_.library) library_ = factories_.library();
  if (factories_.controller) controller_ = factories_.controller();
  if (factories_.sound) sound_ = factories_.sound();
  if (factories_.debug) debug_ = factories_.debug();
}

Registry::~Registry() {
  // Interface layers and the room first (they are display children of the display root), then
  // the services in reverse order of creation, while this registry is still reachable.
  room_.reset();
  cursor_.reset();
  gameMenu_.reset();
  layouts_.reset();
  inventory_.reset();
  context_.reset();
  treeMenu_.reset();
  skip_.reset();
  subtitle_.reset();
  actionSelector_.reset();
  curtain_.reset();
  keyboard_.reset();
  debug_.reset();
  sound_.reset();
  controller_.reset();
  media::GameLibrary::releaseInstance(library_.get());
  library_.reset();
  display_.reset();
  model_.reset();
  bool wasCurrent = isCurrent();
  auto& s = stack();
  s.erase(std::remove(s.begin(), s.end(), this), s.end());
  if (fileio::GameCache::getInstance() == cache_.get()) fileio::GameCache::setInstance(nullptr);
  cache_.reset();
  system_.reset();
  if (wasCurrent && current()) current()->installGlobals();
}

}  // namespace vintrel

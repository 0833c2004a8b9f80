#pragma once
// The registry of the services and interface layers.
//
// One Registry object owns the eight services and holds the interface-layer slots; every engine
// object reaches the current one through the accessors of VPDispatcher and VPSprite (or
// Registry::current()). Building a registry creates the services in slot order - system, cache,
// model, display, library, controller, sound, debug - through its factory table, so tests build
// one with fakes and throw it away, and a real service replaces its least form by changing only
// ServiceFactories::defaults().
//
// A registry is current from its construction (it is pushed on a stack of registries; the most
// recent one still alive is current) until it is destroyed or another is made current. A slot
// that is not filled gives null. Nothing but the parts named below writes a slot:
//   stage, root, keyboard   the player root's first-add hook
//   curtain                 the display root's load(), before the libraries load
//   actionSelector, subtitle, skip, treeMenu, context, inventory, layouts, gameMenu, cursor
//                           the display root, when it builds the interface layers
//   room                    setRoom / clearRoom of the display root
#include <functional>
#include <memory>
#include <string>

#include "platform/stage.h"
#include "player/core/iaction_selectable.h"
#include "player/core/icontext.h"
#include "player/core/igame_cache.h"
#include "player/core/igame_controller.h"
#include "player/core/igame_debugger.h"
#include "player/core/igame_display.h"
#include "player/core/igame_library.h"
#include "player/core/igame_model.h"
#include "player/core/igame_sound.h"
#include "player/core/igame_system.h"
#include "player/core/ikeyboard_input.h"
#include "player/core/ilayout_manager.h"
#include "player/core/iroom_display.h"
#include "player/core/iui_layers.h"

namespace vintrel {

// How a registry makes its services. An empty factory leaves its slot empty.
struct ServiceFactories {
  std::function<std::shared_ptr<core::IGameSystem>()> system;
  std::function<std::shared_ptr<fileio::IGameCache>()> cache;
  std::function<std::shared_ptr<core::IGameModel>()> model;
  std::function<std::shared_ptr<core::IGameDisplay>()> display;
  std::function<std::shared_ptr<core::IGameLibrary>()> library;
  std::function<std::shared_ptr<core::IGameController>()> controller;
  std::function<std::shared_ptr<core::IGameSound>()> sound;
  std::function<std::shared_ptr<core::IGameDebugger>()> debug;
  // Made by the player root's first-add hook, on the stage.
  std::function<std::shared_ptr<core::IKeyboardInput>(platform::Stage&)> keyboard;

  // The player's own table: the real services where they exist, their least forms otherwise.
  static ServiceFactories defaults();
};

class Registry {
 public:
  explicit Registry(ServiceFactories factories = ServiceFactories::defaults());
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // The current registry; null when none is alive.
  static Registry* current();
  void makeCurrent();
  bool isCurrent() const { return current() == this; }

  const ServiceFactories& factories() const { return factories_; }
  // Expires when the registry is destroyed (for holders that do not own it).
  std::weak_ptr<const void> lifetime() const { return alive_; }

  // --- the eight services (filled at construction)
  core::IGameSystem* system() const { return system_.get(); }
  fileio::IGameCache* cache() const { return cache_.get(); }
  core::IGameModel* model() const { return model_.get(); }
  core::IGameDisplay* display() const { return display_.get(); }
  core::IGameLibrary* library() const { return library_.get(); }
  core::IGameController* controller() const { return controller_.get(); }
  core::IGameSound* sound() const { return sound_.get(); }
  core::IGameDebugger* debug() const { return debug_.get(); }
  const std::shared_ptr<core::IGameDisplay>& displayPtr() const { return display_; }
  const std::shared_ptr<core::IGameController>& controllerPtr() const { return controller_; }

  // --- filled by the player root
  platform::Stage* stage() const { return stage_; }
  void setStage(platform::Stage* stage) { stage_ = stage; }
  platform::DisplayObject* root() const { return root_; }
  void setRoot(platform::DisplayObject* root) { root_ = root; }
  core::IKeyboardInput* keyboard() const { return keyboard_.get(); }
  void setKeyboard(std::shared_ptr<core::IKeyboardInput> keyboard) { keyboard_ = std::move(keyboard); }

  // --- filled by the display root
  core::ICurtain* curtain() const { return curtain_.get(); }
  void setCurtain(std::shared_ptr<core::ICurtain> v) { curtain_ = std::move(v); }
  core::IActionSelector* actionSelector() const { return actionSelector_.get(); }
  void setActionSelector(std::shared_ptr<core::IActionSelector> v) { actionSelector_ = std::move(v); }
  core::ISubtitle* subtitle() const { return subtitle_.get(); }
  void setSubtitle(std::shared_ptr<core::ISubtitle> v) { subtitle_ = std::move(v); }
  core::ISkipButton* skip() const { return skip_.get(); }
  void setSkip(std::shared_ptr<core::ISkipButton> v) { skip_ = std::move(v); }
  core::ITreeMenu* treeMenu() const { return treeMenu_.get(); }
  void setTreeMenu(std::shared_ptr<core::ITreeMenu> v) { treeMenu_ = std::move(v); }
  core::IContext* context() const { return context_.get(); }
  void setContext(std::shared_ptr<core::IContext> v) { context_ = std::move(v); }
  core::IInventory* inventory() const { return inventory_.get(); }
  void setInventory(std::shared_ptr<core::IInventory> v) { inventory_ = std::move(v); }
  core::ILayoutManager* layouts() const { return layouts_.get(); }
  void setLayouts(std::shared_ptr<core::ILayoutManager> v) { layouts_ = std::move(v); }
  core::IGameMenu* gameMenu() const { return gameMenu_.get(); }
  void setGameMenu(std::shared_ptr<core::IGameMenu> v) { gameMenu_ = std::move(v); }
  core::ICursor* cursor() const { return cursor_.get(); }
  void setCursor(std::shared_ptr<core::ICursor> v) { cursor_ = std::move(v); }
  core::IRoomDisplay* room() const { return room_.get(); }
  const std::shared_ptr<core::IRoomDisplay>& roomPtr() const { return room_; }
  void setRoom(std::shared_ptr<core::IRoomDisplay> v) { room_ = std::move(v); }

 private:
  void installGlobals();

  ServiceFactories factories_;
  std::shared_ptr<const void> alive_ = std::make_shared<int>(0);
  std::shared_ptr<core::IGameSystem> system_;
  std::shared_ptr<fileio::IGameCache> cache_;
  std::shared_ptr<core::IGameModel> model_;
  std::shared_ptr<core::IGameDisplay> display_;
  std::shared_ptr<core::IGameLibrary> library_;
  std::shared_ptr<core::IGameController> controller_;
  std::shared_ptr<core::IGameSound> sound_;
  std::shared_ptr<core::IGameDebugger> debug_;

  platform::Stage* stage_ = nullptr;
  platform::DisplayObject* root_ = nullptr;
  std::shared_ptr<core::IKeyboardInput> keyboard_;
  std::shared_ptr<core::ICurtain> curtain_;
  std::shared_ptr<core::IActionSelector> actionSelector_;
  std::shared_ptr<core::ISubtitle> subtitle_;
  std::shared_ptr<core::ISkipButton> skip_;
  std::shared_ptr<core::ITreeMenu> treeMenu_;
  std::shared_ptr<core::IContext> context_;
  std::shared_ptr<core::IInventory> inventory_;
  std::shared_ptr<core::ILayoutManager> layouts_;
  std::shared_ptr<core::IGameMenu> gameMenu_;
  std::shared_ptr<core::ICursor> cursor_;
  std::shared_ptr<core::IRoomDisplay> room_;
};

}  // namespace vintrel

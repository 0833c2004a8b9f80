/*
 * Finds the current registry and hands out its slots as plain pointers. The slot functions share
 * one pattern: fetch the registry into a local, then read the slot, or give null when there is no
 * registry. The two room lookups at the end build on gameRoom() and pass the id on to the room.
 * Nothing is cached between calls, and a returned pointer does not keep its service alive.
 */
#include "player/core/framework_slots.h"

#include "player/registry.h"

namespace vintrel::core {

platform::Stage* FrameworkSlots::stage() {
  Registry* r = Registry::current();
  return r ? r->stage() : nullptr;
}

platform::DisplayObject* FrameworkSlots::root() {
  Registry* r = Registry::current();
  return r ? r->root() : nullptr;
}

IGameSystem* FrameworkSlots::gameSystem() {
  Registry* r = Registry::current();
  return r ? r->system() : nullptr;
}

// The type comes from fileio, where the store is declared; core::IGameCache is an alias of it.
fileio::IGameCache* FrameworkSlots::gameCache() {
  Registry* r = Registry::current();
  return r ? r->cache() : nullptr;
}

IGameModel* FrameworkSlots::gameModel() {
  Registry* r = Registry::current();
  return r ? r->model() : nullptr;
}

IGameController* FrameworkSlots::gameController() {
  Registry* r = Registry::current();
  return r ? r->controller() : nullptr;
}

IGameDisplay* FrameworkSlots::gameDisplay() {
  Registry* r = Registry::current();
  return r ? r->display() : nullptr;
}

IGameSound* FrameworkSlots::gameSound() {
  Registry* r = Registry::current();
  return r ? r->sound() : nullptr;
}

IGameDebugger* FrameworkSlots::gameDebug() {
  Registry* r = Registry::current();
  return r ? r->debug() : nullptr;
}

// Null is a normal answer here even while the registry stands, since the display's clearRoom()
// empties this slot.
IRoomDisplay* FrameworkSlots::gameRoom() {
  Registry* r = Registry::current();
  return r ? r->room() : nullptr;
}

IActionSelector* FrameworkSlots::uiActionSelector() {
  Registry* r = Registry::current();
  return r ? r->actionSelector() : nullptr;
}

IContext* FrameworkSlots::uiContext() {
  Registry* r = Registry::current();
  return r ? r->context() : nullptr;
}

ICursor* FrameworkSlots::uiCursor() {
  Registry* r = Registry::current();
  return r ? r->cursor() : nullptr;
}

ICurtain* FrameworkSlots::uiCurtain() {
  Registry* r = Registry::current();
  return r ? r->curtain() : nullptr;
}

IGameMenu* FrameworkSlots::uiGameMenu() {
  Registry* r = Registry::current();
  return r ? r->gameMenu() : nullptr;
}

IInventory* FrameworkSlots::uiInventory() {
  Registry* r = Registry::current();
  return r ? r->inventory() : nullptr;
}

ILayoutManager* FrameworkSlots::uiLayouts() {
  Registry* r = Registry::current();
  return r ? r->layouts() : nullptr;
}

IKeyboardInput* FrameworkSlots::uiKeyboard() {
  Registry* r = Registry::current();
  return r ? r->keyboard() : nullptr;
}

ISubtitle* FrameworkSlots::uiSubtitle() {
  Registry* r = Registry::current();
  return r ? r->subtitle() : nullptr;
}

ITreeMenu* FrameworkSlots::uiTreeMenu() {
  Registry* r = Registry::current();
  return r ? r->treeMenu() : nullptr;
}

ISkipButton* FrameworkSlots::uiSkip() {
  Registry* r = Registry::current();
  return r ? r->skip() : nullptr;
}

// Reached through a non-virtual member of FrameworkAccess, so code that holds only an IVPFramework
// pointer has no accessor for it.
IGameLibrary* FrameworkSlots::gameLibrary() {
  Registry* r = Registry::current();
  return r ? r->library() : nullptr;
}

// One test covers both a missing registry and an empty room slot, because gameRoom() gives null
// for either.
IRoomLayerDisplay* FrameworkSlots::getRoomLayer(const std::string& id) {
  IRoomDisplay* room = gameRoom();
  return room ? room->getLayer(id) : nullptr;
}

// The room's getPuppet() alone decides what the id yields; no cast from a layer is made here.
IPuppetDisplay* FrameworkSlots::getRoomPuppet(const std::string& id) {
  IRoomDisplay* room = gameRoom();
  return room ? room->getPuppet(id) : nullptr;
}

}  // namespace vintrel::core

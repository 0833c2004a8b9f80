/*
 * Swaps the menu layer made at start-up for a LeastMenuLayer and replaces the room shown on the
 * display root. The swap waits for DISPLAY_READY; load() subscribes before the base class loads so
 * that the event cannot be missed. setRoom() begins with clearRoom(), then updates the model, the
 * registry's room slot and the child list in that order. Both paths find the current menu or room
 * in the registry and write the change back there.
 */
#include "player/core/least/least_room_game_display.h"

#include "events/vintrel_event.h"
#include "platform/files.h"
#include "platform/runtime.h"
#include "platform/stage.h"
#include "platform/trace.h"
#include "player/events/display_event.h"
#include "player/model/game_model.h"
#include "player/model/room.h"
#include "player/registry.h"
#include "player/room/least_room_display.h"

namespace vintrel::core {

using platform::Trace;

namespace {
std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }
}  // namespace

void LeastRoomGameDisplay::load() {
  platform::ListenerOptions first;
  first.priority = 1000;
  _ready = subscribe(events::DisplayEvent::DISPLAY_READY, [this](platform::Event&) { _placeMenuLayer(); }, first);
  LeastGameDisplay::load();
}

void LeastRoomGameDisplay::_placeMenuLayer() {
  // Dropping the subscription first makes this a single swap, even if DISPLAY_READY is sent again.
  _ready.reset();
  Registry* reg = Registry::current();
  if (!reg) return;
  platform::Runtime* runtime = platform::Runtime::current();
  const bool access = runtime && runtime->gameFolder().exists(MENU_FILE);
  auto menu = std::make_shared<LeastMenuLayer>(access);
  auto* old = dynamic_cast<platform::DisplayObject*>(reg->gameMenu());
  // The index is read before removal so the new layer takes the same depth: an old menu at 3 comes
  // out and the new one goes in at 3. With -1 the new menu is registered but not added as a child.
  int at = old ? getChildIndex(old) : -1;
  if (at >= 0) {
    removeChild(old);
    addChildAt(menu, at);
  }
  reg->setGameMenu(menu);
  Trace::debug(std::string("[GameDisplay] the game menu ") + (access ? "gives" : "does not give") +
               " access to the game operations.");
}

void LeastRoomGameDisplay::setRoom(const std::string& roomId, const std::string& startPositionId) {
  clearRoom();
  Registry* reg = Registry::current();
  model::GameModel* game = model::GameModel::getInstance();
  if (!reg || !game) {
    Trace::warning("[GameDisplay] room " + inQuotes(roomId) + " cannot be shown: there is no game model.");
    return;
  }
  game->setCurrentRoom(roomId);
  std::shared_ptr<model::Room> room = game->currentRoomModel();
  if (!room) {
    Trace::warning("[GameDisplay] room " + inQuotes(roomId) + " cannot be shown.");
    return;
  }
  auto display = std::make_shared<room::LeastRoomDisplay>(room, startPositionId);
  // The slot is filled before the child is added, so code that runs on adding already finds this
  // room in the registry.
  reg->setRoom(display);
  std::shared_ptr<platform::EventDispatcher> keep = shared_from_this();
  addChildAt(display, 0);
  if (platform::Stage* s = stage()) {
    platform::Event change(events::VintrelEvent::ROOM_CHANGE);
    s->dispatchEvent(change);
  }
}

void LeastRoomGameDisplay::clearRoom() {
  Registry* reg = Registry::current();
  if (!reg || !reg->room()) return;
  // Held until it is gone: its exit save and cleanup script still read the slot.
  std::shared_ptr<IRoomDisplay> room = reg->roomPtr();
  if (auto* least = dynamic_cast<room::LeastRoomDisplay*>(room.get())) {
    least->destroy();
    removeChild(least);
  } else if (auto* object = dynamic_cast<platform::DisplayObject*>(room.get())) {
    removeChild(object);
  }
  // Destroying the room can run scripts, so the slot is emptied only if it still holds this same
  // room.
  if (reg->roomPtr() == room) reg->setRoom(nullptr);
}

}  // namespace vintrel::core

#include "player/control/game_control.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "events/vintrel_event.h"
#include "platform/stage.h"
#include "platform/trace.h"
#include "player/control/process.h"
#include "player/core/icontext.h"
#include "player/core/igame_controller.h"
#include "player/core/igame_display.h"
#include "player/core/iroom_display.h"
#include "player/core/iui_layers.h"
#include "player/events/display_event.h"
#include "player/fileio/igame_cache.h"
#include "player/model/game_model.h"
#include "player/model/room.h"
#include "player/registry.h"
#include "utils/convert.h"

namespace vintrel::control {

using platform::Trace;

namespace {

const char* const TAG = "[GameControl] ";

std::string inQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Stacks the room's enter script in front of the process's queue, or, without a process, starts
// it as a branch. Then writes the auto-save with the entry position.
void enterRoom(const std::shared_ptr<Process>& process, const std::string& positionId) {
  model::GameModel* game = model::GameModel::getInstance();
  std::shared_ptr<model::Room> room = game ? game->currentRoomModel() : nullptr;
  platform::XmlRef enter;
  if (room)
    if (std::shared_ptr<model::Script> script = room->getScript(room->enterScript()); script && script->hasElement())
      enter = script->script();
  const std::string roomId = room ? room->id() : "";
  if (enter && process) {
    Trace::debug(std::string(TAG) + "enter script " + inQuotes(room->enterScript()) + " of room " + inQuotes(roomId) +
                 " queued.");
    process->addScript(enter, true);
  }
  if (Registry* reg = Registry::current())
    if (fileio::IGameCache* cache = reg->cache()) {
      Trace::debug(std::string(TAG) + "auto-save in room " + inQuotes(roomId) + " at position " + inQuotes(positionId) + ".");
      cache->autoSave(positionId);
    }
  if (enter && !process) {
    Trace::debug(std::string(TAG) + "enter script " + inQuotes(room->enterScript()) + " of room " + inQuotes(roomId) +
                 " started as a branch.");
    if (Registry* reg = Registry::current())
      if (core::IGameController* controller = reg->controller()) controller->processXML(enter, true);
  }
}

// The elements whose `_scriptInit` a first pass set, until the command of their second pass ends.
struct FlaggedElement {
  std::weak_ptr<const pugi::xml_document> doc;
  pugi::xml_node node;
};

// Never destroyed: processes still held when the program ends are destroyed by the exit handlers,
// and their game commands look here on the way out, whatever order those handlers run in.
std::vector<FlaggedElement>& flaggedElements() {
  static auto* elements = new std::vector<FlaggedElement>();
  return *elements;
}

void markFlagged(const platform::XmlRef& element) {
  auto& list = flaggedElements();
  std::erase_if(list, [](const FlaggedElement& e) { return e.doc.expired(); });
  list.push_back({element.doc, element.node});
}

// True, once, when a first pass set the element's flag.
bool takeFlagged(const platform::XmlRef& element) {
  auto& list = flaggedElements();
  auto it = std::find_if(list.begin(), list.end(), [&](const FlaggedElement& e) {
    return e.node == element.node && !e.doc.expired() && e.doc.lock() == element.doc;
  });
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

// The end of a room entry whose command was destroyed before its room was ready.
class PendingEntry {
 public:
  static void adopt(std::shared_ptr<core::IRoomDisplay> room, std::string positionId) {
    Registry* reg = Registry::current();
    core::IGameDisplay* display = reg ? reg->display() : nullptr;
    if (!reg || !display || !room) return;
    auto entry = std::make_shared<PendingEntry>();
    entry->_room = room;
    entry->_position = std::move(positionId);
    entry->_registry = reg->lifetime();
    std::weak_ptr<PendingEntry> weak = entry;
    entry->_ready = display->subscribe(events::DisplayEvent::ROOM_DISPLAY_READY, [weak](platform::Event&) {
      if (std::shared_ptr<PendingEntry> self = weak.lock()) self->_onReady();
    });
    if (platform::Stage* s = reg->stage())
      entry->_change = s->subscribe(events::VintrelEvent::ROOM_CHANGE, [weak](platform::Event&) {
        if (std::shared_ptr<PendingEntry> self = weak.lock()) self->_onRoomChange();
      });
    list().push_back(std::move(entry));
  }

 private:
  static std::vector<std::shared_ptr<PendingEntry>>& list() {
    static std::vector<std::shared_ptr<PendingEntry>> entries;
    return entries;
  }

  bool _stillShown() const {
    if (_registry.expired()) return false;
    Registry* reg = Registry::current();
    std::shared_ptr<core::IRoomDisplay> room = _room.lock();
    return reg && room && reg->roomPtr() == room;
  }

  void _onReady() {
    if (_stillShown()) {
      Trace::debug(std::string(TAG) + "the room change was cut short; its room is ready and is entered.");
      enterRoom(nullptr, _position);
    }
    _drop();
  }

  void _onRoomChange() {
    if (!_stillShown()) _drop();
  }

  void _drop() {
    _ready.reset();
    _change.reset();
    auto& entries = list();
    // Held until this call returns.
    std::shared_ptr<PendingEntry> keep;
    auto it = std::find_if(entries.begin(), entries.end(), [this](const auto& e) { return e.get() == this; });
    if (it != entries.end()) {
      keep = std::move(*it);
      entries.erase(it);
    }
    // Entries of registries that are gone go too.
    entries.erase(std::remove_if(entries.begin(), entries.end(), [](const auto& e) { return e->_registry.expired(); }),
                  entries.end());
  }

  std::weak_ptr<core::IRoomDisplay> _room;
  std::string _position;
  std::weak_ptr<const void> _registry;
  platform::Subscription _ready;
  platform::Subscription _change;
};

}  // namespace

void GameControl::splitRoom(std::string_view value, std::string& roomId, std::string& positionId) {
  std::size_t first = value.find(':');
  if (first == std::string_view::npos) {
    roomId = std::string(value);
    positionId.clear();
    return;
  }
  roomId = std::string(value.substr(0, first));
  std::string_view rest = value.substr(first + 1);
  positionId = std::string(rest.substr(0, rest.find(':')));
}

bool GameControl::readVolume(std::string_view text, double& volume) {
  double v = utils::readLeadingFloat(text);
  if (std::isnan(v)) return false;
  volume = std::clamp(v, 0.0, 1.0);
  return true;
}

void GameControl::_steps() {
  if (!_sourceXML) return;
  // The passes may destroy this command (a cleanup or exit save that changes the processes).
  std::shared_ptr<platform::EventDispatcher> keep = shared_from_this();
  platform::XmlRef element = _sourceXML;
  const bool hasRoom = platform::attr(element.node, "room").has_value();
  const bool init = utils::readFlag(platform::attr(element.node, SCRIPT_INIT));
  if (hasRoom && !init) _firstPass(element);
  else _secondPass(element);
}

void GameControl::_firstPass(const platform::XmlRef& element) {
  // A room change whose second pass, or the enter script that pass stacks, would nest too deep
  // is refused before the first pass empties anything, so the room on screen and the other
  // processes stay.
  std::shared_ptr<Process> process = parentProcess();
  if (process && !process->canStack(2)) {
    _complete();
    return;
  }
  platform::setAttr(element.node, SCRIPT_INIT, "1");
  markFlagged(element);
  _setFlag = true;
  std::string target, position;
  splitRoom(platform::attrOr(element.node, "room"), target, position);

  if (core::IContext* context = uiContext()) context->clear();
  if (core::ICursor* cursor = uiCursor()) cursor->clearItem();
  if (core::ISkipButton* skipButton = uiSkip()) skipButton->setEnabled(false);

  if (process) {
    process->purgeQueue();
    Process::clear(process.get());
  }
  if (!_sourceXML) return;

  model::GameModel* game = model::GameModel::getInstance();
  std::string from, fromPosition;
  splitRoom(game ? game->currentRoom() : "", from, fromPosition);
  if (gameRoom()) Trace::debug(std::string(TAG) + "room change from " + inQuotes(from) + " to " + inQuotes(target) + ".");
  else Trace::debug(std::string(TAG) + "room change to " + inQuotes(target) + "; no room is on screen.");
  if (process) process->addScript(element, true);

  if (gameRoom() && !utils::readFlag(platform::attr(element.node, "skipRoomExit")) && game) {
    std::shared_ptr<model::Room> room = game->currentRoomModel();
    std::shared_ptr<model::Script> exit = room ? room->getScript(room->exitScript()) : nullptr;
    if (exit && exit->hasElement() && process) {
      Trace::debug(std::string(TAG) + "exit script " + inQuotes(room->exitScript()) + " of room " + inQuotes(room->id()) +
                   " queued.");
      process->addScript(exit->script(), true);
    }
  }
  _complete();
}

void GameControl::_secondPass(const platform::XmlRef& element) {
  // A skip while the room loads asks for the room again.
  _readyListener.reset();
  _waiting = false;
  const std::optional<std::string_view> room = platform::attr(element.node, "room");
  core::IGameDisplay* display = gameDisplay();
  if (room) {
    splitRoom(*room, _roomId, _positionId);
    if (display) display->clearRoom();
    if (!_sourceXML) return;
  }
  _applyAttributes(element.node);
  if (!room) {
    _complete();
    return;
  }
  display = gameDisplay();
  if (!display) {
    Trace::warning(std::string(TAG) + "room " + inQuotes(_roomId) + " cannot be shown: there is no display.");
    _complete();
    return;
  }
  Trace::debug(std::string(TAG) + "building room " + inQuotes(_roomId) +
               (_positionId.empty() ? std::string(".") : " at position " + inQuotes(_positionId) + "."));
  _waiting = true;
  _requesting = true;
  // In place before the request: a room whose file and libraries are in reports ready inside it.
  _readyListener = display->subscribe(events::DisplayEvent::ROOM_DISPLAY_READY, [this](platform::Event&) { _onRoomReady(); });
  display->setRoom(_roomId, _positionId);
  _requesting = false;
  if (!_waiting || !_sourceXML) return;
  Registry* reg = Registry::current();
  _requested = reg ? reg->roomPtr() : nullptr;
  if (_requested.expired()) {
    Trace::warning(std::string(TAG) + "room " + inQuotes(_roomId) + " was not shown; the room change ends here.");
    _readyListener.reset();
    _waiting = false;
    _complete();
  }
}

void GameControl::_onRoomReady() {
  if (!_waiting) return;
  // Outside the request only the room asked for counts.
  if (!_requesting) {
    Registry* reg = Registry::current();
    std::shared_ptr<core::IRoomDisplay> asked = _requested.lock();
    if (!reg || !asked || reg->roomPtr() != asked) return;
  }
  std::shared_ptr<platform::EventDispatcher> keep = shared_from_this();
  _waiting = false;
  _readyListener.reset();
  enterRoom(parentProcess(), _positionId);
  _complete();
}

void GameControl::_applyAttributes(pugi::xml_node element) {
  core::IGameController* controller = gameController();
  model::GameModel* game = model::GameModel::getInstance();
  auto text = [&](const char* name) { return platform::attr(element, name); };

  if (auto v = text("language"); v && controller) controller->setLanguage(std::string(*v));
  if (auto v = text("actor"); v && game) {
    if (game->hasActor(std::string(*v))) game->setCurrentActor(std::string(*v));
    else Trace::warning(std::string(TAG) + "there is no actor " + inQuotes(*v) + "; the actor stays " +
                        inQuotes(game->currentActor()) + ".");
  }
  if (auto v = text("response"); v && game) {
    if (game->hasResponse(std::string(*v))) game->setCurrentResponse(std::string(*v));
    else Trace::warning(std::string(TAG) + "there is no response set " + inQuotes(*v) + ".");
  }
  if (auto v = text("inventory"); v && game) {
    if (game->hasInventory(std::string(*v))) game->setCurrentInventory(std::string(*v));
    else Trace::warning(std::string(TAG) + "there is no inventory " + inQuotes(*v) + ".");
  }
  double volume = 0;
  if (auto v = text("fxVolume"); v && controller && readVolume(*v, volume)) controller->setSoundfxVolume(volume);
  if (auto v = text("soundtrackVolume"); v && controller && readVolume(*v, volume))
    controller->setSoundtrackVolume(volume);
  if (auto v = text("voiceVolume"); v && controller && readVolume(*v, volume)) controller->setVoiceVolume(volume);
  if (auto v = text("voiceEnabled"); v && !v->empty() && controller) controller->setVoiceEnabled(utils::readFlag(*v));
  if (auto v = text("subtitleEnabled"); v && !v->empty() && controller)
    controller->setSubtitleEnabled(utils::readFlag(*v));
  if (auto v = text("fullScreenMode"); v && controller) controller->setFullScreenMode(std::string(*v));
}

void GameControl::destroy() {
  if (_waiting) {
    // Cut short before the room was ready: the entry is finished when that room is.
    _waiting = false;
    _readyListener.reset();
    std::shared_ptr<core::IRoomDisplay> room = _requested.lock();
    if (!room)
      if (Registry* reg = Registry::current()) room = reg->roomPtr();
    PendingEntry::adopt(std::move(room), _positionId);
  }
  _readyListener.reset();
  // The flag that a first pass set served the command of the second pass, which is done with it;
  // a flag written in the data stays.
  if (!_setFlag && _sourceXML.node && takeFlagged(_sourceXML)) _sourceXML.node.remove_attribute(SCRIPT_INIT);
  ProcessCommand::destroy();
}

}  // namespace vintrel::control

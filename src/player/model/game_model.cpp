/*
 * Loads the global game file, builds the models it describes and then holds the current choices of
 * the running game, such as language, actor, room and volumes. Control passes from load() to
 * _onGlobalLoaded() with _check(), then through the store's own load to _onCacheReady(), which
 * reads the models and sends MODEL_READY. Getters read through the game-state view with the file's
 * value as the default, and setters push there. The current actor is followed, so that changes to
 * its inventory or response reach the current values.
 */
#include "player/model/game_model.h"

#include "platform/trace.h"
#include "player/core/framework_slots.h"
#include "player/core/igame_system.h"
#include "player/events/model_event.h"
#include "player/events/startup_event.h"
#include "player/fileio/igame_cache.h"
#include "player/model/model_util.h"
#include "utils/xml_util.h"

namespace vintrel::model {

using events::ModelEvent;
using events::StartupEvent;
using platform::Trace;
using platform::XmlRef;
using D = GameModelData;

GameModel::GameModel(Enforcer) : DataModel(D::GLOBAL_MODEL) {}

GameModel::~GameModel() = default;

std::shared_ptr<GameModel> GameModel::create() { return std::make_shared<GameModel>(Enforcer{}); }

// Null when the slot is empty or holds another class, so callers must test it.
GameModel* GameModel::getInstance() { return dynamic_cast<GameModel*>(core::FrameworkSlots::gameModel()); }

// ------------------------------------------------------------------ loading

void GameModel::load() {
  if (_loading || _ready || _failed) {
    Trace::warning("[GameModel] the global game file is loaded once; this load is ignored.");
    return;
  }
  _loading = true;
  _loader = std::make_shared<XMLLoader>();
  // Both listeners are in place before load(), so an outcome reported during that call is not
  // lost.
  _loaderListeners += _loader->subscribe(XMLLoader::COMPLETE, [this](platform::Event&) { _onGlobalLoaded(); });
  _loaderListeners += _loader->subscribe(XMLLoader::IO_ERROR, [this](platform::Event&) {
    // A copy, because _fail() drops the loader before it uses the text.
    std::string reason = _loader ? _loader->error() : "the global game file could not be read";
    _fail(reason);
  });
  core::IGameSystem* system = gameSystem();
  // Without a game system the host counts as local, and load() then gets false as its second
  // argument.
  const bool local = !system || system->localHost();
  _loader->load(GLOBAL_FILE, !local);
}

void GameModel::_fail(const std::string& reason) {
  _loading = false;
  _failed = true;
  _loaderListeners.clear();
  _loader.reset();
  Trace::error("[GameModel] " + reason + "; the game cannot start.");
  StartupEvent e(StartupEvent::STEP_FAILED, reason);
  dispatchEvent(e);
}

// Tests what the later reading relies on and calls _fail() itself, so the caller just returns. A
// missing dialect or combo action ends the load at the first case found; a surplus one gives a
// warning and loading goes on.
bool GameModel::_check(pugi::xml_node root) {
  const std::string file = XMLLoader::pathOf(GLOBAL_FILE);
  if (std::string_view(root.name()) != "global") {
    _fail(file + ": the root element is <" + root.name() + ">, not <global>");
    return false;
  }
  for (const char* dialect : {"verbDialect", "itemDialect"}) {
    int n = countChildrenNamed(root, dialect);
    if (n == 0) {
      _fail(file + ": <global> has no <" + dialect + "> element");
      return false;
    }
    if (n > 1) Trace::warning("[GameModel] " + file + ": <global> has more than one <" + dialect + ">; the first is used.");
  }
  for (pugi::xml_node combos = root.first_child(); combos; combos = combos.next_sibling()) {
    if (!isElement(combos, "combos")) continue;
    for (pugi::xml_node c = combos.first_child(); c; c = c.next_sibling()) {
      if (!isElement(c, "combo")) continue;
      int n = countChildrenNamed(c, "action");
      if (n == 0) {
        ParseContext context(file);
        _fail(ParseContext::describe(c) + " has no <action> element");
        return false;
      }
      if (n > 1) {
        ParseContext context(file);
        Trace::warning("[GameModel] " + ParseContext::describe(c) + " has more than one <action>; the first is used.");
      }
    }
  }
  return true;
}

void GameModel::_onGlobalLoaded() {
  _document = _loader->data();
  _loaderListeners.clear();
  _loader.reset();
  XmlRef root = platform::documentElement(_document);
  if (!root || !_check(root.node)) return;

  // The writer's line breaks and indentation, for the whole run.
  platform::setMarkupIndent(!utils::XmlUtil::readFlag(root.node, "compact", false));

  fileio::IGameCache* store = gameCache();
  const std::string appId(utils::XmlUtil::attributeText(root.node, "id"));
  if (!store) {
    Trace::warning("[GameModel] there is no game-state store; the game state is not kept.");
    _onCacheReady();
    return;
  }
  // Subscribed before the store loads, as the ready notice may come during load() itself.
  _cacheReadyListener = store->subscribe(ModelEvent::CACHE_READY, [this](platform::Event&) {
    _cacheReadyListener.reset();
    _onCacheReady();
  });
  store->load(appId);
}

void GameModel::_onCacheReady() {
  // A further ready notice after loading has ended is ignored, so the models are not read twice.
  if (!_loading) return;
  XmlRef root = platform::documentElement(_document);
  pugi::xml_node node = root.node;
  ParseContext context(XMLLoader::pathOf(GLOBAL_FILE));

  // Comes first because setCurrentLanguage() below writes through the view that this sets, and so
  // that this model is subscribed to "cacheRefresh" ahead of models bound during the parsing.
  setCacheEnabled(true);

  _data.parseAttributes(node);
  // Read second, so a value given in both places comes from `config`.
  if (pugi::xml_node config = firstChildNamed(node, "config")) _data.parseAttributes(config);

  utils::Value language = gameCache() ? gameCache()->language() : utils::Value();
  // A stored language sends CHANGE_LANGUAGE here, before the models below are read and before
  // MODEL_READY.
  if (language.isText()) setCurrentLanguage(language.asText());
  else setLanguageKey("");  // no language chosen yet: texts come from their first child

  _data.title = platform::textOf(firstChildNamed(node, "title"));
  _data.author = platform::textOf(firstChildNamed(node, "author"));
  _data.verbDialect = XmlRef{_document, firstChildNamed(node, "verbDialect")};
  _data.itemDialect = XmlRef{_document, firstChildNamed(node, "itemDialect")};

  for (pugi::xml_node c : node.children("actors")) _actors.parse(_document, c, "actor");
  for (pugi::xml_node c : node.children("combos")) _combos.parse(_document, c);
  for (pugi::xml_node c : node.children("items")) _items.parse(_document, c, "item");
  for (pugi::xml_node c : node.children("inventories")) _inventories.parse(_document, c, "inventory");
  for (pugi::xml_node c : node.children("responses")) _responses.parse(_document, c, "response");
  for (pugi::xml_node c : node.children("scripts")) _scripts.parse(_document, c, "script");

  _methodology = Methodology::create();

  // The flags change before MODEL_READY goes out, so its listeners find loading finished.
  _loading = false;
  _ready = true;
  DataModel::parse(root);
  _notify(ModelEvent::MODEL_READY);
}

void GameModel::refresh() {
  // The view is renewed first, since currentActor() reads through it.
  _cache = _sessionNamespace(D::GLOBAL_MODEL);
  // Follow the actor that the new game state names (no change events are sent).
  std::string actor = currentActor();
  // The actor's settings are not taken over here: that could overwrite the inventory and response
  // of the game state just restored.
  if (hasActor(actor)) _followActor(getActor(actor));
  else _actorListener.reset();
  update();
}

// ------------------------------------------------------------------ game-state values

std::string GameModel::currentLanguage() const { return valueText(_cache.pull(D::LANGUAGE, _data.language)); }

void GameModel::setCurrentLanguage(const std::string& language) {
  _cache.push(D::LANGUAGE, language, _data.language);
  // Set before the notice, so listeners that fetch texts get the new language.
  setLanguageKey(language);
  _notify(ModelEvent::CHANGE_LANGUAGE);
}

std::string GameModel::currentActor() const { return valueText(_cache.pull(D::ACTOR, _data.actor)); }

void GameModel::setCurrentActor(const std::string& id) {
  if (!hasActor(id)) return;
  // The old actor is let go first, so a change made to it while CHANGE_ACTOR is handled does not
  // reach the current values. Inventory and response follow after that notice, so its listeners
  // still read the former ones.
  _actorListener.reset();
  _cache.push(D::ACTOR, id, _data.actor);
  _notify(ModelEvent::CHANGE_ACTOR);
  auto actor = getActor(id);
  _followActor(actor);
  _takeActorSettings(actor);
}

void GameModel::_followActor(const std::shared_ptr<Actor>& actor) {
  // The listener sits on the actor itself: a shared_ptr in it would keep the actor alive through
  // its own listener. The assignment below also ends the subscription to a former actor.
  std::weak_ptr<Actor> weak = actor;
  _actorListener = actor->subscribe(ModelEvent::UPDATE_DISPLAY, [this, weak](platform::Event&) {
    if (auto a = weak.lock()) _takeActorSettings(a);
  });
}

// An id that names no inventory or response leaves the current value, as the setters ignore it.
void GameModel::_takeActorSettings(const std::shared_ptr<Actor>& actor) {
  setCurrentInventory(actor->inventory());
  setCurrentResponse(actor->response());
}

std::string GameModel::currentInventory() const { return valueText(_cache.pull(D::INVENTORY, _data.inventory)); }

void GameModel::setCurrentInventory(const std::string& id) {
  if (!hasInventory(id)) return;
  _cache.push(D::INVENTORY, id, _data.inventory);
  _notify(ModelEvent::CHANGE_INVENTORY);
}

std::string GameModel::currentResponse() const { return valueText(_cache.pull(D::RESPONSE, _data.response)); }

void GameModel::setCurrentResponse(const std::string& id) {
  if (!hasResponse(id)) return;
  _cache.push(D::RESPONSE, id, _data.response);
  _notify(ModelEvent::CHANGE_RESPONSE);
}

std::string GameModel::currentRoom() const { return valueText(_cache.pull(D::ROOM, _data.room)); }

void GameModel::setCurrentRoom(const std::string& id) {
  _cache.push(D::ROOM, id, _data.room);
  _notify(ModelEvent::CHANGE_ROOM);
}

double GameModel::soundfxVolume() const { return valueNumber(_cache.pull(D::SOUND_FX, _data.soundfxVolume)); }
// Stored as given, so the caller keeps the range. The three volumes share CHANGE_VOLUME, and a
// listener has to read them to learn which one changed.
void GameModel::setSoundfxVolume(double value) {
  _cache.push(D::SOUND_FX, value, _data.soundfxVolume);
  _notify(ModelEvent::CHANGE_VOLUME);
}
double GameModel::soundtrackVolume() const {
  return valueNumber(_cache.pull(D::SOUNDTRACK, _data.soundtrackVolume));
}
void GameModel::setSoundtrackVolume(double value) {
  _cache.push(D::SOUNDTRACK, value, _data.soundtrackVolume);
  _notify(ModelEvent::CHANGE_VOLUME);
}
double GameModel::voiceVolume() const { return valueNumber(_cache.pull(D::VOICE, _data.voiceVolume)); }
void GameModel::setVoiceVolume(double value) {
  _cache.push(D::VOICE, value, _data.voiceVolume);
  _notify(ModelEvent::CHANGE_VOLUME);
}
bool GameModel::voiceEnabled() const { return valueFlag(_cache.pull(D::TALKIE, _data.voices), _data.voices); }
// The voice and subtitle settings are stored without a notice from this model, unlike the volumes,
// so code that depends on them must read them again.
void GameModel::setVoiceEnabled(bool value) { _cache.push(D::TALKIE, value, _data.voices); }
bool GameModel::subtitleEnabled() const {
  return valueFlag(_cache.pull(D::SUBTITLE, _data.subtitles), _data.subtitles);
}
void GameModel::setSubtitleEnabled(bool value) { _cache.push(D::SUBTITLE, value, _data.subtitles); }
double GameModel::subtitleSpeed() const {
  return valueNumber(_cache.pull(D::SUBTITLE_SPEED, _data.subtitleSpeed), _data.subtitleSpeed);
}
void GameModel::setSubtitleSpeed(double value) { _cache.push(D::SUBTITLE_SPEED, value, _data.subtitleSpeed); }

// ------------------------------------------------------------------ current models

std::shared_ptr<Actor> GameModel::currentActorModel() { return getActor(currentActor()); }
std::shared_ptr<InventoryCollection> GameModel::currentInventoryModel() { return getInventory(currentInventory()); }
std::shared_ptr<ActionList> GameModel::currentResponseModel() {
  std::string id = currentResponse();
  // DEFAULT_RESPONSE stands in when the id is empty; currentResponse() itself still returns the
  // empty text.
  return getResponse(id.empty() ? DEFAULT_RESPONSE : id);
}
std::shared_ptr<Room> GameModel::currentRoomModel() { return getRoom(currentRoom()); }

bool GameModel::unloadRoom(const std::string& id) {
  // The current room stays loaded; false means that nothing was unloaded.
  if (id == currentRoom() || !_rooms.contains(id)) return false;
  // Taken out of the set before destroy(), so a lookup during that call does not find a
  // half-dismantled room.
  if (auto room = _rooms.removeModel(id)) room->destroy();
  return true;
}

void GameModel::destroy() {
  // The listeners go first, so an actor's notice during the teardown does not come back as a
  // change of inventory or response.
  _actorListener.reset();
  _cacheReadyListener.reset();
  _loaderListeners.clear();
  _loader.reset();
  _rooms.destroy();
  _keys.destroy();
  _scripts.destroy();
  _responses.destroy();
  _items.destroy();
  _inventories.destroy();
  _combos.destroy();
  _actors.destroy();
  if (_methodology) _methodology->destroy();
  setCacheEnabled(false);
}

}  // namespace vintrel::model

#pragma once
// The game model: reads the global game file "xml/global.xml", has the game-state store read
// the settings record of this game, builds the definitions (actors, combinations, items,
// inventories, default-response sets, global scripts) and sends "modelReady". From then on it
// keeps the current actor, inventory, default-response set, room, language, volumes and the
// voice and subtitle options in the game state (namespace "global"), hands out every model by
// id (an id the file does not define gives an empty model) and keeps the run-time methods and
// the per-key records.
//
// A global file that cannot be read, deciphered or parsed, whose root is not `global`, or that
// lacks its verb dialect, its item dialect or the action of a combination, ends the load with
// an error trace line naming the file and the element and StartupEvent::STEP_FAILED on the
// model: the start-up chain stops there and never waits for "modelReady".
#include <memory>
#include <string>
#include <vector>

#include "platform/markup.h"
#include "player/core/igame_model.h"
#include "player/model/action.h"
#include "player/model/actor.h"
#include "player/model/data_model.h"
#include "player/model/game_model_data.h"
#include "player/model/inventory_collection.h"
#include "player/model/inventory_combo.h"
#include "player/model/inventory_item.h"
#include "player/model/key_stroke.h"
#include "player/model/methodology.h"
#include "player/model/room.h"
#include "player/model/script.h"
#include "player/model/xml_loader.h"

namespace vintrel::model {

class GameModel final : public DataModel, public core::IGameModel {
  struct Enforcer {
   private:
    Enforcer() = default;
    friend class GameModel;
  };

 public:
  static constexpr const char* GLOBAL_FILE = "global";
  // The response set used while no current one is set.
  static constexpr const char* DEFAULT_RESPONSE = "main";

  explicit GameModel(Enforcer);
  ~GameModel() override;
  // A new model; the registry's factory makes the one of the run.
  static std::shared_ptr<GameModel> create();
  // The current registry's game model, null when it holds none (or another kind).
  static GameModel* getInstance();

  platform::EventDispatcher& dispatcher() override { return *this; }

  // Reads the global file, then the settings record, then the definitions; "modelReady" or
  // StartupEvent::STEP_FAILED. Runs once.
  void load() override;
  bool isReady() const { return _ready; }
  // Rebinds to the new game state and sends "updateDisplay".
  void refresh() override;

  // --- the global file
  const GameModelData& data() const { return _data; }
  const platform::XmlDocPtr& document() const { return _document; }
  int stageWidth() const override { return _data.stageWidth; }
  int stageHeight() const override { return _data.stageHeight; }
  std::string coreLibs() const override { return _data.coreLibs; }
  std::string voiceLibs() const override { return _data.voiceLibs; }
  bool systemVoiceEnabled() const override { return _data.voices; }
  const std::string& gameTitle() const { return _data.title; }
  const std::string& authorName() const { return _data.author; }
  // The templates of the current language.
  std::string verbDialect() const { return _selectLanguage(_data.verbDialect.node); }
  std::string itemDialect() const { return _selectLanguage(_data.itemDialect.node); }

  // --- values in the game state
  std::string currentLanguage() const;
  // Also sets the language key of every model; sends "changeLanguage".
  void setCurrentLanguage(const std::string& language);
  std::string currentActor() const;
  // Only for an actor the model holds: "changeActor", then the actor's inventory and response
  // set become current.
  void setCurrentActor(const std::string& id);
  std::string currentInventory() const;
  void setCurrentInventory(const std::string& id);
  std::string currentResponse() const;
  void setCurrentResponse(const std::string& id);
  // Any value; sends "changeRoom".
  std::string currentRoom() const;
  void setCurrentRoom(const std::string& id);
  double soundfxVolume() const override;
  void setSoundfxVolume(double value);
  double soundtrackVolume() const;
  void setSoundtrackVolume(double value);
  double voiceVolume() const;
  void setVoiceVolume(double value);
  bool voiceEnabled() const;
  void setVoiceEnabled(bool value);
  bool subtitleEnabled() const;
  void setSubtitleEnabled(bool value);
  double subtitleSpeed() const;
  void setSubtitleSpeed(double value);

  std::shared_ptr<Actor> currentActorModel();
  std::shared_ptr<InventoryCollection> currentInventoryModel();
  // The set "main" while no current response set is set.
  std::shared_ptr<ActionList> currentResponseModel();
  std::shared_ptr<Room> currentRoomModel();
  const std::shared_ptr<Methodology>& methodology() const { return _methodology; }

  // --- lookups: get creates an empty model for an id the file does not define; has tells
  // whether the set holds the id (also for a model created so).
  std::shared_ptr<Actor> getActor(const std::string& id) { return _actors.getModel(id); }
  bool hasActor(const std::string& id) const { return _actors.contains(id); }
  std::shared_ptr<InventoryCollection> getInventory(const std::string& id) { return _inventories.getModel(id); }
  bool hasInventory(const std::string& id) const { return _inventories.contains(id); }
  std::shared_ptr<InventoryItem> getItem(const std::string& id) { return _items.getModel(id); }
  bool hasItem(const std::string& id) const { return _items.contains(id); }
  std::shared_ptr<InventoryCombo> getItemCombo(const std::string& item1, const std::string& item2) const {
    return _combos.getComboOf(item1, item2);
  }
  std::shared_ptr<InventoryCombo> getCombo(const std::string& id) { return _combos.getModel(id); }
  bool hasCombo(const std::string& id) const { return _combos.contains(id); }
  std::shared_ptr<ActionList> getResponse(const std::string& id) { return _responses.getModel(id); }
  bool hasResponse(const std::string& id) const { return _responses.contains(id); }
  std::shared_ptr<Script> getScript(const std::string& id) { return _scripts.getModel(id); }
  bool hasScript(const std::string& id) const { return _scripts.contains(id); }
  // A room model is created unloaded on the first request; it reads its file when shown.
  std::shared_ptr<Room> getRoom(const std::string& id) { return _rooms.getModel(id); }
  bool hasRoom(const std::string& id) const { return _rooms.contains(id); }
  // Removes and destroys a room model other than the current room; false otherwise.
  bool unloadRoom(const std::string& id);
  std::shared_ptr<KeyStroke> getKey(const std::string& key) { return _keys.getModel(key); }
  bool hasKey(const std::string& key) const { return _keys.contains(key); }
  // The per-key records in creation order (the argument is not used).
  const std::vector<std::shared_ptr<KeyStroke>>& keyList(const std::string& key = "") const { return _keys.contents(); }

  const DataModelSet<Actor>& actors() const { return _actors; }
  const DataModelSet<InventoryItem>& items() const { return _items; }
  const DataModelSet<InventoryCollection>& inventories() const { return _inventories; }
  const ComboModelSet& combos() const { return _combos; }
  const DataModelSet<ActionList>& responses() const { return _responses; }
  const DataModelSet<Script>& scripts() const { return _scripts; }
  const DataModelSet<Room>& rooms() const { return _rooms; }

  void destroy() override;

 private:
  void _onGlobalLoaded();
  void _onCacheReady();
  void _fail(const std::string& reason);
  bool _check(pugi::xml_node root);
  void _followActor(const std::shared_ptr<Actor>& actor);
  void _takeActorSettings(const std::shared_ptr<Actor>& actor);

  GameModelData _data;
  platform::XmlDocPtr _document;
  std::shared_ptr<XMLLoader> _loader;
  platform::SubscriptionSet _loaderListeners;
  platform::Subscription _cacheReadyListener;
  platform::Subscription _actorListener;
  bool _loading = false;
  bool _ready = false;
  bool _failed = false;

  DataModelSet<Actor> _actors;
  ComboModelSet _combos;
  DataModelSet<InventoryCollection> _inventories;
  DataModelSet<InventoryItem> _items;
  DataModelSet<ActionList> _responses;
  DataModelSet<Script> _scripts;
  DataModelSet<Room> _rooms;
  DataModelSet<KeyStroke> _keys;
  std::shared_ptr<Methodology> _methodology;
};

}  // namespace vintrel::model

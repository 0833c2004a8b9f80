#pragma once
// The script controller and the player interface.
//
// load() starts scripting: from then on every "vintrelScript" event that reaches the stage runs
// its script (the element itself) as a branch or a new trunk, and the global script
// "_onStartUp" runs as a new trunk, or, when the game defines none, a script that shows the game
// menu. Every request to run a script becomes a process; the reserved global scripts run as
// copies, each as a new trunk, so that each cuts short the one before it as soon as that one
// waits on a command.
//
// The game operations (new game, continue, load, save, import, export, saved games) are gated
// on the game menu: while the menu layer's allowMenuAccess is false they do nothing and send
// nothing, savedGames is empty and exportGame an empty object; clearGame works regardless.
//
// New game: the curtain shows at once, the room on screen is cleared (its exit save and cleanup
// script), the store starts an empty game state; then "_onStartGame", then "_onNewGame" (or the
// configuration script: a `game` command with the current actor and room), then
// "vintrelLoadComplete".
//
// Load and continue read the chosen record first, while the room stays on screen: a slot outside
// 0 to 25, a record that cannot be read, an empty slot or a continue without an auto-save leave
// the room and the display as they were and send "vintrelLoadComplete" with success false. A
// record that reads is taken as the game state after the room on screen was cleared, so the
// room's exit save (slot 0 and the auto-save) never overwrites the game the player asked for;
// loading slot 0 skips that exit save altogether (a debug trace line says so). Then
// "_onStartGame", "_onLoadGame", the configuration script (entering the saved room at the saved
// entry position, when the record holds one) and "vintrelLoadComplete" with success true.
//
// Saves send "vintrelSaveComplete" with success true once written, false when the store refused
// or failed; clears send "vintrelClearComplete" the same way. Every notice is a VintrelMenuEvent
// on the controller itself.
//
// The store's record of a slot is read ahead through the class-wide record store factory
// (fileio::FileIO::create), which is the one the registry's game-state store uses. A store that
// is not the game-state store of the player is not read ahead: the display is reset and the
// store itself reads the slot.
#include <memory>
#include <string>
#include <vector>

#include "platform/events.h"
#include "platform/markup.h"
#include "player/core/igame_controller.h"

namespace vintrel::fileio {
class FileIO;
}

namespace vintrel::control {

class GameController final : public core::IGameController {
  struct Enforcer {
   private:
    Enforcer() = default;
    friend class GameController;
  };

 public:
  static constexpr int MANUAL_SLOTS = 25;       // slots 0 to 24
  static constexpr int AUTO_SAVE_SLOT = 25;
  static constexpr const char* DIALOGUE_COMPLETE = "vintrelDialogueComplete";

  explicit GameController(Enforcer);
  ~GameController() override;
  // A new controller; the registry's factory makes the one of the run. Making one installs the
  // handlers of the `game`, `room`, `data`, `library` and `tree` elements in the command factory.
  static std::shared_ptr<GameController> create();
  // The current registry's controller, null when it holds none (or another kind).
  static GameController* getInstance();
  // Installs the five handlers of this part of the engine in the command factory.
  static void installHandlers();

  // --- IGameController
  void load() override;
  void process(const std::shared_ptr<model::Action>& action, bool processAsBranch = false) override;

  // --- IVintrelPlayer, in declared order
  void processXML(const platform::XmlRef& xml, bool processAsBranch = false) override;
  std::vector<std::string> savedGames() const override;
  core::IGameSound* sound() const override;
  int activeGameIndex() const override { return -1; }
  bool hasContinueGame() const override;
  void continueGame() override;
  void newGame() override;
  void loadGame(unsigned slot) override;
  void saveGame(unsigned slot, const std::string& name) override;
  void clearGame(unsigned slot) override;
  utils::ObjectPtr exportGame() override;
  void importGame(const utils::ObjectPtr& data, unsigned index = 0, const std::string& name = "") override;
  bool hasCacheVar(const std::string& field) const override;
  std::string getCacheVar(const std::string& field) const override;
  void setCacheVar(const std::string& field, const std::string& value) override;
  bool logicEval(const std::string& expression) override;
  std::string logicParse(const std::string& expression) override;
  void playDialogue(const platform::XmlRef& xml) override;
  utils::ObjectPtr getActionTargetInfo() const override;
  std::shared_ptr<external::IVPInventorySlot> getInventorySlot() override;
  bool gameHasLaunched() const override;
  std::string gameTitle() const override;
  std::string authorName() const override;
  std::shared_ptr<platform::DisplayObject> window() const override;
  int windowWidth() const override;
  int windowHeight() const override;
  bool quitEnabled() const override;
  void quit() override;
  std::string legalText() const override;
  bool hasAcceptedLegal() const override;
  void setHasAcceptedLegal(bool value) override;
  bool hasSelectedLanguage() const override;
  void setHasSelectedLanguage(bool value) override;
  bool fullScreenEnabled() const override;
  std::string fullScreenMode() const override;
  void setFullScreenMode(const std::string& mode) override;
  std::string graphicsQuality() const override;
  void setGraphicsQuality(const std::string& quality) override;
  std::string language() const override;
  void setLanguage(const std::string& language) override;
  bool voiceEnabled() const override;
  void setVoiceEnabled(bool value) override;
  bool subtitleEnabled() const override;
  void setSubtitleEnabled(bool value) override;
  double subtitleSpeed() const override;
  void setSubtitleSpeed(double value) override;
  double voiceVolume() const override;
  void setVoiceVolume(double value) override;
  double soundfxVolume() const override;
  void setSoundfxVolume(double value) override;
  double soundtrackVolume() const override;
  void setSoundtrackVolume(double value) override;
  bool keyboardEnabled() const override;
  void setKeyboardEnabled(bool value) override;

  // --- beside the interfaces
  bool loaded() const { return _loaded; }
  // The menu-access gate: the game menu layer's allowMenuAccess.
  bool menuAccess() const;
  // Runs a copy of the global script of that id as a new trunk; without one, the fallback (as
  // it is); with neither, nothing.
  void runReservedScript(const std::string& id, const platform::XmlRef& fallback = {});
  // A `script` element holding one `game` command with the model's current actor and room
  // (the room followed by ":" and the saved entry position when the game state holds one; the
  // read clears that position in the running game state).
  platform::XmlRef configurationScript();
  // A `script` element holding `<menu display="show"/>`.
  static platform::XmlRef defaultStartUpScript();
  // A `script` element holding `<dialogue play="*"/>` and the signal of "vintrelDialogueComplete".
  static platform::XmlRef dialogueScript();
  // Whether a load or continue is reading its record right now.
  bool loadPending() const { return static_cast<bool>(_pendingRead); }

 private:
  struct PendingRead;
  struct PendingOp;

  void _resetDisplay(bool keepSlot0);
  void _requestLoad(int slot);
  void _loadThroughStore(int slot);
  void _onRecordRead(int slot, utils::ObjectPtr data);
  void _onLoadFailed(int slot, const std::string& reason);
  void _onNewGameReady();
  void _onGameLoaded();
  void _onGameImported();
  void _applyVolumes();
  void _send(const char* type, bool success);
  PendingOp& _track(int slot);
  void _untrack(const PendingOp* op);

  bool _loaded = false;
  platform::Subscription _scriptListener;
  // The one-shot listeners on the store while a new game, load or import is under way.
  platform::SubscriptionSet _gameListeners;
  std::shared_ptr<PendingRead> _pendingRead;
  std::vector<std::unique_ptr<PendingOp>> _pendingOps;
  // Set while the room on screen is cleared for a load of slot 0: its exit save is skipped.
  bool _keepSlot0 = false;
};

}  // namespace vintrel::control

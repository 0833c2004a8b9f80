#pragma once
// The player interface: what a content clip or the game menu may ask of the player. The
// controller implements it (and sends the menu's completion notices, VintrelMenuEvent, on it).
//
// Operations marked "menu only" do nothing, or give an empty result, while the game menu is not
// the engine's own menu movie (its allowMenuAccess is false).
#include <memory>
#include <string>
#include <vector>

#include "platform/markup.h"
#include "utils/value.h"

namespace vintrel::platform {
class DisplayObject;
class EventDispatcher;
}  // namespace vintrel::platform

namespace vintrel::core {
class IGameSound;
}

namespace vintrel::external {

class IVPInventorySlot;

class IVintrelPlayer {
 public:
  virtual ~IVintrelPlayer() = default;

  // The dispatcher the controller sends the menu notices on.
  virtual platform::EventDispatcher& dispatcher() = 0;

  // In declared order.
  // 1. Runs the script: a new trunk process that cuts the running trunk short, or a branch.
  virtual void processXML(const platform::XmlRef& xml, bool processAsBranch = false) = 0;
  // 2. The 25 slot names of the settings record ("" for a free slot); menu only (empty list).
  virtual std::vector<std::string> savedGames() const = 0;
  // 3. The sound service.
  virtual core::IGameSound* sound() const = 0;
  // 4. Always -1.
  virtual int activeGameIndex() const = 0;
  // 5. An auto-save exists.
  virtual bool hasContinueGame() const = 0;
  // 6-9. Menu only.
  virtual void continueGame() = 0;
  virtual void newGame() = 0;
  virtual void loadGame(unsigned slot) = 0;
  virtual void saveGame(unsigned slot, const std::string& name) = 0;
  // 10. Empties the slot.
  virtual void clearGame(unsigned slot) = 0;
  // 11. Menu only: a deep copy of the game-state data (an empty object otherwise).
  virtual utils::ObjectPtr exportGame() = 0;
  // 12. Menu only.
  virtual void importGame(const utils::ObjectPtr& data, unsigned index = 0, const std::string& name = "") = 0;
  // 13-15. Game-state variables.
  virtual bool hasCacheVar(const std::string& field) const = 0;
  virtual std::string getCacheVar(const std::string& field) const = 0;
  virtual void setCacheVar(const std::string& field, const std::string& value) = 0;
  // 16-17. Logic expressions.
  virtual bool logicEval(const std::string& expression) = 0;
  virtual std::string logicParse(const std::string& expression) = 0;
  // 18. Plays the element's `dia` lines (or the element as one line) as a branch, then announces
  // "vintrelDialogueComplete" on the stage; nothing when no line could be read.
  virtual void playDialogue(const platform::XmlRef& xml) = 0;
  // 19. The action properties of the verb selector's current target, or an empty object.
  virtual utils::ObjectPtr getActionTargetInfo() const = 0;
  // 20. A new inventory slot.
  virtual std::shared_ptr<IVPInventorySlot> getInventorySlot() = 0;
  // 21. True while a room is shown.
  virtual bool gameHasLaunched() const = 0;
  // 22-23. From the global file.
  virtual std::string gameTitle() const = 0;
  virtual std::string authorName() const = 0;
  // 24. The game display root.
  virtual std::shared_ptr<platform::DisplayObject> window() const = 0;
  // 25-26. The display's design size.
  virtual int windowWidth() const = 0;
  virtual int windowHeight() const = 0;
  // 27-28. Quitting through the host's quit strategy.
  virtual bool quitEnabled() const = 0;
  virtual void quit() = 0;
  // 29. The legal text of the system settings.
  virtual std::string legalText() const = 0;
  // 30-31. Flags of the settings record.
  virtual bool hasAcceptedLegal() const = 0;
  virtual void setHasAcceptedLegal(bool value) = 0;
  virtual bool hasSelectedLanguage() const = 0;
  virtual void setHasSelectedLanguage(bool value) = 0;
  // 32. The host allows full screen.
  virtual bool fullScreenEnabled() const = 0;
  // 33. Read: the stored mode (a VPFullScreenMode value); write: applies it to the display.
  virtual std::string fullScreenMode() const = 0;
  virtual void setFullScreenMode(const std::string& mode) = 0;
  // 34. "best" or "medium".
  virtual std::string graphicsQuality() const = 0;
  virtual void setGraphicsQuality(const std::string& quality) = 0;
  // 35. The settings record's language; write: the model's current language and the record's.
  virtual std::string language() const = 0;
  virtual void setLanguage(const std::string& language) = 0;
  // 36-41. The game model's sound and subtitle settings (volumes and speed 0 to 1).
  virtual bool voiceEnabled() const = 0;
  virtual void setVoiceEnabled(bool value) = 0;
  virtual bool subtitleEnabled() const = 0;
  virtual void setSubtitleEnabled(bool value) = 0;
  virtual double subtitleSpeed() const = 0;
  virtual void setSubtitleSpeed(double value) = 0;
  virtual double voiceVolume() const = 0;
  virtual void setVoiceVolume(double value) = 0;
  virtual double soundfxVolume() const = 0;
  virtual void setSoundfxVolume(double value) = 0;
  virtual double soundtrackVolume() const = 0;
  virtual void setSoundtrackVolume(double value) = 0;
  // 42. Read: keyboard input is on (its own flag and the system's); write: its own flag.
  virtual bool keyboardEnabled() const = 0;
  virtual void setKeyboardEnabled(bool value) = 0;
};

}  // namespace vintrel::external

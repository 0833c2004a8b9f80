#pragma once
// The system service: gathers the loader parameters and the settings file at start-up, hands
// each setting to what it configures, and announces "vintrelSystemReady". For the rest of the
// run it answers what the host allows (quitting, full screen, scaling to show all), which keys
// skip, what the legal text is, and runs the installed quit strategy.
//
// Start-up: the registry makes the one instance with getInstance(); the application shell
// installs its quit strategy and full-screen display state and gives the game folder; the
// player root listens for "vintrelSystemReady" and calls load(). The settings file is read at
// once, so the ready event goes out inside load().
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/events.h"
#include "player/system/display_state.h"
#include "player/system/host_info.h"
#include "player/system/quit.h"

namespace vintrel::platform {
class GameFolder;
}

namespace vintrel::system {

class GameSystem final : public platform::EventDispatcher {
  struct Enforcer {
   private:
    Enforcer() = default;
    friend class GameSystem;
  };

 public:
  static constexpr const char* VERSION = "v2.0";
  // Initial skip keys: Tab and Space.
  static constexpr unsigned DEFAULT_SKIP_KEY = 9;
  static constexpr unsigned DEFAULT_DIALOGUE_SKIP_KEY = 32;

  // Only getInstance() can make one.
  explicit GameSystem(Enforcer);
  ~GameSystem() override;

  // The one instance, made on the first call.
  static std::shared_ptr<GameSystem> getInstance();
  // Drops the instance and puts every class-wide setting back (SystemParams, quit strategy,
  // full-screen display state): a registry that is thrown away calls it, so does a test.
  static void resetInstance();

  // --- what the system answers
  // The file that loaded the player was loaded from a "file:" address; data reads then carry
  // no cache-busting query. The desktop application's start information always is.
  bool localHost() const;
  std::string vintrelVersion() const { return VERSION; }
  // What the host allows, by the kind of host (HostInfo::playerType()).
  bool quitEnabled() const;
  bool fullScreenEnabled() const;
  bool showAllEnabled() const;
  // The staticWindow setting.
  bool staticWindow() const { return staticWindow_; }
  // The state the display root gives the stage when it goes full screen.
  StageDisplayState fullScreenDisplayState() const { return fullScreenDisplayStateSlot(); }
  unsigned skipKeyCode() const { return skipKeyCode_; }
  // The key that ends the current dialogue line, and whether a press anywhere does.
  unsigned diaSkipKeyCode() const { return diaSkipKeyCode_; }
  bool diaMouseSkip() const { return diaMouseSkip_; }
  // The markup of the legal setting, "" when there is none.
  const std::string& legalText() const { return legalText_; }
  bool hasParam(std::string_view param) const;
  // The parameter table's value, else the default.
  std::string getParam(std::string_view param, std::string_view defaultValue = {}) const;
  const ParamTable& params() const { return params_; }
  // Runs the installed quit strategy when quitEnabled(), else does nothing.
  void quit();
  // The inventory item whose slot is under the pointer, or none.
  const std::optional<std::string>& inventoryItemSelected() const { return inventoryItemSelected_; }
  void setInventoryItemSelected(std::optional<std::string> itemId) { inventoryItemSelected_ = std::move(itemId); }

  // --- class-wide
  // Runs the installed quit strategy, first installing a plain Quit when none is installed.
  static void runQuitStrategy();
  // Installs a quit strategy (null leaves the current one).
  static void setQuit(std::shared_ptr<Quit> method);
  static std::shared_ptr<Quit> quitStrategy();
  static void setFullScreenDisplayState(StageDisplayState state);

  // --- start-up
  // Where the settings file is read from: a game folder (kept by reference; it must outlive
  // load) or any reader of game-relative paths. Without one the file counts as missing.
  void setGameFolder(const platform::GameFolder* folder);
  using TextReader = std::function<std::optional<std::string>(std::string_view gamePath)>;
  void setTextReader(TextReader reader);

  // Gathers the loader parameters of the own and the host's start information (the host's
  // value wins), reads the settings file (the parameter "systemXML" or "xml/system.xml"; loader
  // parameters beat the file), configures and sends "vintrelSystemReady" on itself. A missing,
  // empty or malformed file leaves the defaults with a trace line; the ready event goes out all
  // the same. Runs once; a second call is ignored with a trace line. Never throws.
  void load(const StartInfo& info, const StartInfo* parentInfo = nullptr);
  bool loaded() const { return loaded_; }

 private:
  static StageDisplayState& fullScreenDisplayStateSlot();
  static std::shared_ptr<Quit>& quitSlot();

  void _readSettingsFile();
  void _configure();
  void _configureSkipKeys();
  void _sendReady();

  ParamTable params_;
  std::optional<StartInfo> startInfo_;
  unsigned skipKeyCode_ = DEFAULT_SKIP_KEY;
  unsigned diaSkipKeyCode_ = DEFAULT_DIALOGUE_SKIP_KEY;
  bool diaMouseSkip_ = false;
  bool staticWindow_ = false;
  std::optional<std::string> inventoryItemSelected_;
  std::string legalText_;
  TextReader reader_;
  bool loaded_ = false;
};

}  // namespace vintrel::system

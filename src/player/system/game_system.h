#pragma once
// The system service: gathers the loader parameters and the settings file at start-up, hands
// each setting to what it configures, and announces "vintrelSystemReady". For the rest of the
// run it answers what the host allows (quitting, full screen, scaling to show all), which keys
// skip, what the legal text is, and runs the installed quit strategy.
//
// Start-up: the registry takes the instance from getInstance(); the application shell installs
// its quit strategy and full-screen display state and gives the game folder; the player root
// listens for "vintrelSystemReady" and calls load(). The settings file is read at once, so the
// ready event goes out inside load().
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "player/core/igame_system.h"
#include "player/system/settings_file.h"

namespace vintrel::platform {
class GameFolder;
}

namespace vintrel::system {

class GameSystem final : public core::IGameSystem {
  struct Enforcer {
   private:
    Enforcer() = default;
    friend class GameSystem;
  };

 public:
  static constexpr const char* VERSION = "v2.0";
  // Initial skip keys: Tab and Space.
  static constexpr std::uint32_t DEFAULT_SKIP_KEY = 9;
  static constexpr std::uint32_t DEFAULT_DIALOGUE_SKIP_KEY = 32;

  // Only getInstance() can make one.
  explicit GameSystem(Enforcer);
  ~GameSystem() override;

  // The one instance, made on the first call.
  static std::shared_ptr<GameSystem> getInstance();
  // Drops the instance and puts every class-wide setting back (SystemParams, quit strategy,
  // full-screen display state), so the next getInstance() starts a new run: a registry that is
  // built for a new run calls it before getInstance(), and so does a test.
  static void resetInstance();

  // --- IGameSystem
  // The file that loaded the player was loaded from a "file:" address; data reads then carry
  // no cache-busting query. The desktop application's start information always is.
  bool localHost() const override;
  std::string vintrelVersion() const override { return VERSION; }
  // What the host allows, by the kind of host (HostInfo::playerType()).
  bool quitEnabled() const override;
  // The staticWindow setting.
  bool staticWindow() const override { return staticWindow_; }
  bool fullScreenEnabled() const override;
  bool showAllEnabled() const override;
  // The state the display root gives the stage when it goes full screen (class-wide).
  core::FullScreenDisplayState fullScreenDisplayState() const override { return fullScreenDisplayStateSlot(); }
  std::uint32_t skipKeyCode() const override { return skipKeyCode_; }
  // The key that ends the current dialogue line, and whether a press anywhere does.
  std::uint32_t diaSkipKeyCode() const override { return diaSkipKeyCode_; }
  bool diaMouseSkip() const override { return diaMouseSkip_; }
  // The markup of the legal setting, "" when there is none.
  std::string legalText() const override { return legalText_; }
  bool hasParam(const std::string& param) const override;
  // The parameter table's value, else the default.
  std::string getParam(const std::string& param, const std::string& defaultValue = "") const override;
  // Runs the installed quit strategy when quitEnabled(), else does nothing.
  void quit() override;
  // The inventory item whose slot is under the pointer, or none.
  std::optional<std::string> inventoryItemSelected() const override { return inventoryItemSelected_; }
  void setInventoryItemSelected(std::optional<std::string> itemId) override {
    inventoryItemSelected_ = std::move(itemId);
  }
  // Gathers the loader parameters of the own and the host's start information (the host's
  // value wins), reads the settings file (the parameter "systemXML" or "xml/system.xml"; loader
  // parameters beat the file), configures and sends "vintrelSystemReady" on itself. A missing,
  // empty or malformed file leaves the defaults with a trace line; the ready event goes out all
  // the same. Runs once; a second call is ignored with a trace line. Never throws.
  void load(const core::StartInfo& info, const core::StartInfo* parentInfo = nullptr) override;
  // Install the class-wide quit strategy (null leaves the current one) and full-screen state.
  void setQuit(std::shared_ptr<core::Quit> method) override;
  void setFullScreenDisplayState(core::FullScreenDisplayState state) override;

  // --- beside the interface
  const ParamTable& params() const { return params_; }
  bool loaded() const { return loaded_; }
  // Runs the installed quit strategy, first installing a plain Quit when none is installed.
  static void runQuitStrategy();
  static std::shared_ptr<core::Quit> quitStrategy();

  // Where the settings file is read from: a game folder (kept by reference; it must outlive
  // load) or any reader of game-relative paths. Without one the file counts as missing.
  void setGameFolder(const platform::GameFolder* folder);
  using TextReader = std::function<std::optional<std::string>(std::string_view gamePath)>;
  void setTextReader(TextReader reader);

 private:
  static core::FullScreenDisplayState& fullScreenDisplayStateSlot();
  static std::shared_ptr<core::Quit>& quitSlot();

  std::string _param(std::string_view key) const;
  void _readSettingsFile();
  void _configure();
  void _configureSkipKeys();
  void _sendReady();

  ParamTable params_;
  std::optional<core::StartInfo> startInfo_;
  std::uint32_t skipKeyCode_ = DEFAULT_SKIP_KEY;
  std::uint32_t diaSkipKeyCode_ = DEFAULT_DIALOGUE_SKIP_KEY;
  bool diaMouseSkip_ = false;
  bool staticWindow_ = false;
  std::optional<std::string> inventoryItemSelected_;
  std::string legalText_;
  TextReader reader_;
  bool loaded_ = false;
};

}  // namespace vintrel::system

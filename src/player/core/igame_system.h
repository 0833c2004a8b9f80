#pragma once
// The system service: loader parameters and system settings, what the host allows, the skip
// keys, the legal text and the quit strategy. First service of the start-up chain: load() ends
// with "vintrelSystemReady" (a SystemEvent) on the service itself.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "player/core/vp_dispatcher.h"

namespace vintrel::core {

// What the platform hands a loaded file: its loader parameters and the address of the file that
// loaded it. The desktop program builds it from the command line (--param KEY=VALUE) and gives
// a "file:" address for the game folder.
struct StartInfo {
  std::map<std::string, std::string> parameters;
  std::string url;
};

// The stage state used when the display goes full screen.
enum class FullScreenDisplayState { FullScreen, FullScreenInteractive };

// A quit strategy. The plain one asks the host to quit; the installed application installs its
// own (app::QuitApp), which exits with status 0.
class Quit {
 public:
  virtual ~Quit() = default;
  virtual void call();
};

class IGameSystem : public VPDispatcher {
 public:
  // The type of the ready event (SystemEvent::SYSTEM_READY).
  static constexpr const char* SYSTEM_READY = "vintrelSystemReady";

  ~IGameSystem() override = default;

  // In declared order.
  // The address of the file that loaded the player begins with "file:"; data reads then carry
  // no cache-busting query.
  virtual bool localHost() const = 0;
  virtual std::string vintrelVersion() const = 0;
  virtual bool quitEnabled() const = 0;
  virtual bool staticWindow() const = 0;
  virtual bool fullScreenEnabled() const = 0;
  virtual bool showAllEnabled() const = 0;
  virtual FullScreenDisplayState fullScreenDisplayState() const = 0;
  virtual std::uint32_t skipKeyCode() const = 0;
  virtual std::uint32_t diaSkipKeyCode() const = 0;
  virtual bool diaMouseSkip() const = 0;
  virtual std::string legalText() const = 0;
  virtual bool hasParam(const std::string& param) const = 0;
  virtual std::string getParam(const std::string& param, const std::string& defaultValue = "") const = 0;
  // Runs the installed quit strategy when quitEnabled, else does nothing.
  virtual void quit() = 0;
  // The id of the inventory item whose slot is under the pointer, or none.
  virtual std::optional<std::string> inventoryItemSelected() const = 0;
  virtual void setInventoryItemSelected(std::optional<std::string> itemId) = 0;

  // Called once by the player root with its own start information and that of its host (none
  // for the desktop program); ends with SYSTEM_READY.
  virtual void load(const StartInfo& info, const StartInfo* parentInfo = nullptr) = 0;
  // Installed by the application shell before load.
  virtual void setQuit(std::shared_ptr<Quit> method) = 0;
  virtual void setFullScreenDisplayState(FullScreenDisplayState state) = 0;
};

}  // namespace vintrel::core

#pragma once
// Quit strategies: how the player leaves when the game asks to quit.
#include <functional>
#include <memory>

namespace vintrel::platform {
class Stage;
}

namespace vintrel::system {

// Sends the host the command "quit" (HostInfo::sendCommand).
class Quit {
 public:
  static constexpr const char* HOST_COMMAND = "quit";

  virtual ~Quit() = default;
  virtual void call();
};

// Exits the installed application with status 0.
class QuitApp final : public Quit {
 public:
  static constexpr int EXIT_STATUS = 0;

  // Exits through the stage's host (which ends the frame loop with the status). When the stage
  // is gone the call does nothing.
  explicit QuitApp(std::weak_ptr<platform::Stage> stage);
  // Exits through the given function (called with the exit status).
  explicit QuitApp(std::function<void(int)> exit);

  void call() override;

 private:
  std::function<void(int)> exit_;
};

}  // namespace vintrel::system

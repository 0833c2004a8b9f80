/*
 * Carries out a quit by a host command or by a stored exit function; the stage variant holds its
 * stage weakly, so an installed strategy does not keep it alive.
 */
#include "player/system/quit.h"

#include <utility>

#include "platform/stage.h"
#include "platform/trace.h"
#include "player/system/host_info.h"

namespace vintrel::system {

void Quit::call() { HostInfo::sendCommand(HOST_COMMAND); }

QuitApp::QuitApp(std::weak_ptr<platform::Stage> stage)
    : exit_([stage = std::move(stage)](int status) {
        if (auto s = stage.lock()) {
          s->quit(status);
        } else {
          platform::Trace::warning("[QuitApp] There is no stage to quit.");
        }
      }) {}

QuitApp::QuitApp(std::function<void(int)> exit) : exit_(std::move(exit)) {}

void QuitApp::call() {
  // An empty std::function would throw when called.
  if (exit_) exit_(EXIT_STATUS);
}

}  // namespace vintrel::system

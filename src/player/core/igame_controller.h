#pragma once
// The script controller as the registry offers it: the player interface with load() and
// process() added.
#include <memory>

#include "external/ivintrel_player.h"
#include "player/core/vp_dispatcher.h"

namespace vintrel::model {
class Action;
}

namespace vintrel::core {

class IGameController : public VPDispatcher, public external::IVintrelPlayer {
 public:
  ~IGameController() override = default;

  platform::EventDispatcher& dispatcher() override { return *this; }

  // Starts scripting; called once, by the player root at the end of the start-up chain.
  virtual void load() = 0;
  // Starts a process for the action: a new trunk unless processAsBranch.
  virtual void process(const std::shared_ptr<model::Action>& action, bool processAsBranch = false) = 0;
};

}  // namespace vintrel::core

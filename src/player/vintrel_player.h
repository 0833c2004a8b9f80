#pragma once
// The player root: the display object that the application shell puts on the stage, and the
// owner of the start-up chain that brings the services up one after the other.
//
// The chain. Each step waits for one ready event; its listener is added just before the step's
// load starts (so a load that completes inside its call works) and removed by its own handler.
//   1. Registry creation: the player root uses the current registry, or creates (and owns) one
//      with the default factories when there is none - before a derived constructor runs.
//   2. First add to the stage (_finit, inside the add call): render quality low, 40 frames per
//      second; the root and stage slots; the keyboard slot; listen on the system service for
//      "vintrelSystemReady" and call its load with the start information.
//   3. "vintrelSystemReady": listen on the model for "modelReady" and call its load().
//   4. "modelReady": _initWindow(); listen on the display root for "displayReady" and call its
//      load().
//   5. "displayReady": the display root becomes the player root's child; load() of the sound
//      service, then load() of the controller. Scripts drive the game from here.
// A service that cannot get ready sends StartupEvent::STEP_FAILED on itself; the chain then stops
// with an error trace line naming the step and sends StartupEvent::FAILED on the player root. A
// missing service counts as a failed step.
#include <memory>
#include <optional>
#include <string>

#include "player/core/base_sprite.h"
#include "player/core/igame_system.h"

namespace vintrel {

class Registry;

class VintrelPlayer : public core::BaseSprite {
 public:
  enum class StartupState { Created, SystemLoading, ModelLoading, DisplayLoading, Running, Failed };

  explicit VintrelPlayer(core::StartInfo info = {}, std::optional<core::StartInfo> parentInfo = std::nullopt);
  ~VintrelPlayer() override;

  // The registry the player was made with; null once that registry is gone.
  Registry* registry() const { return registryAlive_.expired() ? nullptr : registry_; }
  StartupState startupState() const { return state_; }
  // The error trace line of a failed chain ("" otherwise).
  const std::string& failure() const { return failure_; }
  const core::StartInfo& startInfo() const { return info_; }

 protected:
  void _finit() override;
  // Runs once the game model is ready and before the display loads, for a host that must size
  // its window. Empty here.
  virtual void _initWindow() {}

 private:
  struct Step {
    platform::EventDispatcher* target = nullptr;
    platform::ListenerId ready = 0, failed = 0;
  };
  void listenStep(platform::EventDispatcher& target, const char* readyType, const char* step, void (VintrelPlayer::*onReady)());
  void endStep();
  void fail(const std::string& step, const std::string& reason);
  void onSystemReady();
  void onModelReady();
  void onDisplayReady();

  std::shared_ptr<Registry> ownedRegistry_;
  Registry* registry_;
  std::weak_ptr<const void> registryAlive_;
  core::StartInfo info_;
  std::optional<core::StartInfo> parentInfo_;
  StartupState state_ = StartupState::Created;
  Step step_;
  std::string failure_;
};

}  // namespace vintrel

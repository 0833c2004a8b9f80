/*
 * Brings the player's services up in turn, driven by events. _finit() starts the chain; a ready
 * handler checks state_ and the registry, drops the finished step's listeners and moves state_ on,
 * and the next service is hooked before its load is called. step_ holds the listeners of the step
 * now waited for, so at most one step is hooked at a time. fail() ends the chain from whichever
 * step it has reached.
 */
#include "player/vintrel_player.h"

#include "platform/stage.h"
#include "platform/trace.h"
#include "player/events/startup_event.h"
#include "player/registry.h"

namespace vintrel {

using events::StartupEvent;

namespace {
// `owned` is filled only when no registry was current; left empty, it means that the registry
// belongs to someone else and the player's destructor does not end it.
Registry* currentOrNew(std::shared_ptr<Registry>& owned) {
  if (Registry* r = Registry::current()) return r;
  owned = std::make_shared<Registry>();
  return owned.get();
}
}  // namespace

// ownedRegistry_ must stay declared before registry_, since currentOrNew() writes into it while
// registry_ is being initialized.
VintrelPlayer::VintrelPlayer(core::StartInfo info, std::optional<core::StartInfo> parentInfo)
    : registry_(currentOrNew(ownedRegistry_)),
      registryAlive_(registry_->lifetime()),
      info_(std::move(info)),
      parentInfo_(std::move(parentInfo)) {}

VintrelPlayer::~VintrelPlayer() {
  // The step's service lives in the registry; without it there is nothing to unhook.
  if (registry()) endStep();
  // Another root may have taken the slots since; they are cleared only while the root slot still
  // names this player.
  if (Registry* r = registry(); r && r->root() == this) {
    r->setRoot(nullptr);
    r->setStage(nullptr);
  }
  // The display root is a child and an owned service: let it go before the registry does.
  removeChildren();
  ownedRegistry_.reset();
}

void VintrelPlayer::listenStep(platform::EventDispatcher& target, const char* readyType, const char* step,
                               void (VintrelPlayer::*onReady)()) {
  endStep();
  step_.target = &target;
  // The listener outlives this call, so it holds its own copy of the step name.
  std::string name = step;
  step_.ready = listenOn(target, readyType, [this, onReady](platform::Event&) { (this->*onReady)(); });
  step_.failed = listenOn(target, StartupEvent::STEP_FAILED, [this, name](platform::Event& e) {
    auto* se = e.as<StartupEvent>();
    fail(name, se && !se->reason().empty() ? se->reason() : "the service reported a failure");
  });
}

void VintrelPlayer::endStep() {
  if (step_.target) {
    step_.target->removeEventListener(step_.ready);
    step_.target->removeEventListener(step_.failed);
  }
  // Clearing the target makes a second call do nothing, so fail() may follow a handler that has
  // already ended its step.
  step_ = {};
}

void VintrelPlayer::fail(const std::string& step, const std::string& reason) {
  endStep();
  state_ = StartupState::Failed;
  failure_ = "[VintrelPlayer] start-up failed at the " + step + " step: " + reason;
  platform::Trace::error(failure_);
  StartupEvent e(StartupEvent::FAILED, reason, step);
  dispatchEvent(e);
}

void VintrelPlayer::_finit() {
  platform::Stage* stage = platform::DisplayObject::stage();
  if (!registry()) return fail("registry", "the registry is gone");
  // Low render quality and 40 frames per second. (The platform draws no focus rectangle, so
  // there is none to switch off.)
  stage->setQuality(platform::StageQuality::Low);
  stage->setFrameRate(40);
  registry_->setRoot(this);
  registry_->setStage(stage);
  if (registry_->factories().keyboard) registry_->setKeyboard(registry_->factories().keyboard(*stage));

  core::IGameSystem* system = registry_->system();
  if (!system) return fail("system", "there is no system service");
  // state_ moves before load(), which may send its ready event inside the call; onSystemReady()
  // ignores that event in any other state.
  state_ = StartupState::SystemLoading;
  listenStep(*system, core::IGameSystem::SYSTEM_READY, "system", &VintrelPlayer::onSystemReady);
  system->load(info_, parentInfo_ ? &*parentInfo_ : nullptr);
}

void VintrelPlayer::onSystemReady() {
  if (state_ != StartupState::SystemLoading || !registry()) return;
  endStep();
  core::IGameModel* model = registry_->model();
  if (!model) return fail("model", "there is no game model");
  state_ = StartupState::ModelLoading;
  listenStep(model->dispatcher(), core::IGameModel::MODEL_READY, "model", &VintrelPlayer::onModelReady);
  model->load();
}

void VintrelPlayer::onModelReady() {
  if (state_ != StartupState::ModelLoading || !registry()) return;
  _initWindow();
  endStep();
  core::IGameDisplay* display = registry_->display();
  if (!display) return fail("display", "there is no display root");
  state_ = StartupState::DisplayLoading;
  listenStep(*display, core::IGameDisplay::DISPLAY_READY, "display", &VintrelPlayer::onDisplayReady);
  display->load();
}

void VintrelPlayer::onDisplayReady() {
  if (state_ != StartupState::DisplayLoading || !registry()) return;
  // Keep the display alive through the add even if a listener drops the slot.
  std::shared_ptr<core::IGameDisplay> display = registry_->displayPtr();
  addChild(display);
  endStep();
  state_ = StartupState::Running;
  // Neither load is waited for, and a missing sound service or controller is skipped without
  // failing the start-up.
  if (core::IGameSound* sound = registry_->sound()) sound->load();
  if (core::IGameController* controller = registry_->controller()) controller->load();
}

}  // namespace vintrel

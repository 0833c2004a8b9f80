#pragma once
// The display base with life-cycle hooks.
//
//   created -> on stage (first add: _finit, then _init) -> off stage (_uninit) -> on stage again
//   (_init only) ... ; destroy() ends the hooks for good in any state.
//
// The hooks run inside the add or remove call (parent first, as the platform sends its stage
// notices). Hold BaseSprites by std::shared_ptr, as every display object.
#include "platform/display.h"

namespace vintrel::core {

class BaseSprite : public platform::Sprite {
 public:
  BaseSprite() = default;
  ~BaseSprite() override = default;

  // Stops the hooks for good: none runs after it, whatever happens to the object. A derived
  // destroy() calls this one.
  virtual void destroy();
  bool destroyed() const { return _destroyed; }
  // Whether the first-add hook has run.
  bool initialised() const { return _finitDone; }

 protected:
  // Runs once, the first time the object is added to the stage.
  virtual void _finit() {}
  // Runs each time the object is added to the stage (after _finit on the first time).
  virtual void _init() {}
  // Runs each time the object is removed from the stage.
  virtual void _uninit() {}
  // Removes the child at index 0 until there is none.
  void _removeAllChildren();

  // A listener on another object that is dropped once this object is gone, so the handler may
  // capture `this`.
  platform::ListenerId listenOn(platform::EventDispatcher& target, const std::string& type, platform::EventListener fn);

  void onAddedToStage() override;
  void onRemovedFromStage() override;

 private:
  bool _finitDone = false;
  bool _destroyed = false;
};

}  // namespace vintrel::core

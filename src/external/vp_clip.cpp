/*
 * Runs a content clip's life on and off the stage: finding the player, calling the hooks and
 * callbacks, and unloading. Entering the stage runs _finit the first time only, then _init and the
 * activate callback; leaving it runs _uninit and the deactivate callback. After unload none of
 * these run, even if the clip is put back.
 */
#include "external/vp_clip.h"

#include "external/ivintrel_player.h"

namespace vintrel::external {

std::shared_ptr<IVintrelPlayer> VPClip::vintrelPlayer() const { return player_.lock(); }

void VPClip::setOnActivate(Callback fn) {
  onActivate_ = std::move(fn);
  // A clip already on the stage has passed its activation, so a callback set now runs at once.
  if (onActivate_ && !unloaded_ && stage()) {
    Callback keep = onActivate_;  // the callback may replace itself
    keep();
  }
}

void VPClip::setOnDeactivate(Callback fn) { onDeactivate_ = std::move(fn); }

void VPClip::unload() {
  unloaded_ = true;
  onActivate_ = nullptr;
  onDeactivate_ = nullptr;
  player_.reset();
}

// The nearest ancestor that gives a player wins; sockets that give null are passed over.
void VPClip::findPlayer() {
  if (!player_.expired()) return;
  for (platform::DisplayObjectContainer* a = parent(); a; a = a->parent()) {
    auto* socket = dynamic_cast<IVPDisplaySocket*>(a);
    if (!socket) continue;
    if (auto p = socket->vintrelPlayer()) {
      player_ = p;
      return;
    }
  }
}

void VPClip::onAddedToStage() {
  platform::MovieClip::onAddedToStage();
  if (unloaded_) return;
  findPlayer();
  if (!finitDone_) {
    finitDone_ = true;
    _finit();
  }
  if (unloaded_) return;  // a hook may unload the clip
  _init();
  if (unloaded_) return;
  if (onActivate_) {
    Callback keep = onActivate_;
    keep();
  }
}

void VPClip::onRemovedFromStage() {
  platform::MovieClip::onRemovedFromStage();
  if (unloaded_) return;
  _uninit();
  if (unloaded_) return;
  if (onDeactivate_) {
    Callback keep = onDeactivate_;
    keep();
  }
  if (autoUnload) unload();
}

void VPClip::_clearChildren() {
  while (numChildren() > 0) {
    int before = numChildren();
    removeChildAt(0);
    if (numChildren() >= before) break;  // a listener put it back
  }
}

}  // namespace vintrel::external

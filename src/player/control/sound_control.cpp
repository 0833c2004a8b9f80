/*
 * Applies one sound element to the sound service, then completes at once or when an effect ends.
 * Without a node or a service `_run()` only completes. When it waits, it returns early and leaves
 * completion to the listener in `_effectListener`, which destroy() drops.
 */
#include "player/control/sound_control.h"

#include "platform/sound.h"
#include "player/core/igame_sound.h"
#include "player/media/game_sound.h"
#include "sound/isound_object.h"
#include "sound/sound_platform.h"
#include "utils/xml_util.h"

namespace vintrel::control {

using utils::XmlUtil;

void SoundControl::_run() {
  pugi::xml_node node = sourceNode();
  core::IGameSound* sound = gameSound();
  if (node && sound) {
    // Holds the command alive through the calls below, should one of them release its last other
    // owner.
    std::shared_ptr<platform::EventDispatcher> keep = shared_from_this();
    if (auto v = XmlUtil::attribute(node, "soundtrack1")) sound->setChannel1(std::string(*v));
    if (auto v = XmlUtil::attribute(node, "soundtrack2")) sound->setChannel2(std::string(*v));
    if (auto v = XmlUtil::attribute(node, "effect")) {
      std::shared_ptr<sound::ISoundObject> effect = sound->playSound(std::string(*v));
      if (effect && XmlUtil::readFlag(node, "waitForComplete", false)) {
        // The listener holds only a weak reference, so the subscription stored in the command does
        // not keep its own owner alive. The lock then keeps the command in place while it drops
        // the listener and completes.
        std::weak_ptr<platform::EventDispatcher> weak = weak_from_this();
        _effectListener = effect->subscribe(media::GameSound::COMPLETE, [weak](platform::Event&) {
          auto self = weak.lock();
          if (!self) return;
          auto* control = static_cast<SoundControl*>(self.get());
          control->_effectListener.reset();
          control->_complete();
        });
        return;
      }
    }
    if (auto v = XmlUtil::attribute(node, "playback")) _playback(*v);
  }
  _complete();
}

void SoundControl::_playback(std::string_view value) {
  core::IGameSound* sound = gameSound();
  if (value == "play") sound->play();
  else if (value == "stop") sound->stop();
  else if (value == "toggle") sound->toggle();
  else if (value == "stopAll") {
    // stopAll() is called on the concrete GameSound, so another sound service falls back to the
    // platform backend, if one is set.
    if (auto* game = dynamic_cast<media::GameSound*>(sound)) game->stopAll();
    else if (platform::SoundBackend* backend = sound::SoundPlatform::current().backend) backend->stopAll();
  }
}

void SoundControl::destroy() {
  // Dropped before the base class tears down, so an effect that ends later cannot complete a
  // destroyed command.
  _effectListener.reset();
  ProcessCommand::destroy();
}

}  // namespace vintrel::control

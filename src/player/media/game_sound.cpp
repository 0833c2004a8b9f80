/*
 * Plays sound over two crossfading channels, where a new sound replaces the last, and two groups,
 * where voices and effects sound side by side. Each address goes through _lookup, which asks the
 * game library for a buffer. load() subscribes to the model's volume changes, starts playback and
 * applies the volumes. A sound in a group ends in _onSoundPlayed, which tells its listeners and
 * then removes it. After destroy() the playback methods do nothing.
 */
#include "player/media/game_sound.h"

#include <cmath>
#include <exception>

#include "platform/trace.h"
#include "player/core/igame_display.h"
#include "player/core/igame_library.h"
#include "player/core/igame_model.h"
#include "player/events/model_event.h"
#include "player/media/game_sound_volumes.h"
#include "player/model/game_model.h"
#include "sound/sound_object_event.h"
#include "sound/sound_platform.h"

namespace vintrel::media {

using platform::Trace;
using sound::Crossfader;
using sound::SoundChild;
using sound::SoundGroupControl;

namespace {

std::shared_ptr<GameSound>& instanceSlot() {
  static std::shared_ptr<GameSound> slot;
  return slot;
}

// Runs a step of the service; a fault of the sound objects becomes a trace line.
template <class Fn>
bool guarded(const char* what, Fn&& fn) {
  // A fault skips the rest of fn but not the caller's next statements, so state set after the call
  // changes either way.
  try {
    fn();
    return true;
  } catch (const std::exception& ex) {
    Trace::error(std::string("[GameSound] ") + what + ": " + ex.what());
  } catch (...) {
    Trace::error(std::string("[GameSound] ") + what + ": unknown exception");
  }
  return false;
}

// Volumes as the sound objects take them: not a number counts as silence.
double cleanVolume(double v) { return std::isfinite(v) && v > 0 ? v : 0.0; }

}  // namespace

GameSound::GameSound(Enforcer)
    : _channel1(Crossfader::create()),
      _channel2(Crossfader::create()),
      _voices(SoundGroupControl::create()),
      _effects(SoundGroupControl::create()) {
  for (const auto& channel : {_channel1, _channel2}) {
    channel->setGarbageCollectionMode(true);
    channel->transitionSeconds = TRANSITION_SECONDS;
  }
  for (const auto& group : {_voices, _effects}) group->setGarbageCollectionMode(true);
}

// An exception leaving a destructor would end the program, hence the guard. destroy() must not use
// shared_from_this(), which throws at this point because no shared owner is left.
GameSound::~GameSound() {
  // A service that goes away leaves nothing playing behind it.
  guarded("destroy", [this] { destroy(); });
}

std::shared_ptr<GameSound> GameSound::getInstance() {
  auto& slot = instanceSlot();
  if (!slot) slot = std::make_shared<GameSound>(Enforcer{});
  return slot;
}

void GameSound::resetInstance() { instanceSlot().reset(); }

// ------------------------------------------------------------------ volumes

GameSound::Volumes GameSound::_readVolumes() const {
  Volumes v;
  core::IGameModel* m = gameModel();
  if (!m) return v;
  // Tried from most to least complete: the last branch knows the effects volume alone and leaves
  // the other two at their Volumes defaults.
  if (auto* gm = dynamic_cast<model::GameModel*>(m)) {
    v.soundtrack = gm->soundtrackVolume();
    v.voice = gm->voiceVolume();
    v.soundfx = gm->soundfxVolume();
  } else if (auto* sv = dynamic_cast<ISoundVolumes*>(m)) {
    v.soundtrack = sv->soundtrackVolume();
    v.voice = sv->voiceVolume();
    v.soundfx = sv->soundfxVolume();
  } else {
    v.soundfx = m->soundfxVolume();
  }
  // Applied after the branches so that each source is covered: -0.2 and NaN become 0, while 1.5
  // passes, as no upper limit is set here.
  v.soundtrack = cleanVolume(v.soundtrack);
  v.voice = cleanVolume(v.voice);
  v.soundfx = cleanVolume(v.soundfx);
  return v;
}

void GameSound::_applyVolumes() {
  if (_destroyed) return;
  Volumes v = _readVolumes();
  guarded("volume", [&] {
    // Both channels follow the one soundtrack volume, so a crossfade within either keeps its
    // level.
    _channel1->setVolume(v.soundtrack);
    _channel2->setVolume(v.soundtrack);
    _voices->setVolume(v.voice);
    _effects->setVolume(v.soundfx);
  });
  // Sounds that clips in the display tree start on their own follow the effects volume.
  if (core::IGameDisplay* display = gameDisplay()) display->setSoundVolume(v.soundfx);
}

void GameSound::_onChangeVolume() { _applyVolumes(); }

// ------------------------------------------------------------------ playback

void GameSound::load() {
  if (_destroyed) return;
  // Dropped first, so that a repeated load() that finds no model does not stay subscribed to an
  // earlier one.
  _volumeListener.reset();
  if (core::IGameModel* m = gameModel()) {
    platform::ListenerOptions options;
    options.owner = weak_from_this();
    // An object not held by a shared_ptr yields an expired pointer here; hasOwner then stays
    // false, so no dead owner is declared.
    options.hasOwner = !options.owner.expired();
    _volumeListener = m->dispatcher().subscribe(
        events::ModelEvent::CHANGE_VOLUME, [this](platform::Event&) { _onChangeVolume(); }, options);
  }
  play();
  _applyVolumes();
}

void GameSound::play() {
  if (_destroyed) return;
  guarded("play", [this] {
    _channel1->play();
    _channel2->play();
    _voices->play();
    _effects->play();
  });
  // Records what was asked for, even after a traced fault. toggle() chooses by it and playVoice()
  // uses it to judge a silent child.
  _playing = true;
}

void GameSound::stop() {
  if (_destroyed) return;
  guarded("stop", [this] {
    _channel1->stop();
    _channel2->stop();
    _voices->stop();
    _effects->stop();
  });
  _playing = false;
}

// Leaves _playing alone: a toggle() after stopFX() still stops everything, and a later play()
// starts the effects again as well.
void GameSound::stopFX() {
  if (!_destroyed) guarded("stopFX", [this] { _effects->stop(); });
}

void GameSound::playFX() {
  if (!_destroyed) guarded("playFX", [this] { _effects->play(); });
}

void GameSound::toggle() {
  if (_playing) stop();
  else play();
}

// ------------------------------------------------------------------ channels

platform::SoundBuffer::Ptr GameSound::_lookup(const std::string& address) {
  // An empty address is a plain request for silence, as when a channel is switched off, and is not
  // reported as missing.
  if (address.empty()) return nullptr;
  platform::SoundBuffer::Ptr buffer;
  core::IGameLibrary* library = gameLibrary();
  if (library) {
    guarded("getSoundByAddress", [&] { buffer = library->getSoundByAddress(address); });
  }
  // A missing sound is an ordinary case (a line without recording falls back to its subtitle):
  // one debug line per address and run.
  if (!buffer && _reportedMissing.insert(address).second) Trace::debug("[GameSound] No sound at \"" + address + "\".");
  return buffer;
}

// Gives -1 when no position is stored, which keeps "never left" apart from a tune left at 0.
double GameSound::tunePosition(const std::string& address) const {
  auto it = _tunePositions.find(address);
  return it == _tunePositions.end() ? -1.0 : it->second;
}

// If tune A is at 12.7 when MENU_TUNE is set, 12.7 is stored for A and _previousTune stays A.
// EXIT_FROM_MENU then resolves to A, which starts again at 12.
void GameSound::setChannel1(const std::string& address) {
  if (_destroyed) return;
  std::string a = address == EXIT_FROM_MENU ? _previousTune : address;
  if (a == _channel1Address) return;
  // The position has to be read before addChild() below makes another sound the active one.
  if (auto active = _channel1->activeSound(); active && !_channel1Address.empty())
    _tunePositions[_channel1Address] = active->position();
  auto buffer = _lookup(a);
  // Remembered even without a buffer, so leaving the menu returns to the tune asked for, or to
  // silence if that was empty.
  if (a != MENU_TUNE) _previousTune = a;
  if (buffer) {
    _channel1Address = a;
    auto it = _tunePositions.find(a);
    double start = it == _tunePositions.end() ? 0.0 : std::floor(it->second);
    guarded("channel1", [&] { _channel1->addChild(SoundChild::create(buffer, 0, start)); });
  } else {
    // With the address cleared, the next request for the same tune passes the equality test and is
    // looked up again.
    _channel1Address.clear();
    guarded("channel1", [this] { _channel1->fadeOut(); });
  }
}

void GameSound::setChannel2(const std::string& address) {
  if (_destroyed || address == _channel2Address) return;
  auto buffer = _lookup(address);
  if (buffer) {
    _channel2Address = address;
    // This channel stores no positions; each change starts from 0.
    guarded("channel2", [&] { _channel2->addChild(SoundChild::create(buffer, 0, 0)); });
  } else {
    _channel2Address.clear();
    guarded("channel2", [this] { _channel2->fadeOut(); });
  }
}

// ------------------------------------------------------------------ voices and effects

std::shared_ptr<sound::ISoundObject> GameSound::playVoice(const std::string& address) {
  auto child = _playIn(_voices, address);
  // A voice that cannot start (no free channel, no sound output) is no voice: the line falls back
  // to its subtitle and timer rather than ending unseen on the next frame.
  if (child && _playing && !child->playing()) {
    guarded("a voice that cannot start", [&] {
      if (auto group = child->parent()) group->removeChild(child);
      child->destroy();
    });
    // No COMPLETE is sent from here, so a caller must take null as its signal to go on.
    return nullptr;
  }
  // While the service is stopped, a child that is not playing is expected and is handed back as it
  // is.
  return child;
}

std::shared_ptr<sound::ISoundObject> GameSound::playSound(const std::string& address) {
  // Unlike playVoice(), this may return a child that never started.
  return _playIn(_effects, address);
}

std::shared_ptr<SoundChild> GameSound::_playIn(const std::shared_ptr<SoundGroupControl>& group,
                                               const std::string& address) {
  if (_destroyed) return nullptr;
  auto buffer = _lookup(address);
  if (!buffer) return nullptr;
  auto child = SoundChild::create(buffer, 1, 0);
  // The listener is stored in the child itself, so a shared pointer in it would keep the child
  // alive for good.
  std::weak_ptr<SoundChild> weak = child;
  platform::ListenerOptions options;
  options.once = true;
  options.owner = weak_from_this();
  options.hasOwner = !options.owner.expired();
  // Attached before the child joins the group, so that an end reported during addChild() is not
  // missed.
  child->addEventListener(
      sound::SoundObjectEvent::SOUND_COMPLETE,
      [this, weak](platform::Event&) {
        if (auto c = weak.lock()) _onSoundPlayed(c);
      },
      options);
  guarded("play a sound", [&] { group->addChild(child); });
  return child;
}

void GameSound::_onSoundPlayed(const std::shared_ptr<SoundChild>& child) {
  // Callers wait for "complete"; it goes out while the sound is still in its group.
  platform::Event complete(COMPLETE);
  child->dispatchEvent(complete);
  // A listener may have taken the sound out and destroyed it already.
  if (auto group = child->parent()) {
    guarded("complete", [&] {
      group->removeChild(child);
      child->destroy();
    });
  }
}

void GameSound::stopAll() {
  // Comes before the _destroyed test, so the output is silenced even for a destroyed service.
  if (platform::SoundBackend* backend = sound::SoundPlatform::current().backend) backend->stopAll();
  if (_destroyed) return;
  // Each sound is treated as finished, so whoever waits for COMPLETE is told. Such a listener may
  // drop the last reference to this service, and keep holds it until the loops are over.
  std::shared_ptr<platform::EventDispatcher> keep = shared_from_this();
  for (const auto& group : {_voices, _effects})
    for (const auto& child : group->getChildList()) _onSoundPlayed(child);
}

void GameSound::destroy() {
  if (_destroyed) return;
  // Set before anything is torn down, so that calls coming back during the teardown return at
  // once. Nothing here clears it: playing again takes a new instance.
  _destroyed = true;
  _volumeListener.reset();
  _channel1->destroy();
  _channel2->destroy();
  _voices->destroy();
  _effects->destroy();
}

}  // namespace vintrel::media

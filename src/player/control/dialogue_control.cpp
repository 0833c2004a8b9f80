/*
 * Takes lines from the process's dialogue queue and speaks them one by one. _speakNext() starts a
 * line with a voice or, failing that, a timer; the voice's end, the timer, a press or a key leads
 * to _endLine(), which starts a pause or finishes the command. One timer serves both lines and
 * pauses, and _playing, _lineTimer and _restTimer tell its callback which of the two has run out.
 * Callbacks hold weak pointers, so a late event cannot reach a command that is gone.
 */
#include "player/control/dialogue_control.h"

#include <algorithm>
#include <cmath>

#include "platform/input_events.h"
#include "platform/stage.h"
#include "platform/trace.h"
#include "player/core/igame_sound.h"
#include "player/core/igame_system.h"
#include "player/core/iroom_display.h"
#include "player/core/iui_layers.h"
#include "player/media/game_sound.h"
#include "player/model/dialogue.h"
#include "player/model/game_model.h"
#include "player/model/model_util.h"
#include "sound/isound_object.h"
#include "sound/sound_child.h"
#include "sound/sound_object_container.h"
#include "utils/convert.h"
#include "utils/xml_util.h"

namespace vintrel::control {

using utils::XmlUtil;

namespace {

// Counts code points by passing over UTF-8 continuation bytes (binary 10xxxxxx): "né" is three
// bytes and counts as 2.
std::size_t characters(const std::string& utf8) {
  std::size_t n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// A leading integer, or none.
std::optional<long> leadingInt(std::string_view text) {
  const double v = utils::readLeadingInt(text);
  if (std::isnan(v)) return std::nullopt;
  return static_cast<long>(v);
}

}  // namespace

double DialogueControl::lineTime(std::size_t n, double speed) {
  double t = BASE_TIME + static_cast<double>(n) * SCALE_TIME;
  // Maps speed 0..1 to p from 1 to -1, and the last line weighs the two sides differently. Speed
  // 0.5 gives p = 0 and leaves t as it is; speed 1 gives p = -1 and 0.5t; speed 0 gives p = 1 and
  // 3t; speed 0.25 gives p = 0.5 and 2t.
  const double p = ((1 - speed) - 0.5) / 0.5;
  return t + t * (p < 0 ? 0.5 : 2) * p;
}

void DialogueControl::_takeLines() {
  std::shared_ptr<Process> process = parentProcess();
  pugi::xml_node node = sourceNode();
  if (!process || !node) return;
  DialogueList& queue = process->dialogue();
  // The first attribute present decides alone: a `play` with some other value takes no lines, and
  // `playList` and `playBatch` are then not looked at.
  if (auto play = XmlUtil::attribute(node, "play")) {
    if (*play == "*") {
      _lines.insert(_lines.end(), queue.begin(), queue.end());
      queue.clear();
    } else if (*play == "random" && !queue.empty()) {
      // With four lines and a random value of 0.6, 2.4 is cut to index 2. The min keeps the index
      // inside the queue should the product reach its size.
      const auto at = std::min(queue.size() - 1, static_cast<std::size_t>(model::randomUnit() * queue.size()));
      _lines.push_back(queue[at]);
      queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(at));
    }
  } else if (auto list = XmlUtil::attribute(node, "playList")) {
    std::string_view rest = *list;
    while (true) {
      const auto comma = rest.find(',');
      const std::string_view entry = rest.substr(0, comma);
      // Positions count from 0 in a queue that this branch leaves unchanged, and the lines are
      // cloned. With three lines, "2,0,2" speaks the third, the first and the third again; entries
      // that are negative, too large or not numbers are passed over.
      if (auto i = leadingInt(entry); i && *i >= 0 && static_cast<std::size_t>(*i) < queue.size() && queue[*i])
        _lines.push_back(queue[*i]->clone());
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  } else if (auto batch = XmlUtil::attribute(node, "playBatch")) {
    const auto n = leadingInt(*batch);
    // With four queued lines, "10" takes 4, "-3" takes none, and text without a number takes them
    // all.
    const std::size_t count = n ? static_cast<std::size_t>(std::clamp<long>(*n, 0, static_cast<long>(queue.size())))
                                : queue.size();
    _lines.insert(_lines.end(), queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(count));
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(count));
  }
  // Null lines are dropped here, which lets _speakNext() use the front line without a test.
  _lines.erase(std::remove(_lines.begin(), _lines.end(), nullptr), _lines.end());
}

void DialogueControl::_run() {
  _takeLines();
  if (_lines.empty()) {
    _finish();
    return;
  }
  _speakNext();
}

void DialogueControl::_speakNext() {
  _restTimer = false;
  // Reached with nothing left when the skip key emptied the list during a pause; the command then
  // ends here.
  if (_lines.empty()) {
    _finish();
    return;
  }
  // The calls below reach other objects, so the command holds itself until the method returns.
  std::shared_ptr<platform::EventDispatcher> keep = shared_from_this();
  _active = _lines.front();
  _lines.erase(_lines.begin());
  model::GameModel* game = model::GameModel::getInstance();
  core::ISubtitle* subtitle = uiSubtitle();
  bool timed = true;
  if (game && game->voiceEnabled()) {
    if (core::IGameSound* sound = gameSound()) _voice = sound->playVoice(_active->sound());
    if (_voice) {
      timed = false;
      std::weak_ptr<platform::EventDispatcher> weak = weak_from_this();
      _voiceListener = _voice->subscribe(media::GameSound::COMPLETE, [weak](platform::Event&) {
        if (auto self = weak.lock()) static_cast<DialogueControl*>(self.get())->_endLine();
      });
      // A voiced line shows its text only when subtitles are enabled; a timed line shows it
      // regardless of that setting.
      if (subtitle && game->subtitleEnabled()) subtitle->setDisplay(*_active);
    }
  }
  if (timed) {
    if (subtitle) subtitle->setDisplay(*_active);
    _lineTimer = true;
    // Without a game model the speed is 0.5, which leaves the time unscaled.
    _startTimer(lineTime(characters(_active->subtitle()), game ? game->subtitleSpeed() : 0.5));
  }
  if (core::IPuppetDisplay* puppet = getRoomPuppet(_active->puppet())) puppet->setSpeakState(_active->frame());
  _setSkipping(true);
  _playing = true;
}

void DialogueControl::_startTimer(double ms) {
  platform::TimerService* timers = timerService();
  if (!timers) {
    platform::Trace::warning(toString() + " there is no frame loop to time the line on; it ends at once.");
    return;
  }
  if (!_timer) {
    _timer = platform::Timer::create(*timers, ms, 1);
    std::weak_ptr<platform::EventDispatcher> weak = weak_from_this();
    _timerListener = _timer->subscribe(platform::TimerEvent::TIMER_COMPLETE, [weak](platform::Event&) {
      if (auto self = weak.lock()) static_cast<DialogueControl*>(self.get())->_onTimer();
    });
  }
  _timer->stop();
  _timer->setDelay(ms);
  _timer->reset();
  _timer->start();
}

void DialogueControl::_onTimer() {
  if (_playing) {
    // A voiced line has _lineTimer off, so it is not ended from here.
    if (_lineTimer) _endLine();
  } else if (_restTimer) {
    _speakNext();
  }
}

void DialogueControl::_releaseVoice() {
  // The listener goes before the voice is stopped, so a completion sent by stop() cannot come back
  // into _endLine().
  _voiceListener.reset();
  if (!_voice) return;
  // Moving the voice out empties the member first, so a nested call finds nothing more to release.
  std::shared_ptr<sound::ISoundObject> voice = std::move(_voice);
  voice->stop();
  if (auto child = std::dynamic_pointer_cast<sound::SoundChild>(voice)) {
    if (auto group = child->parent()) group->removeChild(child);
    child->destroy();
  }
}

void DialogueControl::_endLine() {
  // Voice, timer, mouse and keys can each end a line; whichever comes second finds _playing off
  // and does nothing.
  if (!_playing) return;
  std::shared_ptr<platform::EventDispatcher> keep = shared_from_this();
  _releaseVoice();
  if (_timer) _timer->stop();
  _lineTimer = false;
  if (core::IPuppetDisplay* puppet = _active ? getRoomPuppet(_active->puppet()) : nullptr) puppet->setRestState();
  if (core::ISubtitle* subtitle = uiSubtitle()) subtitle->clearDisplay();
  _active.reset();
  _playing = false;
  // The pause lies only between lines: after the last one the command finishes without it.
  if (!_lines.empty()) {
    _restTimer = true;
    _startTimer(REST_TIME);
    // With no timer to be had, the pause is left out and the next line starts directly.
    if (!_timer) _speakNext();
  } else {
    _finish();
  }
}

void DialogueControl::_finish() {
  if (_done) return;
  _done = true;
  _complete();
}

void DialogueControl::_setSkipping(bool on) {
  // Each line asks for skipping again, and this test keeps one set of listeners. They stay through
  // the pauses until destroy(), which is how the skip key can still act between lines.
  if (on == _skipEnabled) return;
  _skipEnabled = on;
  platform::Stage* s = stage();
  core::IGameSystem* system = gameSystem();
  if (!on) {
    // The cursor's wait state was set only together with the press listener, so it is taken back
    // only if that listener exists.
    if (_pressListener.active())
      if (core::ICursor* cursor = uiCursor()) cursor->setSystemWait(false);
    _pressListener.reset();
    _keyListener.reset();
    return;
  }
  if (!s) return;
  std::weak_ptr<platform::EventDispatcher> weak = weak_from_this();
  if (system && system->diaMouseSkip()) {
    _pressListener = s->subscribe(platform::MouseEvent::MOUSE_DOWN, [weak](platform::Event&) {
      if (auto self = weak.lock()) static_cast<DialogueControl*>(self.get())->_onPress();
    });
    if (core::ICursor* cursor = uiCursor()) cursor->setSystemWait(true);
    s->setMouseChildren(true);
  }
  s->setFocus(nullptr);
  _keyListener = s->subscribe(platform::KeyboardEvent::KEY_DOWN, [weak](platform::Event& e) {
    if (auto self = weak.lock()) static_cast<DialogueControl*>(self.get())->_onKey(e);
  });
}

void DialogueControl::_onPress() {
  if (_playing) _endLine();
}

void DialogueControl::_onKey(platform::Event& e) {
  auto* key = e.as<platform::KeyboardEvent>();
  core::IGameSystem* system = gameSystem();
  if (!key || !system) return;
  core::ISkipButton* skip = uiSkip();
  const bool skipButton = skip && skip->enabled();
  const unsigned skipKey = system->skipKeyCode(), diaKey = system->diaSkipKeyCode();
  // An enabled skip button takes the skip key away from this handler. If both keys are the same,
  // the key drops all remaining lines when the button is off and does nothing here when it is on.
  if (key->keyCode == skipKey && !skipButton) {
    // The rest dropped: the current line ends now, a pause ends the command when it is over.
    _lines.clear();
    if (_playing) _endLine();
  } else if (key->keyCode == diaKey && !(diaKey == skipKey && skipButton)) {
    if (_playing) _endLine();
  }
}

void DialogueControl::stop() {
  if (_timer) _timer->stop();
  if (core::IPuppetDisplay* puppet = _active ? getRoomPuppet(_active->puppet()) : nullptr) puppet->setRestState();
}

void DialogueControl::resume() {
  // stop() leaves the two flags alone, so they still tell whether a line or a pause was being
  // timed; a voiced line has neither set and starts no timer.
  if (_timer && (_lineTimer || _restTimer)) {
    _timer->reset();
    _timer->start();
  }
  if (_playing && _active)
    if (core::IPuppetDisplay* puppet = getRoomPuppet(_active->puppet())) puppet->setSpeakState(_active->frame());
}

void DialogueControl::destroy() {
  // The voice, input and timer listeners are let go before the line's state is cleared, and no
  // completion is reported.
  _releaseVoice();
  _setSkipping(false);
  _lineTimer = _restTimer = false;
  _timerListener.reset();
  if (_timer) _timer->stop();
  _timer.reset();
  if (_active) {
    if (core::IPuppetDisplay* puppet = getRoomPuppet(_active->puppet())) puppet->setRestState();
    if (_playing)
      if (core::ISubtitle* subtitle = uiSubtitle()) subtitle->clearDisplay();
  }
  _playing = false;
  _active.reset();
  _lines.clear();
  ProcessCommand::destroy();
}

}  // namespace vintrel::control

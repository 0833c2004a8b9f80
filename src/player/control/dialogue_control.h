#pragma once
// `dialogue`: speaks lines from the dialogue queue of its process, one after another, each with
// its recorded voice and/or its subtitle, the speaking puppet in its speak state.
//
// Lines (the first of the three attributes present decides): `play` "*" takes every line out of
// the queue, "random" one line at random, any other value none; `playList` speaks copies of the
// lines at the listed indices (entries that are no integer or out of range are skipped; the
// queue stays); `playBatch` takes the first N (clamped; no number: all). A command skipped before
// it is called takes its lines all the same.
//
// A line: with voices off, the subtitle with the line timer; with voices on, the voice, and the
// subtitle without timer only when subtitles are on; a voice that does not come back (missing,
// or unable to start) gives the subtitle with the line timer even with subtitles off. The line
// timer lasts (400 + 50 n) ms for n characters, times 3 - 4s for a subtitle speed s up to 0.5 and
// 1.5 - s above. A line ends at its voice's "complete", its timer or the user's skip; then the
// voice is released, the puppet rests, the subtitle clears, and after a pause of 400 ms (never
// shortened) the next line follows, or the command completes.
//
// From the first line on: with the dialogue mouse skip a press anywhere ends the line (the
// pointer shows its wait look meanwhile); the skip key, while the skip button is off, drops the
// lines left and ends the current one; the dialogue key ends the current line (unless it is the
// skip key and the skip button is on). Each command has its own timer.
#include <memory>
#include <string>

#include "platform/events.h"
#include "platform/timer.h"
#include "player/control/command.h"
#include "player/control/process.h"

namespace vintrel::sound {
class ISoundObject;
}

namespace vintrel::control {

class DialogueControl final : public ProcessCommand {
 public:
  static constexpr double BASE_TIME = 400;   // ms
  static constexpr double SCALE_TIME = 50;   // ms per character
  static constexpr double REST_TIME = 400;   // ms between lines

  // The line timer in ms for a subtitle of that many characters at that subtitle speed.
  static double lineTime(std::size_t characters, double speed);

  void stop() override;
  void resume() override;
  void destroy() override;
  std::string toString() const override { return "[DialogueControl]"; }

  // The lines still to speak (after the active one).
  const DialogueList& lines() const { return _lines; }
  bool linePlaying() const { return _playing; }

 protected:
  void _run() override;
  void _skipBeforeCall() override { _takeLines(); }

 private:
  void _takeLines();
  void _speakNext();
  void _endLine();
  void _startTimer(double ms);
  void _onTimer();
  void _releaseVoice();
  void _setSkipping(bool on);
  void _onPress();
  void _onKey(platform::Event& e);
  void _finish();

  DialogueList _lines;
  std::shared_ptr<model::Dialogue> _active;
  bool _skipEnabled = false, _lineTimer = false, _restTimer = false, _playing = false, _done = false;
  std::shared_ptr<sound::ISoundObject> _voice;
  platform::Subscription _voiceListener;
  std::shared_ptr<platform::Timer> _timer;
  platform::Subscription _timerListener;
  platform::Subscription _pressListener, _keyListener;
};

}  // namespace vintrel::control

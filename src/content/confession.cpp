/*
 * Plays a cutscene of spoken cues one after another, going back to the first number after the
 * last. load fills a map of cues from XML; playCue takes one by id or at random, and its children
 * become lines. voiceStep starts a line's voice, and the voice's end, or a timer when there is no
 * voice, leads to onVoiceComplete, which shows the next line or ends the cue. A pause timer then
 * starts the following cue. The subtitle fades run beside this chain without holding it up. Voice,
 * fade and pause callbacks take weak pointers, so they do nothing once their object is gone.
 */
#include "content/confession.h"

#include <cmath>

#include "content/content_env.h"
#include "events/vintrel_event.h"
#include "external/ivintrel_player.h"
#include "platform/clock.h"
#include "platform/trace.h"
#include "player/core/igame_sound.h"
#include "player/fileio/game_cache.h"
#include "player/media/behaviours.h"
#include "player/tween/tween_engine.h"
#include "sound/isound_object.h"

namespace vintrel::content {

using platform::Trace;
using platform::XmlRef;

namespace {

// Instance names inside the symbol; where one finds no child, the code carries on without that
// part.
constexpr const char* SPEECH_CLIP = "speechContainerConfesion";
constexpr const char* SPEECH_FIELD = "uiSpeech";
constexpr const char* SHADOW_FIELD = "uiSpeechShadow";
constexpr const char* STATUS_VAR = "EntrarIglesia";

// A `script` element with one command per (element, attributes) entry.
XmlRef makeScript(std::initializer_list<std::pair<const char*, std::vector<std::pair<const char*, std::string>>>> cmds) {
  auto doc = std::make_shared<pugi::xml_document>();
  pugi::xml_node root = doc->append_child("script");
  for (const auto& [name, attrs] : cmds) {
    pugi::xml_node c = root.append_child(name);
    for (const auto& [k, v] : attrs) c.append_attribute(k).set_value(v.c_str());
  }
  // The document travels with its root, because a pugixml node is only a handle into the document
  // that owns it.
  return XmlRef{doc, root};
}

XmlRef lineStartScript() {
  return makeScript({{"layerSprite", {{"target", "Pater"}, {"animFrame", "rest"}}},
                     {"layerSprite", {{"target", "Corbisk"}, {"animFrame", "rest"}}}});
}
XmlRef speakScript(const std::string& puppet) {
  return makeScript({{"layerSprite", {{"target", puppet}, {"animFrame", "speak"}}}});
}
XmlRef cueEndScript() {
  return makeScript({{"layerSprite", {{"target", "Pater"}, {"animFrame", "escandaliza"}}},
                     {"layerSprite", {{"target", "Corbisk"}, {"animFrame", "rest"}}},
                     {"layer", {{"target", "_current:EvangelioMateo"}, {"state", "activo"}}}});
}
XmlRef pauseEndScript() { return makeScript({{"layer", {{"target", "_current:EvangelioMateo"}, {"state", "main"}}}}); }

void dispatchScript(platform::DisplayObject& from, const XmlRef& script) {
  events::VintrelEvent e(events::VintrelEvent::SCRIPT, script, true);
  from.dispatchEvent(e);
}

// The number of 16-bit units of a UTF-8 text.
int utf16Length(const std::string& s) {
  // Counts lead bytes, not characters: "año" is four bytes and gives 3, a four-byte emoji gives 2.
  int n = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    n += c >= 0xF0 ? 2 : 1;            // beyond the basic plane: a surrogate pair
  }
  return n;
}

// Null when the clip is missing, has no such child, or the child is not a text field; callers test
// for it.
std::shared_ptr<platform::TextField> fieldOf(const std::shared_ptr<platform::DisplayObjectContainer>& clip,
                                             const char* name) {
  if (!clip) return nullptr;
  return std::dynamic_pointer_cast<platform::TextField>(clip->getChildByName(name));
}

}  // namespace

// ============================================================================ line record

DialogueConfesion::DialogueConfesion() = default;

std::shared_ptr<DialogueConfesion> DialogueConfesion::create(const pugi::xml_node& element) {
  if (!element || std::string_view(element.name()) != "dia" || !element.first_child()) return nullptr;
  // The record copies what it needs from the element, so a line does not depend on the cue file
  // staying loaded.
  auto d = std::make_shared<DialogueConfesion>();
  d->_puppet = element.attribute("puppet").value();
  d->_frame = element.attribute("frame").value();
  d->_sound = element.attribute("sound").value();
  // An absent attribute reads as empty text, so a line without a colour gets 0, black, and not the
  // member's default white.
  d->_color = parseColor(element.attribute("color").value());
  d->_subtitle = std::make_shared<pugi::xml_document>();
  pugi::xml_node dia = d->_subtitle->append_child("dia");
  for (pugi::xml_node c : element.children()) dia.append_copy(c);
  return d;
}

// The prefix picks the base and a digit outside it voids the whole text: "0x10" gives 16, "10"
// gives 10, and "1A" gives 0 because A is ten in base 10.
std::uint32_t DialogueConfesion::parseColor(std::string_view t) {
  auto digitValue = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  int base = 10;
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    t.remove_prefix(2);
  }
  if (t.empty()) return 0;
  std::uint64_t v = 0;
  for (char c : t) {
    int d = digitValue(c);
    if (d < 0 || d >= base) return 0;
    // Cutting to 40 bits cannot alter the low 32, since multiplying and adding carry only upwards,
    // and the next product still fits 64 bits.
    v = (v * base + d) & 0xFFFFFFFFFFULL;  // kept bounded; the colour is the low 32 bits
  }
  return static_cast<std::uint32_t>(v);
}

std::string DialogueConfesion::getSubtitle(const std::string& code) const {
  if (!_subtitle) return {};
  pugi::xml_node dia = _subtitle->first_child();
  pugi::xml_node pick = code.empty() ? pugi::xml_node() : dia.child(code.c_str());
  // An unknown or empty language code falls back to the first child, which may be bare text: a dia
  // holding just "Hola" returns it through value() below.
  if (!pick) pick = dia.first_child();
  if (!pick) return {};
  if (pick.type() == pugi::node_element) return platform::textOf(pick);
  return pick.value();
}

// ============================================================================ subtitle box

SubtitleConfesion::SubtitleConfesion(std::shared_ptr<platform::DisplayObjectContainer> speechClip)
    : _speech(std::move(speechClip)) {
  setMouseEnabled(false);
  // The box stays invisible until showText fades the first line in.
  if (_speech) _speech->setAlpha(0);
}

SubtitleConfesion::~SubtitleConfesion() {
  // A fade still under way would go on changing the speech clip, which is part of the symbol and
  // not of this box.
  if (_speech) tween::TweenEngine::current().killTweensOf(tween::TweenTarget(_speech));
}

void SubtitleConfesion::send(const XmlRef& script) { dispatchScript(*this, script); }

void SubtitleConfesion::fadeTo(double alpha, std::function<void()> then) {
  // Without a speech clip `then` is dropped too, so showText is not reached and no speak script
  // goes out.
  if (!_speech) return;
  auto& engine = tween::TweenEngine::current();
  // A fade replaces the one under way: its end step never runs.
  engine.killTweensOf(tween::TweenTarget(_speech));
  tween::TweenParams p;
  p.to("alpha", alpha);
  if (then) p.onComplete = std::move(then);
  engine.to(tween::TweenTarget(_speech), FADE_SECONDS, std::move(p));
}

// Shows a line in two fades: the old text goes out, then showText swaps the text while the box is
// invisible and fades it in. The new text thus begins to appear half a second after the call. A
// second line arriving within that time replaces the first, whose text and speak script are then
// skipped.
void SubtitleConfesion::setDisplay(const std::shared_ptr<DialogueConfesion>& line) {
  _line = line;
  send(lineStartScript());
  std::weak_ptr<EventDispatcher> weak = weak_from_this();
  fadeTo(0, [weak] {
    if (auto self = std::static_pointer_cast<SubtitleConfesion>(weak.lock())) self->showText();
  });
}

void SubtitleConfesion::showText() {
  if (!_speech || !_line) return;
  std::string text = _line->getSubtitle(_language);
  if (auto f = fieldOf(_speech, SPEECH_FIELD)) {
    f->setText(text);
    // Drops the top byte of the colour: 0xFF00FF00 becomes 0x00FF00.
    f->setTextColor(_line->color() & 0xFFFFFF);
  }
  // The shadow takes the text alone and keeps its own colour.
  if (auto f = fieldOf(_speech, SHADOW_FIELD)) f->setText(text);
  std::string puppet = _line->puppet();
  // Started before the script goes out, so a listener that unloads the box stops this fade as
  // well.
  fadeTo(1, nullptr);
  send(speakScript(puppet));
}

void SubtitleConfesion::hideText() { fadeTo(0, nullptr); }

void SubtitleConfesion::unload() {
  if (_speech) tween::TweenEngine::current().killTweensOf(tween::TweenTarget(_speech));
  // With the clip gone, a later fadeTo or showText returns at once.
  _speech = nullptr;
  _line = nullptr;
}

// ============================================================================ cue player

VPCutsceneConfesion::VPCutsceneConfesion(platform::TimelinePtr timeline) : external::VPClip(std::move(timeline)) {
  // The timeline waits here; load lets it run on once the cues are read.
  stop();
  _speechContainerConfesion = std::dynamic_pointer_cast<platform::DisplayObjectContainer>(getChildByName(SPEECH_CLIP));
  for (const char* name : {SPEECH_FIELD, SHADOW_FIELD})
    if (auto f = fieldOf(_speechContainerConfesion, name)) {
      f->setMultiline(true);
      f->setWordWrap(true);
    }
  _subtitle = std::make_shared<SubtitleConfesion>(_speechContainerConfesion);
  // As a child of this clip, the box sends script events that bubble up through it.
  addChild(_subtitle);
}

VPCutsceneConfesion::~VPCutsceneConfesion() {
  cancelTimer(_pauseTimer);
  cancelTimer(_missingVoiceTimer);
  dropVoice();
}

// An id of 0 means no timer. The id is cleared here, so cancelling twice is harmless.
void VPCutsceneConfesion::cancelTimer(platform::TimerId& id) {
  if (id)
    if (auto* timers = contentTimers()) timers->cancel(id);
  id = 0;
}

void VPCutsceneConfesion::dropVoice() {
  // The listener goes before the reference, so the end of this voice can no longer reach
  // onVoiceComplete. The voice itself gets no stop call.
  if (_voice && _voiceListener) _voice->removeEventListener(_voiceListener);
  _voiceListener = 0;
  _voice = nullptr;
}

void VPCutsceneConfesion::send(const XmlRef& script) { dispatchScript(*this, script); }

void VPCutsceneConfesion::load(const std::string& url) {
  stop();
  auto text = readContentText(url);
  if (!text) return;
  auto doc = std::make_shared<pugi::xml_document>();
  if (!doc->load_buffer(text->data(), text->size())) return;
  pugi::xml_node root = doc->child("cutscene");
  if (!root) return;
  // The map holds handles into this document, so _file has to live as long as _cues is in use. The
  // returns above come before any change, so a failed load keeps the earlier cues.
  _file = doc;
  _cues.clear();
  _maxCue = 0;
  // Playback counts from 1 to _maxCue and looks each number up as an id. Ids 1, 2, 2 give a count
  // of 3, so number 3 finds no cue and passes as a silent pause.
  for (pugi::xml_node cue : root.children("cue")) {
    std::string id = cue.attribute("id").value();
    if (id.empty()) continue;
    _cues[id] = cue;  // a later cue of the same id takes the entry, and both count
    ++_maxCue;
  }
  play();
}

pugi::xml_node VPCutsceneConfesion::getCueId(const std::string& id) const {
  // An unknown id gives an empty node; it has no children, so playDialogueConfesion ends up
  // without lines.
  auto it = _cues.find(id);
  return it == _cues.end() ? pugi::xml_node() : it->second;
}

std::optional<std::string> VPCutsceneConfesion::getVarValue(const std::string& name) const {
  auto* cache = fileio::GameCache::getInstance();
  // No cache and a null value look the same to the caller: no value.
  if (!cache) return std::nullopt;
  utils::Value v = cache->getSessionVars().getValue(name);
  if (v.isNull()) return std::nullopt;
  return v.toText();
}

void VPCutsceneConfesion::setVarValue(const std::string& name, const std::string& value) {
  if (auto* cache = fileio::GameCache::getInstance()) cache->getSessionVars().setValue(name, value);
}

void VPCutsceneConfesion::playCue(std::optional<std::string> id) {
  // The file test also covers the time after unload, which drops the file but leaves _maxCue as it
  // was.
  if (!_file || _maxCue <= 0) return;  // no cue at all: idle
  if (!id) {
    // Draws from 1 to _maxCue: with five cues, 0.5 gives floor(2.5) + 1 = 3. A given id leaves
    // _currentCue untouched, so the caller must keep the two in step; otherwise the next cue
    // follows the old number.
    _currentCue = static_cast<int>(std::floor(contentRandom().next() * _maxCue)) + 1;
    id = std::to_string(_currentCue);
  }
  // Read anew for each cue, so a change of language shows from the next cue on.
  if (_subtitle)
    if (auto player = vintrelPlayer()) _subtitle->setLanguage(player->language());
  playDialogueConfesion(getCueId(*id));
}

void VPCutsceneConfesion::playDialogueConfesion(pugi::xml_node cue) {
  _lines.clear();
  for (pugi::xml_node c : cue.children())
    if (auto line = DialogueConfesion::create(c)) _lines.push_back(std::move(line));
  _currentLine = 0;
  if (_lines.empty()) {
    // Nothing to say: the pause, silently, then the next number.
    _currentCue = _currentCue < _maxCue ? _currentCue + 1 : 1;
    // No cue-end script has switched the layer, so this pause ends without the script that
    // switches it back.
    startPause(true);
    return;
  }
  if (_subtitle) _subtitle->setDisplay(_lines[0]);
  voiceStep();
}

int VPCutsceneConfesion::getDelay(const std::string& subtitle) {
  double span = baseTime + scaleTime * utf16Length(subtitle);
  // At this speed p is (0.75 - 0.5) / 0.5 = 0.5, which adds the span once more and so doubles it.
  // Twenty units give 400 + 50 * 20 = 1400, then 2800 ms.
  const double speed = 0.75;
  double p = (speed - 0.5) / 0.5;
  span += p >= 0 ? span * 2 * p : span * 0.5 * p;
  return static_cast<int>(span);
}

void VPCutsceneConfesion::voiceStep() {
  if (_currentLine >= static_cast<int>(_lines.size())) return;
  const auto& line = _lines[_currentLine];
  Trace::debug("Current line: " + std::to_string(_currentLine) + " [object DialogueConfesion]  voice: " + line->sound());
  std::shared_ptr<sound::ISoundObject> voice;
  if (auto player = vintrelPlayer())
    if (auto* service = player->sound()) voice = service->playVoice(line->sound());
  // Moved on as soon as the voice starts, so when it ends _currentLine already names the line to
  // show next.
  ++_currentLine;
  std::weak_ptr<EventDispatcher> weak = weak_from_this();
  auto advance = [weak] {
    if (auto self = std::static_pointer_cast<VPCutsceneConfesion>(weak.lock())) self->onVoiceComplete();
  };
  if (voice) {
    _voice = voice;
    _voiceListener = voice->on("complete", [advance](platform::Event&) { advance(); });
    return;
  }
  // Without a voice, a wait based on the subtitle's length stands in for it. With no timers
  // either, the cue stays at this line.
  if (auto* timers = contentTimers()) {
    std::string language = _subtitle ? _subtitle->language() : std::string();
    // This callback uses `this` directly, so the destructor must cancel the timer. The id is
    // cleared first because the timer has already fired.
    _missingVoiceTimer = timers->callLater(getDelay(line->getSubtitle(language)), [this, advance] {
      _missingVoiceTimer = 0;
      advance();
    });
  }
}

void VPCutsceneConfesion::onVoiceComplete() {
  // Must come before voiceStep, which overwrites the voice and its listener id; the old listener
  // could not be removed afterwards.
  dropVoice();
  if (_currentLine < static_cast<int>(_lines.size())) {
    if (_subtitle) _subtitle->setDisplay(_lines[_currentLine]);
    voiceStep();
    return;
  }
  endCue();
}

void VPCutsceneConfesion::endCue() {
  if (_subtitle) _subtitle->hideText();
  send(cueEndScript());
  // Wraps after the last number: with three cues, 3 is followed by 1. A random start is followed
  // in order too.
  _currentCue = _currentCue < _maxCue ? _currentCue + 1 : 1;
  startPause(false);
}

void VPCutsceneConfesion::startPause(bool silent) {
  auto* timers = contentTimers();
  if (!timers) return;
  // At most one pause is pending, so two cues cannot be started by overlapping pauses.
  cancelTimer(_pauseTimer);
  _silentPause = silent;
  std::weak_ptr<EventDispatcher> weak = weak_from_this();
  _pauseTimer = timers->callLater(PAUSE_MS, [weak] {
    if (auto self = std::static_pointer_cast<VPCutsceneConfesion>(weak.lock())) self->onPauseEnd();
  });
}

void VPCutsceneConfesion::onPauseEnd() {
  _pauseTimer = 0;
  if (!_silentPause) send(pauseEndScript());
  // A listener of the script above may have unloaded the clip; playCue then finds no file and
  // returns.
  playCue(std::to_string(_currentCue));
}

void VPCutsceneConfesion::unload() {
  stop();
  external::VPClip::unload();
  cancelTimer(_pauseTimer);
  cancelTimer(_missingVoiceTimer);
  // The handles are dropped before the document that owns them.
  _cues.clear();
  _file = nullptr;
  _lines.clear();
  _speechContainerConfesion = nullptr;
  if (_subtitle) {
    _subtitle->unload();
    removeChild(_subtitle.get());
  }
  _subtitle = nullptr;
  // The voice plays on to its end; its end no longer advances anything.
  dropVoice();
}

// ============================================================================ the symbol

DialogoConfesion::DialogoConfesion(platform::TimelinePtr timeline) : VPCutsceneConfesion(std::move(timeline)) {
  // The casts rely on these scripts running on the very clip that registers them.
  addFrameScript(1, [](platform::MovieClip& c) { static_cast<DialogoConfesion&>(c).frame1(); });
  addFrameScript(START_FRAME, [](platform::MovieClip& c) { static_cast<DialogoConfesion&>(c).frame40(); });
}

void DialogoConfesion::frame1() {
  if (unloaded()) return;
  // Kept for frame40, which goes by this reading even if the variable changes in between. An unset
  // variable becomes "", which sorts below "2", so the clip skips to frame 40 and plays on without
  // a cutscene.
  _status = getVarValue(STATUS_VAR).value_or("");
  // Compared as texts: "2" and "3" pass; "", "1" and "10" do not.
  if (_status >= "2") load(CUE_FILE);
  else gotoAndPlay(START_FRAME);
}

void DialogoConfesion::frame40() {
  if (_status < "2" || unloaded()) return;
  stop();
  // Status "2" opens with cue 1 and raises the variable to "3", so an instance that reads it later
  // starts at a random cue. Cue "1" agrees with the initial _currentCue of 1.
  if (_status == "2") {
    setVarValue(STATUS_VAR, "3");
    playCue("1");
  } else {
    playCue();
  }
}

void defineConfessionBehaviours() {
  media::Behaviours::define("DialogoConfesion", [](const media::BehaviourContext& c) {
    return std::make_shared<DialogoConfesion>(c.timeline);
  });
}

}  // namespace vintrel::content

#pragma once
// The confession cutscene: a symbol of "lib/AltarIglesia.alb" that, once a room shows it, reads
// its cue file "xml/DialogoConfesion.xml" and plays its confessions one after another, for as
// long as it is on screen. Each line fades its subtitle into the symbol's own speech box and plays
// a voice of the same library; the speakers' animations and the gospel layer follow through
// scripts the cutscene sends to the player.
//
//   DialogueConfesion    one line of a cue
//   SubtitleConfesion    the subtitle box over the symbol's speech clip
//   VPCutsceneConfesion  the cue player (a content clip)
//   DialogoConfesion     the symbol: frames 1 and 40 decide whether it starts, and with which cue
//
// Scripts sent (each one `script` element in a bubbling script event, run as a branch):
//   start of every line   layerSprite Pater rest; layerSprite Corbisk rest
//   line's text shown     layerSprite <puppet> speak
//   after a cue's last    layerSprite Pater escandaliza; layerSprite Corbisk rest;
//     line                layer _current:EvangelioMateo activo
//   end of the pause      layer _current:EvangelioMateo main
//
// A cue number without a cue, or a cue without lines, shows nothing and sends nothing: the pause
// runs and the next number follows. A file without cues leaves the symbol idle.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "external/vp_clip.h"
#include "platform/display.h"
#include "platform/markup.h"
#include "platform/text_field.h"
#include "platform/timer.h"

namespace vintrel::sound {
class ISoundObject;
}

namespace vintrel::content {

class DialogueConfesion {
 public:
  // A record without a source element: no subtitle, white.
  DialogueConfesion();
  // A record of a `dia` element that has at least one child node; null otherwise.
  static std::shared_ptr<DialogueConfesion> create(const pugi::xml_node& element);

  const std::string& puppet() const { return _puppet; }
  const std::string& frame() const { return _frame; }
  const std::string& sound() const { return _sound; }
  std::uint32_t color() const { return _color; }
  // The text of the subtitle's child named code, else of its first child; "" without subtitle.
  std::string getSubtitle(const std::string& code) const;

  // "0x..." hexadecimal, else decimal digits ("010" is ten); anything else 0.
  static std::uint32_t parseColor(std::string_view text);

 private:
  std::string _puppet, _frame, _sound;
  std::shared_ptr<pugi::xml_document> _subtitle;  // a `dia` element with copies of the children
  std::uint32_t _color = 0xFFFFFF;
};

class SubtitleConfesion : public platform::Sprite {
 public:
  static constexpr double FADE_SECONDS = 0.5;

  explicit SubtitleConfesion(std::shared_ptr<platform::DisplayObjectContainer> speechClip);
  ~SubtitleConfesion() override;

  void setLanguage(const std::string& code) { _language = code; }
  const std::string& language() const { return _language; }
  void setDisplay(const std::shared_ptr<DialogueConfesion>& line);
  void hideText();
  void unload();

 private:
  void fadeTo(double alpha, std::function<void()> then);
  void showText();
  void send(const platform::XmlRef& script);

  std::shared_ptr<platform::DisplayObjectContainer> _speech;
  std::shared_ptr<DialogueConfesion> _line;
  std::string _language;
};

class VPCutsceneConfesion : public external::VPClip {
 public:
  static constexpr double PAUSE_MS = 6000;
  static constexpr double baseTime = 400;
  static constexpr double scaleTime = 50;

  explicit VPCutsceneConfesion(platform::TimelinePtr timeline);
  ~VPCutsceneConfesion() override;

  // Reads the cue file (plain read) and plays on; a file that cannot be read or parsed leaves the
  // timeline halted.
  void load(const std::string& url);
  pugi::xml_node getCueId(const std::string& id) const;
  std::optional<std::string> getVarValue(const std::string& name) const;
  void setVarValue(const std::string& name, const std::string& value);
  void playCue(std::optional<std::string> id = std::nullopt);
  void unload() override;

  int maxCue() const { return _maxCue; }
  int currentCue() const { return _currentCue; }
  int currentLine() const { return _currentLine; }
  const std::shared_ptr<SubtitleConfesion>& subtitle() const { return _subtitle; }
  // 800 + 100 x L ms for a subtitle of L 16-bit units.
  static int getDelay(const std::string& subtitle);

 protected:
  void playDialogueConfesion(pugi::xml_node cue);

 private:
  void voiceStep();
  void onVoiceComplete();
  void endCue();
  void startPause(bool silent);
  void onPauseEnd();
  void dropVoice();
  void cancelTimer(platform::TimerId& id);
  void send(const platform::XmlRef& script);

  std::shared_ptr<pugi::xml_document> _file;
  std::map<std::string, pugi::xml_node> _cues;
  int _maxCue = 0;
  int _currentCue = 1;
  std::vector<std::shared_ptr<DialogueConfesion>> _lines;
  int _currentLine = 0;
  std::shared_ptr<SubtitleConfesion> _subtitle;
  std::shared_ptr<sound::ISoundObject> _voice;
  platform::ListenerId _voiceListener = 0;
  std::shared_ptr<platform::DisplayObjectContainer> _speechContainerConfesion;
  platform::TimerId _pauseTimer = 0;
  platform::TimerId _missingVoiceTimer = 0;
  bool _silentPause = false;
};

class DialogoConfesion : public VPCutsceneConfesion {
 public:
  static constexpr const char* CUE_FILE = "../xml/DialogoConfesion.xml";
  static constexpr int START_FRAME = 40;

  explicit DialogoConfesion(platform::TimelinePtr timeline);
  // `EntrarIglesia` as frame 1 read it.
  const std::string& status() const { return _status; }

 private:
  void frame1();
  void frame40();
  std::string _status;
};

void defineConfessionBehaviours();

}  // namespace vintrel::content

#pragma once
// The clips' frame programs: the player's interpreter of the steps a library file declares for a
// clip's frames (media::ProgramDef), with the fields each instance keeps.
//
// An instance of a programmed symbol is a ProgramClip. Its fields (`pointer`, the counters,
// `archivo`) start afresh with every instance and read 0 until set; `$xml` holds the script text
// of its latest cue, none before the first. When the clip enters a frame of its program, the
// frame's steps run in order, once per entry:
// - a cue builds "<script><sound effect="lib/L.alb:S"/></script>" from a plain stem and symbol
//   (so no markup can enter it), keeps it as `$xml` and dispatches a bubbling "vintrelScript"
//   event (branch true) on the clip; the controller runs it and the sound starts (or nothing
//   plays) before the next step; `again` sends `$xml` once more (an empty script before any cue);
// - `end` halts the clip, then dispatches "vintrelAnimComplete" on it;
// - a pick draws floor(r * (hi - lo + 1)) + lo from the run's random source and runs the first
//   case that holds the draw, the else only when none did; with no match the clip plays on;
// - a jump or an end is the last thing its frame does; a clip discarded by what an event's
//   listeners did runs nothing more.
// Debug lines: "[Clip] UlfJuega frame 11: cue lib/SoundsEp1.alb:PelotaSound" and
// "[Clip] Manipula frame 33: end".
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/movie_clip.h"
#include "player/media/program_def.h"

namespace vintrel::content {

class ProgramClip : public platform::MovieClip {
 public:
  ProgramClip(platform::TimelinePtr timeline, std::string className)
      : platform::MovieClip(std::move(timeline)), _className(std::move(className)) {}

  const std::string& className() const { return _className; }
  // A field's number; 0 when unset or a text.
  double number(const std::string& field) const;
  // A field's text; "" when unset or a number.
  std::string text(const std::string& field) const;
  void setNumber(const std::string& field, double v);
  void setText(const std::string& field, std::string v);
  // The kept script text; none before the instance's first cue.
  const std::optional<std::string>& xml() const { return _xml; }
  void setXml(std::string text) { _xml = std::move(text); }

 private:
  struct Field {
    std::string name;
    double number = 0;
    std::string text;
    bool isText = false;
  };
  Field* find(const std::string& field);
  const Field* find(const std::string& field) const;

  std::string _className;
  std::vector<Field> _fields;
  std::optional<std::string> _xml;
};

// randomNum(lo, hi) on the run's random source.
int randomNum(int lo, int hi);

// The cue script text for a library stem and symbol; none unless both are plain names.
std::optional<std::string> cueScript(const std::string& library, const std::string& symbol);

// Installs the interpreter as the library format's program runner.
void defineClipPrograms();

}  // namespace vintrel::content

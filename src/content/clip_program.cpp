/*
 * Runs the steps that a library file declares for the frames of a clip. defineClipPrograms hands
 * the player two functions: compile puts an action on the timeline for each frame that has steps,
 * and make builds the ProgramClip those actions look for. When an action fires, a short-lived Run
 * walks the step list, and a false result passes up through the nested lists and ends the frame.
 * Fields and script text live in the clip and carry over between frames, while the program is
 * shared and only read.
 */
#include "content/clip_program.h"

#include <cmath>

#include "content/content_env.h"
#include "events/vintrel_event.h"
#include "platform/clock.h"
#include "platform/markup.h"
#include "platform/trace.h"
#include "player/media/behaviours.h"

namespace vintrel::content {

using media::ProgramDef;
using media::ProgramStep;
using media::ProgramSteps;
using platform::Trace;

// ------------------------------------------------------------------ fields

ProgramClip::Field* ProgramClip::find(const std::string& field) {
  // The pointer returned leads into the vector, so it holds only until the next new field is
  // added.
  for (auto& f : _fields)
    if (f.name == field) return &f;
  return nullptr;
}

const ProgramClip::Field* ProgramClip::find(const std::string& field) const {
  for (const auto& f : _fields)
    if (f.name == field) return &f;
  return nullptr;
}

double ProgramClip::number(const std::string& field) const {
  const Field* f = find(field);
  return f && !f->isText ? f->number : 0;
}

std::string ProgramClip::text(const std::string& field) const {
  const Field* f = find(field);
  return f && f->isText ? f->text : std::string();
}

// A field holds one kind of value at a time: storing a number drops its text, and an unknown name
// adds a field.
void ProgramClip::setNumber(const std::string& field, double v) {
  Field* f = find(field);
  if (!f) {
    f = &_fields.emplace_back();
    f->name = field;
  }
  f->number = v;
  f->isText = false;
  f->text.clear();
}

void ProgramClip::setText(const std::string& field, std::string v) {
  Field* f = find(field);
  if (!f) {
    f = &_fields.emplace_back();
    f->name = field;
  }
  f->text = std::move(v);
  f->isText = true;
  f->number = 0;
}

int randomNum(int lo, int hi) {
  // Both ends can be drawn while next() stays below 1: for 1 to 4, 0.5 gives floor(0.5 * 4) + 1 =
  // 3. Widening hi to double first keeps the subtraction from overflowing int.
  double r = contentRandom().next();
  return static_cast<int>(std::floor(r * (static_cast<double>(hi) - lo + 1))) + lo;
}

std::optional<std::string> cueScript(const std::string& library, const std::string& symbol) {
  if (!media::isPlainFieldName(library) || !media::isPlainFieldName(symbol)) return std::nullopt;
  return "<script><sound effect=\"lib/" + library + ".alb:" + symbol + "\"/></script>";
}

// ------------------------------------------------------------------ the interpreter

namespace {

// Bounds the nesting of If, Pick and Run, so a method that runs itself comes to an end. A list at
// depth 17 is skipped and counts as finished, so the lists above it go on.
constexpr int kMaxDepth = 16;

bool debugOn() { return Trace::enabled(platform::TraceLevel::Debug); }

void debugLine(const ProgramClip& clip, int frame, const std::string& what) {
  if (debugOn()) Trace::debug("[Clip] " + clip.className() + " frame " + std::to_string(frame) + ": " + what);
}

// The clip can still run steps: not discarded (nor any host of it) and on the stage.
bool alive(const platform::MovieClip& clip) {
  if (!clip.stage()) return false;
  for (const platform::DisplayObject* o = &clip; o; o = o->parent()) {
    if (auto* mc = dynamic_cast<const platform::MovieClip*>(o); mc && mc->isDiscarded()) return false;
  }
  return true;
}

// Dispatches the kept script on the clip: parsed anew each time, since a command may write into
// its element. An instance without a cue sends an empty script.
void sendScript(ProgramClip& clip) {
  // The event carries a document even when there is no kept text, so listeners need not expect a
  // null one.
  platform::XmlRef script;
  if (clip.xml()) script = platform::parseMarkupRoot(*clip.xml());
  if (!script) script.doc = std::make_shared<pugi::xml_document>();
  events::VintrelEvent e(events::VintrelEvent::SCRIPT, script, true);
  clip.dispatchEvent(e);
}

// Made for a single frame entry; it keeps the clip and the program by reference, so both must
// outlive it.
class Run {
 public:
  Run(ProgramClip& clip, const ProgramDef& program, int frame) : _clip(clip), _program(program), _frame(frame) {}

  // False once the frame is done: a jump or an end was made, or the clip was discarded.
  bool steps(const ProgramSteps& list, int depth) {
    if (depth > kMaxDepth) return true;
    for (const auto& s : list) {
      if (!step(s, depth)) return false;
    }
    return true;
  }

 private:
  bool step(const ProgramStep& s, int depth) {
    using Op = ProgramStep::Op;
    switch (s.op) {
      case Op::Play:
        _clip.play();
        return true;
      case Op::Stop:
        _clip.stop();
        return true;
      case Op::Go:
        _clip.gotoAndPlay(std::string_view(s.target));
        // The clip has left this frame, so the remaining steps, also those of the enclosing lists,
        // must not run.
        return false;
      case Op::Halt:
        _clip.gotoAndStop(std::string_view(s.target));
        return false;
      case Op::End: {
        // Halted before the event goes out, so a listener that starts the clip again is not undone
        // by a later stop.
        _clip.stop();
        debugLine(_clip, _frame, "end");
        events::VintrelEvent e(events::VintrelEvent::ANIMATION_COMPLETE);
        _clip.dispatchEvent(e);
        return false;
      }
      case Op::Cue: {
        // A step without a symbol of its own names a text field to take it from; an unset or
        // number field reads as empty text.
        const std::string symbol = s.symbol.empty() ? _clip.text(s.field) : s.symbol;
        auto script = cueScript(s.library, symbol);
        // A refused name leaves the kept script as it was, so a later Again still sends the
        // previous cue.
        if (!script) {
          Trace::warning("[Clip] " + _clip.className() + " frame " + std::to_string(_frame) + ": \"" + symbol +
                         "\" is no plain symbol name; no cue");
          return true;
        }
        // Stored before sending, because sendScript reads the text back from the clip.
        _clip.setXml(std::move(*script));
        debugLine(_clip, _frame, "cue lib/" + s.library + ".alb:" + symbol);
        sendScript(_clip);
        return alive(_clip);
      }
      case Op::Again:
        debugLine(_clip, _frame, "again");
        sendScript(_clip);
        return alive(_clip);
      case Op::Set:
        if (s.isText) _clip.setText(s.field, s.text);
        else _clip.setNumber(s.field, s.number);
        return true;
      case Op::Add:
        // An unset or text field counts as 0 and ends up a number: adding 1 to it gives 1.
        _clip.setNumber(s.field, _clip.number(s.field) + s.number);
        return true;
      case Op::If: {
        // An unset field compares as 0, so "below 3" holds before its first set. The last test
        // compares doubles exactly.
        const double v = _clip.number(s.field);
        const bool holds = s.test == ProgramStep::Test::Below ? v < s.number
                           : s.test == ProgramStep::Test::AtMost ? v <= s.number
                                                                 : v == s.number;
        return steps(holds ? s.thenSteps : s.elseSteps, depth + 1);
      }
      case Op::Pick:
        return pick(s, depth);
      case Op::Run:
        // A name the program does not know is passed over, and the frame goes on.
        if (const media::ProgramMethod* m = _program.findMethod(s.target)) return steps(m->steps, depth + 1);
        return true;
      case Op::MoveChild:
        // The offset counts from the child's present place, so repeated entries add up.
        if (auto child = _clip.getChildByName(s.target)) child->setX(child->x() + s.number);
        return true;
    }
    return true;
  }

  bool pick(const ProgramStep& s, int depth) {
    const int n = randomNum(s.from, s.to);
    // Stored before a case is run, so the steps of that case can already test the draw.
    if (!s.field.empty()) _clip.setNumber(s.field, n);
    // Ranges may overlap, and order decides: with cases 1 to 2 and 2 to 3, a draw of 2 runs the
    // first alone.
    for (const auto& c : s.cases) {
      if (n >= c.lo && n <= c.hi) return steps(c.steps, depth + 1);
    }
    if (s.hasElse) return steps(s.elseSteps, depth + 1);
    return true;  // no match: the timeline plays on
  }

  ProgramClip& _clip;
  const ProgramDef& _program;
  int _frame;
};

void compile(const std::shared_ptr<const ProgramDef>& program, platform::Timeline& tl) {
  for (const auto& f : program->frames) {
    if (f.steps.empty()) continue;
    const int frame = f.frame;
    const ProgramSteps* list = &f.steps;
    // The raw list pointer leads into the program; capturing the shared program with it keeps the
    // list alive as long as the action.
    tl.addAction(frame, [program, list, frame](platform::MovieClip& c) {
      // The steps need the fields of a ProgramClip; on another kind of clip the action does
      // nothing.
      auto* clip = dynamic_cast<ProgramClip*>(&c);
      if (!clip) return;
      Run(*clip, *program, frame).steps(*list, 0);
    });
  }
}

}  // namespace

void defineClipPrograms() {
  media::ProgramRunner runner;
  runner.compile = compile;
  runner.make = [](platform::TimelinePtr timeline, const std::string& className) -> std::shared_ptr<platform::MovieClip> {
    return std::make_shared<ProgramClip>(std::move(timeline), className);
  };
  media::Behaviours::setProgramRunner(std::move(runner));
}

}  // namespace vintrel::content

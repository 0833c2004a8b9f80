#pragma once
// A clip's frame program as a library file declares it (format 2): per frame, the steps it runs
// in order when the clip enters that frame, and named picks that several frames share.
//
// The vocabulary is fixed and small; the player interprets it (src/content/clip_program.h):
//   play, stop                 the timeline plays or halts on the current frame
//   go T, halt T               jump to a label or frame number and play (go) or halt there
//   end                        halt, then send the bubbling "vintrelAnimComplete"
//   cue L S / cue L field F    build "<script><sound effect="lib/L.alb:S"/></script>", keep it as
//                              the instance's `$xml` and send it in a "vintrelScript" event
//   again                      send the kept `$xml` once more
//   set F V, add F V           fields of the instance (numbers; set may give a text)
//   pick A-B [into F]          draw a whole number A..B; the first case holding it runs its
//                              steps, else the else steps (only when no case held it)
//   if F below|atMost|is V     a test of a field: then steps, else steps
//   run M                      the named pick M of the program
//   moveChild N DX             the placed child N moves DX pixels along x
// Nothing in it is code of the file: it is data in this vocabulary.
#include <memory>
#include <string>
#include <vector>

namespace vintrel::media {

struct ProgramStep;
using ProgramSteps = std::vector<ProgramStep>;

struct PickCase {
  int lo = 0, hi = 0;  // both included
  ProgramSteps steps;
};

struct ProgramStep {
  enum class Op { Play, Stop, Go, Halt, End, Cue, Again, Set, Add, Pick, If, Run, MoveChild };
  enum class Test { Below, AtMost, Is };
  Op op = Op::Play;
  // Go, Halt: the label or frame number. Run: the method. MoveChild: the child's name.
  std::string target;
  // Set, Add, If, Pick (into), Cue (symbol field): the field; "" for none.
  std::string field;
  // Cue: the library stem and the symbol ("" when the symbol comes from `field`).
  std::string library, symbol;
  // Set, Add, If, MoveChild: the number; Set with a text: `text` and isText.
  double number = 0;
  std::string text;
  bool isText = false;
  Test test = Test::Is;
  int from = 0, to = 0;  // Pick
  std::vector<PickCase> cases;
  ProgramSteps thenSteps, elseSteps;  // If; Pick's else in elseSteps
  bool hasElse = false;
  int line = 0;
};

struct ProgramFrame {
  int frame = 1;
  ProgramSteps steps;
  int line = 0;
};

struct ProgramMethod {
  std::string name;
  ProgramSteps steps;
};

struct ProgramDef {
  std::vector<ProgramFrame> frames;  // in frame order, one entry per frame
  std::vector<ProgramMethod> methods;
  const ProgramMethod* findMethod(const std::string& name) const {
    for (const auto& m : methods)
      if (m.name == name) return &m;
    return nullptr;
  }
};

// What `vintrel-alb programs` counts of a program: frames that carry steps, cues, agains, ends,
// halts (stops on frames without an end) and whether it draws.
struct ProgramCounts {
  int clips = 0, frames = 0, cues = 0, agains = 0, ends = 0, halts = 0, picks = 0;
  ProgramCounts& operator+=(const ProgramCounts& o) {
    clips += o.clips, frames += o.frames, cues += o.cues, agains += o.agains, ends += o.ends, halts += o.halts,
        picks += o.picks;
    return *this;
  }
};
ProgramCounts countProgram(const ProgramDef& program);

// A field name a program may use: a plain word (letters, digits, underscore; no digit first).
bool isPlainFieldName(const std::string& name);

}  // namespace vintrel::media
